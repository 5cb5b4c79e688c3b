#include "image/tab/export_chart/sheet_writer.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// The PDF writer embeds the sheets' compressed rows as they are, so the level
// sets the PDF's size as well as the encoding time. Sheets are flat colour
// with many repeated rows: every row takes the "Up" filter (a repeated row
// becomes zeros) and level 3 deflates them to about stb_image_write's level-1
// size at a fraction of its time.
constexpr int kSheetZlibLevel = 3;
constexpr uint8_t kFilterUp = 2;
// Compressed data is handed to the file in IDAT chunks of at most this size.
constexpr size_t kChunkBytes = size_t{1} << 18;
// A sheet is deflated in bands of whole rows of about this many filtered
// bytes, each primed with the window before it: a band costs the deflating
// of one window more, a thirtieth of its own.
constexpr size_t kBandBytes = size_t{1} << 20;
constexpr size_t kWindowBytes = size_t{1} << 15;
// Threads deflating one sheet's bands, the caller's included.
constexpr unsigned kMaxEncoders = 4;

std::atomic<unsigned> defaultWorkers{0};

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

bool write_chunk(std::FILE* out, const char (&type)[5], const uint8_t* data, size_t length) {
  uint8_t head[8], tail[4];
  put_be32(head, static_cast<uint32_t>(length));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0, head + 4, 4);
  if (length > 0) crc = crc32(crc, data, static_cast<uInt>(length));
  put_be32(tail, static_cast<uint32_t>(crc));
  return std::fwrite(head, 1, 8, out) == 8 && (length == 0 || std::fwrite(data, 1, length, out) == length) &&
         std::fwrite(tail, 1, 4, out) == 4;
}

// One row of RGBA over white paper as 8-bit RGB: a transparent pixel prints
// as paper, not black.
void rgb_row_over_white(const uint8_t* s, uint8_t* d, int w) {
  for (int i = 0; i < w; ++i, s += 4, d += 3) {
    const unsigned a = s[3];
    if (a == 255) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    } else {
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * a + 255u * (255u - a) + 127u) / 255u);
    }
  }
}

// The two bytes that open a zlib stream at the sheets' level, as zlib writes
// them (the level is part of the header).
std::array<uint8_t, 2> zlib_header() {
  std::array<uint8_t, 2> header{0x78, 0x01};
  z_stream z{};
  uint8_t out[16];
  if (deflateInit(&z, kSheetZlibLevel) != Z_OK) return header;
  z.next_out = out;
  z.avail_out = sizeof out;
  if (deflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out >= 2) header = {out[0], out[1]};
  deflateEnd(&z);
  return header;
}

// The colour a pixel prints as over white paper, 0xRRGGBB.
uint32_t paper_colour(const uint8_t* s) {
  const unsigned a = s[3];
  if (a == 255) return uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2];
  uint32_t c = 0;
  for (int k = 0; k < 3; ++k) c = c << 8 | (s[k] * a + 255u * (255u - a) + 127u) / 255u;
  return c;
}

uint32_t pixel_word(const uint8_t* s) {
  uint32_t v;
  std::memcpy(&v, s, 4);
  return v;
}

// The pixel words of a sheet seen last, by a hash of the word, each with a
// value of its own (its palette index): a chart row changes colour every few
// pixels (a cell, a glyph's halo and ink, a grid line) among a few colours,
// which this finds without the colour set's probe.
class RecentWords {
 public:
  // The slot of word, holding it when found() is true there.
  static size_t slot(uint32_t word) { return (word * 2654435761u) >> 26; }
  bool found(size_t i, uint32_t word) const { return (valid_ >> i & 1) != 0 && words_[i] == word; }
  void put(size_t i, uint32_t word, uint8_t value) {
    words_[i] = word;
    values_[i] = value;
    valid_ |= uint64_t{1} << i;
  }
  uint8_t value(size_t i) const { return values_[i]; }

 private:
  std::array<uint32_t, 64> words_{};
  std::array<uint8_t, 64> values_{};
  uint64_t valid_ = 0;
};

}  // namespace

// A set of at most 256 colours, open addressing: a colour's slot holds it
// plus one (0 is an empty slot) and its palette index.
class SheetColours {
 public:
  static constexpr size_t kMax = 256;
  void clear() {
    keys_.fill(0);
    list_.clear();
  }
  // False once more than kMax colours were added.
  bool add(uint32_t colour) {
    size_t i = slot(colour);
    if (keys_[i] == 0) {
      if (list_.size() == kMax) return false;
      keys_[i] = colour + 1;
      list_.push_back(colour);
    }
    return true;
  }
  // The index of a colour of the set (set_indices gave them).
  uint8_t index(uint32_t colour) const { return index_[slot(colour)]; }
  // Sorts the colours (the palette does not depend on which thread found
  // which) and numbers them in that order.
  void set_indices() {
    std::sort(list_.begin(), list_.end());
    for (size_t k = 0; k < list_.size(); ++k) index_[slot(list_[k])] = static_cast<uint8_t>(k);
  }
  const std::vector<uint32_t>& colours() const { return list_; }

 private:
  size_t slot(uint32_t colour) const {
    size_t i = (colour * 2654435761u) >> 22;  // 10 bits
    while (keys_[i] != 0 && keys_[i] != colour + 1) i = (i + 1) & (kSlots - 1);
    return i;
  }
  static constexpr size_t kSlots = 1024;
  std::array<uint32_t, kSlots> keys_{};
  std::array<uint8_t, kSlots> index_{};
  std::vector<uint32_t> list_;
};

namespace {

size_t filtered_stride(int w, bool indexed) { return (indexed ? 1 : 3) * static_cast<size_t>(w) + 1; }

}  // namespace

// What the colour scan saw of each row against the row above, for the filter
// that runs over the same rows next: a row the same as the one above, or
// which runs of four pixels differ from it (a bit per run). The filter then
// compares no pixels itself, and reads only the runs that changed.
struct RowChanges {
  enum : uint8_t { kUnknown = 0, kSame = 1, kRuns = 2 };
  std::vector<uint8_t> state;  // per row
  std::vector<uint64_t> runs;  // per row, words bits of its runs of four
  size_t words = 0;
  void reset(int w, int h) {
    words = (static_cast<size_t>(w / 4) + 63) / 64;
    state.resize(static_cast<size_t>(h));
    runs.resize(words * static_cast<size_t>(h));
  }
  const uint64_t* row_runs(int y) const { return runs.data() + words * static_cast<size_t>(y); }
  uint64_t* row_runs(int y) { return runs.data() + words * static_cast<size_t>(y); }
};

namespace {

// Adds the colours of rows [y0, y1) to the set; false once they are more
// than it holds. After the first row only the pixels that differ from the
// one above can add a colour (the one above gave its own), found four at a
// time; a word seen lately adds nothing new either. What each row showed
// against the one above goes into changes (rows not reached stay unknown).
bool scan_colours(const uint8_t* rgba, int w, int y0, int y1, SheetColours& colours, RowChanges& changes) {
  const size_t row = 4 * static_cast<size_t>(w);
  std::fill(changes.state.begin() + y0, changes.state.begin() + y1, uint8_t{RowChanges::kUnknown});
  RecentWords added;
  const auto add = [&](const uint8_t* p) {
    const uint32_t word = pixel_word(p);
    const size_t i = RecentWords::slot(word);
    if (added.found(i, word)) return true;
    added.put(i, word, 0);
    return colours.add(paper_colour(p));
  };
  const uint8_t* first = rgba + row * static_cast<size_t>(y0);
  for (int x = 0; x < w; ++x)
    if (!add(first + 4 * x)) return false;
  for (int y = y0 + 1; y < y1; ++y) {
    const uint8_t* p = rgba + row * static_cast<size_t>(y);
    const uint8_t* above = p - row;
    if (std::memcmp(p, above, row) == 0) {
      changes.state[static_cast<size_t>(y)] = RowChanges::kSame;
      continue;
    }
    uint64_t* runs = changes.row_runs(y);
    std::fill(runs, runs + changes.words, uint64_t{0});
    int x = 0;
    for (size_t g = 0; x + 4 <= w; x += 4, ++g)
      if (std::memcmp(p + 4 * x, above + 4 * x, 16) != 0) {
        runs[g >> 6] |= uint64_t{1} << (g & 63);
        for (int k = x; k < x + 4; ++k)
          if (!add(p + 4 * k)) return false;
      }
    for (; x < w; ++x)
      if (!add(p + 4 * x)) return false;
    changes.state[static_cast<size_t>(y)] = RowChanges::kRuns;
  }
  return true;
}

}  // namespace

// Deflates bands of a sheet's filtered rows as raw deflate. A band after the
// first is primed with the 32 KiB of filtered rows before it, the window a
// decoder holds there, and every band but the last ends on a byte boundary
// (a sync flush): the bands joined are one deflate stream, whatever thread
// made each. One encoder serves a thread's bands in turn: the stream is
// reset, not made anew.
class SheetEncoder {
 public:
  SheetEncoder() {
    ok_ = deflateInit2(&z_, kSheetZlibLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~SheetEncoder() {
    if (ok_) deflateEnd(&z_);
  }
  SheetEncoder(const SheetEncoder&) = delete;
  SheetEncoder& operator=(const SheetEncoder&) = delete;

  // Rows [y0, y1) of the w x h RGBA sheet into out, as palette indices when
  // palette is given, else as RGB; adler gets the Adler-32 of the band's
  // filtered bytes.
  bool band(const uint8_t* rgba, int w, int h, int y0, int y1, const SheetColours* palette, const RowChanges& changes,
            std::vector<uint8_t>& out, uint32_t& adler) {
    if (!ok_ || deflateReset(&z_) != Z_OK) return false;
    palette_ = palette;
    changes_ = &changes;
    indices_ = RecentWords{};  // the palette may be another sheet's
    const size_t stride = filtered_stride(w, palette != nullptr);
    previous_.resize(stride - 1);
    current_.resize(stride - 1);
    filtered_.resize(stride);
    converted_ = -1;
    if (y0 > 0) {
      const size_t window = std::min(kWindowBytes, static_cast<size_t>(y0) * stride);
      const int first = y0 - static_cast<int>((window + stride - 1) / stride);
      dictionary_.clear();
      for (int y = first; y < y0; ++y) {
        filter_row(rgba, w, y);
        dictionary_.insert(dictionary_.end(), filtered_.begin(), filtered_.end());
      }
      if (deflateSetDictionary(&z_, dictionary_.data() + dictionary_.size() - window, static_cast<uInt>(window)) !=
          Z_OK)
        return false;
    }
    adler = 1;
    for (int y = y0; y < y1; ++y) {
      filter_row(rgba, w, y);
      adler = libdeflate_adler32(adler, filtered_.data(), filtered_.size());
      if (!deflate_into(out, filtered_.data(), filtered_.size(), Z_NO_FLUSH)) return false;
    }
    return deflate_into(out, nullptr, 0, y1 == h ? Z_FINISH : Z_SYNC_FLUSH);
  }

 private:
  // Row y as its filter byte and its bytes less those of the row above.
  void filter_row(const uint8_t* rgba, int w, int y) {
    if (y > 0 && converted_ == y - 1) {
      previous_.swap(current_);
    } else if (y > 0) {
      convert_row(rgba, w, y - 1, nullptr, previous_.data());
    } else {
      std::fill(previous_.begin(), previous_.end(), uint8_t{0});
    }
    converted_ = y;
    const size_t bytes = 4 * static_cast<size_t>(w);
    const uint8_t* pixels = rgba + bytes * static_cast<size_t>(y);
    const uint8_t seen = y > 0 ? changes_->state[static_cast<size_t>(y)] : uint8_t{RowChanges::kUnknown};
    if (y > 0 && (seen == RowChanges::kSame ||
                  (seen == RowChanges::kUnknown && std::memcmp(pixels, pixels - bytes, bytes) == 0))) {
      // A row repeated: its bytes are the row above's, its filtered bytes 0.
      std::copy(previous_.begin(), previous_.end(), current_.begin());
      filtered_[0] = kFilterUp;
      std::fill(filtered_.begin() + 1, filtered_.end(), uint8_t{0});
      return;
    }
    convert_row(rgba, w, y, y > 0 ? previous_.data() : nullptr, current_.data());
    // Through plain pointers, which the compiler knows apart: the loop runs in
    // vector registers.
    const uint8_t* __restrict above = previous_.data();
    const uint8_t* __restrict row = current_.data();
    uint8_t* __restrict to = filtered_.data();
    to[0] = kFilterUp;
    for (size_t i = 0, n = current_.size(); i < n; ++i) to[i + 1] = static_cast<uint8_t>(row[i] - above[i]);
  }

  // Row y of the sheet as RGB over white, or as palette indices (above: the
  // row above's, when known).
  void convert_row(const uint8_t* rgba, int w, int y, const uint8_t* above, uint8_t* to) {
    if (palette_ != nullptr)
      index_row(rgba, w, y, above, to);
    else
      rgb_row_over_white(rgba + 4 * static_cast<size_t>(w) * y, to, w);
  }

  // The palette index of the pixel at p, whose word is word.
  uint8_t index_of(uint32_t word, const uint8_t* p) {
    const size_t i = RecentWords::slot(word);
    if (indices_.found(i, word)) return indices_.value(i);
    const uint8_t index = palette_->index(paper_colour(p));
    indices_.put(i, word, index);
    return index;
  }

  // Row y of the sheet as palette indices into to. Given the row above's
  // indices (above), a run of four pixels equal to the row above's takes
  // their indices and only the others are looked up: a pixel's index is a
  // function of its word, and most of a chart row is the row above's (the
  // cells' ground, grid lines).
  void index_row(const uint8_t* rgba, int w, int y, const uint8_t* above, uint8_t* to) {
    const size_t bytes = 4 * static_cast<size_t>(w);
    const uint8_t* row = rgba + bytes * static_cast<size_t>(y);
    int x = 0;
    if (above != nullptr && changes_->state[static_cast<size_t>(y)] == RowChanges::kRuns) {
      // The scan marked the runs that changed: the others take the indices
      // above, 256 pixels at a time where none of them changed.
      const uint64_t* runs = changes_->row_runs(y);
      const int groups = w / 4;
      for (int g = 0; g < groups;) {
        const uint64_t word = runs[static_cast<size_t>(g) >> 6] >> (g & 63);
        if (word == 0) {
          const int next = std::min(groups, (g | 63) + 1);
          std::memcpy(to + 4 * g, above + 4 * g, static_cast<size_t>(4 * (next - g)));
          g = next;
          continue;
        }
        if ((word & 1) == 0) {
          const int skip = std::countr_zero(word);
          std::memcpy(to + 4 * g, above + 4 * g, static_cast<size_t>(4 * skip));
          g += skip;
          continue;
        }
        for (int k = 4 * g; k < 4 * g + 4; ++k) to[k] = index_of(pixel_word(row + 4 * k), row + 4 * k);
        ++g;
      }
      x = 4 * groups;
    } else if (above != nullptr) {
      for (const uint8_t* up = row - bytes; x + 4 <= w; x += 4) {
        if (std::memcmp(row + 4 * x, up + 4 * x, 16) == 0) {
          std::memcpy(to + x, above + x, 4);
          continue;
        }
        for (int k = x; k < x + 4; ++k) to[k] = index_of(pixel_word(row + 4 * k), row + 4 * k);
      }
    }
    for (; x < w; ++x) to[x] = index_of(pixel_word(row + 4 * x), row + 4 * x);
  }

  // Deflates into the encoder's own block and appends what came out: out
  // grows only by the bytes made.
  bool deflate_into(std::vector<uint8_t>& out, const uint8_t* data, size_t length, int flush) {
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(length);
    for (;;) {
      z_.next_out = made_.data();
      z_.avail_out = static_cast<uInt>(made_.size());
      const int r = deflate(&z_, flush);
      if (r == Z_STREAM_ERROR) return false;
      out.insert(out.end(), made_.data(), made_.data() + (made_.size() - z_.avail_out));
      if (flush == Z_FINISH ? r == Z_STREAM_END : z_.avail_out != 0) return true;
    }
  }

  z_stream z_{};
  bool ok_ = false;
  int converted_ = -1;  // the sheet row current_ holds
  const SheetColours* palette_ = nullptr;
  const RowChanges* changes_ = nullptr;  // the band's sheet's, from its scan
  RecentWords indices_;  // palette indices of pixel words seen in the band
  std::vector<uint8_t> previous_, current_, filtered_, dictionary_;
  std::vector<uint8_t> made_ = std::vector<uint8_t>(size_t{1} << 16);
};

namespace {

// The sheet as an 8-bit RGB PNG, or an 8-bit indexed one with its palette:
// signature, header, palette, the zlib stream in IDAT chunks, end; under a
// temporary name, then renamed.
bool write_png(const std::string& path, int w, int h, const SheetColours* palette, const std::vector<uint8_t>& stream) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  uint8_t header[13];
  put_be32(header, static_cast<uint32_t>(w));
  put_be32(header + 4, static_cast<uint32_t>(h));
  header[8] = 8;   // bits per sample
  header[9] = palette != nullptr ? 3 : 2;  // indexed or RGB
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filters
  header[12] = 0;  // not interlaced
  const std::string temp = path + ".part";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  bool ok = out != nullptr;
  if (ok) {
    ok = std::fwrite(kSignature, 1, 8, out) == 8 && write_chunk(out, "IHDR", header, sizeof header);
    if (ok && palette != nullptr) {
      std::vector<uint8_t> entries;
      for (const uint32_t c : palette->colours())
        entries.insert(entries.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
      ok = write_chunk(out, "PLTE", entries.data(), entries.size());
    }
    for (size_t at = 0; ok && at < stream.size(); at += kChunkBytes)
      ok = write_chunk(out, "IDAT", stream.data() + at, std::min(kChunkBytes, stream.size() - at));
    ok = ok && write_chunk(out, "IEND", nullptr, 0);
    ok = std::fclose(out) == 0 && ok;
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

void SheetWriter::set_default_workers(unsigned workers) { defaultWorkers = workers; }

SheetWriter::SheetWriter(unsigned workers, size_t bandBytes) : bandBytes_(bandBytes > 0 ? bandBytes : kBandBytes) {
  if (workers == 0) workers = defaultWorkers;
  if (workers == 0) workers = std::max(std::thread::hardware_concurrency(), 1u);
  const unsigned helpers = std::min(workers, kMaxEncoders) - 1;
  for (unsigned i = 0; i < helpers; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // fewer helpers; the caller deflates what they leave
    }
  }
}

SheetWriter::~SheetWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void SheetWriter::run(Phase phase, int rows, size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    phase_ = phase;
    bandRows_ = rows;
    if (bands_.size() < count) bands_.resize(count);
    count_ = count;
    next_ = finished_ = 0;
    ++sheet_;
  }
  // As many helpers as there are bands past the caller's first.
  for (size_t i = 1; i < std::min(count, threads_.size() + 1); ++i) ready_.notify_one();
  if (!own_) own_ = std::make_unique<SheetEncoder>();
  take_bands(*own_);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return finished_ == count_; });
}

bool SheetWriter::add(rt::Surface sheet, const std::string& path) {
  const rt::SurfacePixels p = rt::surface_pixels(sheet);
  if (p.data == nullptr || p.width < 1 || p.height < 1) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rgba_ = p.data;
    w_ = p.width;
    h_ = p.height;
    if (!changes_) changes_ = std::make_unique<RowChanges>();
    changes_->reset(p.width, p.height);
  }
  const auto bands = [&](bool indexed) {
    const int rows = static_cast<int>(std::max<size_t>(1, bandBytes_ / filtered_stride(p.width, indexed)));
    return std::pair<int, size_t>{rows, static_cast<size_t>((p.height + rows - 1) / rows)};
  };
  // The colours first: a sheet of at most 256 is written as palette indices,
  // a third of the bytes to deflate.
  const auto [scanRows, scanned] = bands(false);
  run(Phase::Scan, scanRows, scanned);
  if (!palette_) palette_ = std::make_unique<SheetColours>();
  palette_->clear();
  bool indexed = true;
  for (size_t b = 0; b < scanned && indexed; ++b)
    indexed = bands_[b].ok && std::all_of(bands_[b].colours->colours().begin(), bands_[b].colours->colours().end(),
                                          [&](uint32_t c) { return palette_->add(c); });
  if (indexed) palette_->set_indices();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    indexed_ = indexed;
  }
  const auto [rows, count] = bands(indexed);
  run(Phase::Deflate, rows, count);

  const double t0 = thread_cpu_seconds();
  static const std::array<uint8_t, 2> header = zlib_header();
  file_.assign(header.begin(), header.end());
  uint32_t adler = 1;
  bool ok = true;
  for (size_t b = 0; b < count; ++b) {
    const Band& band = bands_[b];
    ok = ok && band.ok;
    file_.insert(file_.end(), band.bytes.begin(), band.bytes.end());
    const int y0 = static_cast<int>(b) * rows, y1 = std::min(p.height, y0 + rows);
    const auto length = static_cast<z_off_t>(static_cast<size_t>(y1 - y0) * filtered_stride(p.width, indexed));
    adler = b == 0 ? band.adler : static_cast<uint32_t>(adler32_combine(adler, band.adler, length));
  }
  uint8_t trailer[4];
  put_be32(trailer, adler);
  file_.insert(file_.end(), trailer, trailer + 4);
  ok = ok && write_png(path, p.width, p.height, indexed ? palette_.get() : nullptr, file_);
  std::lock_guard<std::mutex> lock(mutex_);
  encodeSeconds_ += thread_cpu_seconds() - t0;
  if (!ok) failed_ = true;
  return true;
}

bool SheetWriter::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}

double SheetWriter::encode_seconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return encodeSeconds_;
}

void SheetWriter::take_bands(SheetEncoder& encoder) {
  // The thread's CPU time is read once before its first band and once after
  // its last (a read is a system call), and counted before that band is
  // counted finished, so the caller sees it once every band is.
  std::unique_lock<std::mutex> lock(mutex_);
  if (next_ >= count_) return;
  lock.unlock();
  const double t0 = thread_cpu_seconds();
  lock.lock();
  while (next_ < count_) {
    const size_t b = next_++;
    const Phase phase = phase_;
    const uint8_t* rgba = rgba_;
    const int w = w_, h = h_, y0 = static_cast<int>(b) * bandRows_, y1 = std::min(h, y0 + bandRows_);
    const SheetColours* palette = indexed_ ? palette_.get() : nullptr;
    RowChanges& changes = *changes_;
    Band& band = bands_[b];
    lock.unlock();
    if (phase == Phase::Scan) {
      if (!band.colours) band.colours = std::make_shared<SheetColours>();
      band.colours->clear();
      band.ok = scan_colours(rgba, w, y0, y1, *band.colours, changes);
    } else {
      band.bytes.clear();
      band.ok = encoder.band(rgba, w, h, y0, y1, palette, changes, band.bytes, band.adler);
    }
    lock.lock();
    if (next_ >= count_) encodeSeconds_ += thread_cpu_seconds() - t0;
    if (++finished_ == count_) done_.notify_all();
  }
}

void SheetWriter::work() {
  std::optional<SheetEncoder> encoder;  // made for the first band: idle helpers take no memory
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || sheet_ != seen; });
      if (stopping_) return;
      seen = sheet_;
    }
    if (!encoder) encoder.emplace();
    take_bands(*encoder);
  }
}

}  // namespace tavrin
