#include "image/tab/export_chart/sheet_writer.hpp"

#include <libdeflate.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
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
// Pixel blocks this large are offered to the kernel as huge pages: a sheet's
// block faulted in 4 KiB pages costs several times the copy into it.
constexpr size_t kHugePage = size_t{2} << 20, kHugeBlockBytes = size_t{4} << 20;
// Sheets queued or being encoded at once, at most.
constexpr unsigned kSheetsInFlight = 4;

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

}  // namespace

// Deflates a sheet's rows into IDAT chunks of the open file, each chunk full
// but the last: a zlib stream, with its header and Adler-32 trailer written
// here around a raw deflate stream (the same compressed bytes zlib would
// give) so the checksum goes through libdeflate's vector code. One encoder
// serves a worker's sheets in turn: the stream is reset, not made anew.
class SheetEncoder {
 public:
  SheetEncoder() : buffer_(new uint8_t[kChunkBytes]) {
    ok_ = deflateInit2(&z_, kSheetZlibLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~SheetEncoder() {
    if (ok_) deflateEnd(&z_);
  }
  SheetEncoder(const SheetEncoder&) = delete;
  SheetEncoder& operator=(const SheetEncoder&) = delete;

  bool begin(std::FILE* out) {
    static const std::array<uint8_t, 2> header = zlib_header();
    out_ = out;
    adler_ = 1;
    if (!ok_ || deflateReset(&z_) != Z_OK) return false;
    std::memcpy(buffer_.get(), header.data(), header.size());
    z_.next_out = buffer_.get() + header.size();
    z_.avail_out = static_cast<uInt>(kChunkBytes - header.size());
    return true;
  }

  bool add(const uint8_t* data, size_t length, bool last) {
    if (!ok_) return false;
    adler_ = libdeflate_adler32(adler_, data, length);
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(length);
    for (;;) {
      const int r = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
      if (r == Z_STREAM_ERROR) return false;
      if (z_.avail_out == 0 && !flush()) return false;
      if (last ? r == Z_STREAM_END : z_.avail_in == 0) return !last || finish();
    }
  }

 private:
  // The Adler-32 trailer, big-endian, then the last chunk.
  bool finish() {
    for (int shift = 24; shift >= 0; shift -= 8) {
      if (z_.avail_out == 0 && !flush()) return false;
      *z_.next_out++ = static_cast<uint8_t>(adler_ >> shift);
      --z_.avail_out;
    }
    return flush();
  }
  bool flush() {
    const size_t produced = kChunkBytes - z_.avail_out;
    z_.next_out = buffer_.get();
    z_.avail_out = static_cast<uInt>(kChunkBytes);
    return produced == 0 || write_chunk(out_, "IDAT", buffer_.get(), produced);
  }

  std::FILE* out_ = nullptr;
  std::unique_ptr<uint8_t[]> buffer_;  // one chunk, never read before it is written
  z_stream z_{};
  uint32_t adler_ = 1;
  bool ok_ = false;
};

namespace {

// The sheet as an 8-bit RGB PNG: signature, header, rows, end.
bool encode_png(std::FILE* out, const uint8_t* rgba, int w, int h, SheetEncoder& idat) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  uint8_t header[13];
  put_be32(header, static_cast<uint32_t>(w));
  put_be32(header + 4, static_cast<uint32_t>(h));
  header[8] = 8;   // bits per sample
  header[9] = 2;   // RGB
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filters
  header[12] = 0;  // not interlaced
  if (std::fwrite(kSignature, 1, 8, out) != 8 || !write_chunk(out, "IHDR", header, sizeof header)) return false;
  const size_t stride = 3 * static_cast<size_t>(w);
  std::vector<uint8_t> previous(stride, 0), current(stride), filtered(stride + 1);
  filtered[0] = kFilterUp;
  if (!idat.begin(out)) return false;
  for (int y = 0; y < h; ++y) {
    rgb_row_over_white(rgba + 4 * static_cast<size_t>(w) * y, current.data(), w);
    for (size_t i = 0; i < stride; ++i) filtered[i + 1] = static_cast<uint8_t>(current[i] - previous[i]);
    if (!idat.add(filtered.data(), filtered.size(), y == h - 1)) return false;
    current.swap(previous);
  }
  return write_chunk(out, "IEND", nullptr, 0);
}

}  // namespace

bool SheetWriter::PixelBlock::fit(size_t bytes) {
  if (data && capacity >= bytes) return true;
  data.reset();
  capacity = 0;
  void* p = nullptr;
  if (bytes >= kHugeBlockBytes) {
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (posix_memalign(&p, kHugePage, rounded) != 0) return false;
    ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint: where refused, nothing changes
    bytes = rounded;
  } else if ((p = std::malloc(bytes > 0 ? bytes : 1)) == nullptr) {
    return false;
  }
  data.reset(static_cast<uint8_t*>(p));
  capacity = bytes;
  return true;
}

void SheetWriter::set_default_workers(unsigned workers) { defaultWorkers = workers; }

SheetWriter::SheetWriter(unsigned workers) {
  if (workers == 0) workers = defaultWorkers;
  if (workers == 0) workers = std::max(std::thread::hardware_concurrency(), 1u);
  // A few sheets at a time keep the encoders ahead of the drawing, and each
  // sheet taken beyond them is a fresh block of memory to fault in.
  capacity_ = std::clamp(workers, 2u, kSheetsInFlight);
  workers = std::min<unsigned>(workers, static_cast<unsigned>(capacity_));
  for (unsigned i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // fewer workers; with none, add() writes on the caller's thread
    }
  }
}

SheetWriter::~SheetWriter() {
  finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool SheetWriter::add(rt::Surface sheet, const std::string& path) {
  const rt::SurfacePixels p = rt::surface_pixels(sheet);
  if (p.data == nullptr) return false;
  const auto bytes = static_cast<size_t>(p.size_bytes());
  Job job{{}, p.width, p.height, path};
  {
    // Room for one more sheet, then a block a finished sheet left, one large
    // enough where there is one: copying into memory already touched costs
    // no page faults.
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return threads_.empty() || queue_.size() + busy_ < capacity_; });
    if (!spare_.empty()) {
      auto it = std::find_if(spare_.begin(), spare_.end(), [&](const PixelBlock& b) { return b.capacity >= bytes; });
      if (it == spare_.end()) it = spare_.end() - 1;
      job.rgba = std::move(*it);
      spare_.erase(it);
    }
  }
  if (!job.rgba.fit(bytes)) return false;
  std::memcpy(job.rgba.data.get(), p.data, bytes);
  if (threads_.empty()) {
    const double t0 = thread_cpu_seconds();
    if (!inline_) inline_ = std::make_unique<SheetEncoder>();
    if (!write(job, *inline_)) failed_ = true;
    encodeSeconds_ += thread_cpu_seconds() - t0;
    spare_.push_back(std::move(job.rgba));
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

bool SheetWriter::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
  return !failed_;
}

double SheetWriter::encode_seconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return encodeSeconds_;
}

void SheetWriter::work() {
  std::optional<SheetEncoder> encoder;  // made for the first sheet: idle workers take no memory
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    const double t0 = thread_cpu_seconds();
    if (!encoder) encoder.emplace();
    const bool ok = write(job, *encoder);
    const double spent = thread_cpu_seconds() - t0;
    lock.lock();
    encodeSeconds_ += spent;
    if (!ok) failed_ = true;
    spare_.push_back(std::move(job.rgba));
    --busy_;
    const bool idle = queue_.empty() && busy_ == 0;
    lock.unlock();
    room_.notify_one();
    if (idle) idle_.notify_all();
  }
}

bool SheetWriter::write(const Job& job, SheetEncoder& encoder) {
  const std::string temp = job.path + ".part";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  bool ok = out != nullptr;
  if (ok) {
    ok = encode_png(out, job.rgba.data.get(), job.w, job.h, encoder);
    ok = std::fclose(out) == 0 && ok;
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, job.path, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace tavrin
