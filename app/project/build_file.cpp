/*
 * Turns a chart into the bytes of a build project file and back. Saving scans the three stitch
 * layers for colours, puts the resulting tables and the settings into JSON, and joins that text
 * with five raw buffers. Reading parses the container first, then checks the settings, then the
 * chunk sizes that depend on them, and last takes the layers over. The readers report a refusal as
 * a reason text that is empty on success.
 */
#include "project/build_file.hpp"

#include <cstring>

#include "image/image_state.hpp"
#include "project/chunk_file.hpp"
#include "project/image_file.hpp"
#include "project/save_procedure.hpp"
#include "rt/debug.hpp"
#include "rt/dialogs.hpp"
#include "rt/ds.hpp"
#include "rt/error.hpp"
#include "rt/json.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

rt::Array numbers(std::initializer_list<double> values) { return rt::Array(values.begin(), values.end()); }

std::string info_text(rt::DsMap info, const char* key) {
  const rt::Value v = rt::ds_map_find_value(info, key);
  if (rt::is_string(v)) return rt::as_string(v);
  return rt::is_number(v) ? rt::number_to_string(rt::as_number(v)) : std::string();
}

// Reads every pixel of a w x h layer; `take` says whether a pixel's colour
// counts. A block of pixels none of which counts (most of a quarter or
// back-stitch layer is empty) is passed over after one test of the block.
template <class Take>
void scan_layer(rt::Buffer b, int64_t w, int64_t h, ColourTables& t, const ThreadTable& threads, Take take) {
  if (!rt::buffer_exists(b) || w <= 0 || h <= 0) return;
  // The smaller of the layer's cell count and the whole pixels present, so a short buffer is not
  // read past its end.
  const int64_t n = std::min<int64_t>(w * h, rt::buffer_get_size(b) / 4);
  const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(b));
  auto pixel = [p](int64_t i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
  };
  uint32_t last = 0xFFFFFFFF;  // a colour already entered: repeated pixels skip the lookup
  auto enter = [&](uint32_t v) {
    if (!take(v)) return;
    const uint32_t c = v & 0xFFFFFF;
    if (c == last) return;
    last = c;
    if (!t.has(c)) t.add(c, threads);
  };
  constexpr int64_t kBlock = 16;
  int64_t i = 0;
  // With 40 pixels, the blocks start at 0 and 16 and the loop after this one takes 32 to 39
  // singly.
  for (; i + kBlock <= n; i += kBlock) {
    bool any = false;
    for (int64_t j = 0; j < kBlock; ++j) any |= take(pixel(i + j));
    if (!any) continue;
    // The block is read again in index order, so symbols are numbered as a plain scan would number
    // them.
    for (int64_t j = 0; j < kBlock; ++j) enter(pixel(i + j));
  }
  for (; i < n; ++i) enter(pixel(i));
}

}  // namespace

ThreadTable thread_table(rt::DsMap cat) {
  ThreadTable t;
  if (!rt::ds_exists(cat)) return t;
  rt::ds_map_for_each(cat, [&](const rt::Value& k, const rt::Value& v) {
    if (!rt::is_number(k) || !rt::is_map(v)) return;
    rt::DsMap info = rt::as_map(v);
    t[static_cast<uint32_t>(rt::as_number(k))] = {info_text(info, "descr"), info_text(info, "DMC"), info_text(info, "hex")};
  });
  return t;
}

std::optional<uint32_t> thread_310_colour(rt::DsMap cat) {
  std::optional<uint32_t> found;
  if (!rt::ds_exists(cat)) return found;
  rt::ds_map_for_each(cat, [&](const rt::Value& k, const rt::Value& v) {
    // The walk goes on after a match, so the test of found keeps the first one.
    if (!found && rt::is_number(k) && rt::is_map(v) && info_text(rt::as_map(v), "DMC") == "310")
      found = static_cast<uint32_t>(rt::as_number(k));
  });
  return found;
}

void ColourTables::add(uint32_t colour, const ThreadTable& threads) {
  // The symbol is the size before the push, so this line must come first. Callers check has
  // beforehand: a second add of a colour would leave index as it was but append another row to
  // colours and info.
  index.emplace(colour, static_cast<int>(colours.size()));
  colours.push_back(colour);
  auto it = threads.find(colour);
  info.push_back(it == threads.end() ? std::nullopt : std::optional<ThreadInfo>(it->second));
}

ColourTables build_colour_tables(const BuildSaveRequest& r, const ThreadTable& threads) {
  ColourTables t;
  // A 120-wide chart padded by 10 on both sides gives w = 100, so the quarter layer is scanned 200
  // wide and the back layer 800. Padding that leaves nothing makes scan_layer return at once.
  const int64_t w = int64_t{r.mainWidth} - r.padLeft - r.padRight, h = int64_t{r.mainHeight} - r.padTop - r.padBottom;
  auto any = [](uint32_t) { return true; };
  auto opaque = [](uint32_t v) { return (v >> 24) == 255; };
  // Every cell counts here, blank ones included, and this layer's colours get the lowest symbols;
  // changing the order of the scans would renumber them.
  scan_layer(r.buffMain, w, h, t, threads, any);
  scan_layer(r.buffPart, 2 * w, 2 * h, t, threads, opaque);
  scan_layer(r.buffBack, 8 * w, 8 * h, t, threads, opaque);
  return t;
}

void put_colour_tables(rt::DsMap m, const ColourTables& t) {
  rt::Array keys, symbols, infoVal;
  for (std::size_t s = 0; s < t.colours.size(); ++s) {
    keys.emplace_back(static_cast<double>(t.colours[s]));
    symbols.emplace_back(static_cast<double>(s));
    const ThreadInfo i = t.info[s].value_or(ThreadInfo{});
    // Three texts per symbol, so symbol 2 sits at 6, 7 and 8; a colour without an entry adds three
    // empty texts to keep that step.
    infoVal.insert(infoVal.end(), {rt::Value(i.descr), rt::Value(i.dmc), rt::Value(i.hex)});
  }
  rt::ds_map_set(m, "colorSymbolKey", keys);
  rt::ds_map_set(m, "colorSymbolVal", symbols);
  rt::ds_map_set(m, "colorInfoKey", rt::Array(keys.begin(), keys.end()));
  rt::ds_map_set(m, "colorInfoVal", infoVal);
}

std::string build_file_json(const BuildSaveRequest& r, const ColourTables& t) {
  Owned<rt::DsMap> m = rt::ds_map_create();
  rt::ds_map_set(m, "main_dim", numbers({double(r.mainWidth), double(r.mainHeight)}));
  rt::ds_map_set(m, "part_dim", numbers({double(r.partWidth), double(r.partHeight)}));
  rt::ds_map_set(m, "back_dim", numbers({double(r.backWidth), double(r.backHeight)}));
  put_colour_tables(m, t);
  rt::ds_map_set(m, "searchedStitchesFlash", r.searchedStitchesFlash);
  rt::ds_map_set(m, "buildLastRecTopLeftXArray", r.lastRecTopLeftX);
  rt::ds_map_set(m, "buildLastRecTopLeftYArray", r.lastRecTopLeftY);
  rt::ds_map_set(m, "buildToggleChangeTemplate", r.toggleChangeTemplate);
  rt::ds_map_set(m, "buildToggleShowSquaresStitches", r.toggleShowSquaresStitches);
  rt::ds_map_set(m, "buildAllowPadding", r.allowPadding);
  rt::ds_map_set(m, "buildTogglePadding", r.togglePadding);
  rt::ds_map_set(m, "buildPadLeft", r.padLeft);
  rt::ds_map_set(m, "buildPadTop", r.padTop);
  rt::ds_map_set(m, "buildPadRight", r.padRight);
  rt::ds_map_set(m, "buildPadBottom", r.padBottom);
  rt::ds_map_set(m, "buildBackgroundColor", r.backgroundColor);
  return rt::json_encode(m.get());
}

namespace {

ChunkFilePieces build_file_pieces(const BuildSaveRequest& r, const ThreadTable& threads) {
  const rt::Buffer chunks[] = {r.buffMain, r.buffPart, r.buffBack, r.buffCompleted, r.buffSearched};
  return ChunkFilePieces(kBuildFileMagic, program_file_version(),
                         build_file_json(r, build_colour_tables(r, threads)), chunks);
}

}  // namespace

rt::Buffer build_file_bytes(const BuildSaveRequest& r, const ThreadTable& threads) {
  return build_file_pieces(r, threads).join();
}

bool build_save_file(const std::string& path, const BuildSaveRequest& r, rt::DsMap mapAllColorsToInfo) {
  // The layers go to the file from where they lie.
  std::optional<ChunkFilePieces> file;
  // An rt::Error raised while the tables, JSON or pieces are made becomes a debug line and false.
  try {
    file.emplace(build_file_pieces(r, thread_table(mapAllColorsToInfo)));
  } catch (const rt::Error& e) {
    rt::show_debug_message(std::string("build_save_file: ") + e.what());
    return false;
  }
  return save_project_pieces(file->pieces(), path);
}

namespace {

// The contents of a container read as a build file: "" or the reason it is
// refused.
std::string build_contents(ChunkFile& file, BuildFileContents& out) {
  // Filled aside and moved to out at the end, so a refused file leaves out untouched.
  BuildFileContents c;
  std::string why = validate_build_meta(file.meta, c.meta);
  if (!why.empty()) return why;
  const uint64_t uw = c.meta.unpaddedWidth(), uh = c.meta.unpaddedHeight();
  // A byte count, not a cell count: 120 x 100 gives 48000. The leading 64-bit factor keeps the
  // product from being worked out in int.
  const uint64_t cells = uint64_t{4} * c.meta.mainWidth * c.meta.mainHeight;
  if (file.chunks[kChunkMain].size() != 4 * uw * uh) return "MAIN does not match the unpadded chart";
  for (int t : {kChunkCompleted, kChunkSearched})
    if (!file.chunks[t].empty() && file.chunks[t].size() != cells)
      return std::string(kChunkTags[t]) + " does not match \"main_dim\"";
  try {
    // A chunk of another size gives a zero-filled layer.
    auto take = [&file](int tag, uint64_t size) {
      return file.chunks[tag].size() == size
                 ? take_chunk(file, tag)
                 : rt::buffer_create(static_cast<int64_t>(size), rt::buffer_fixed, 1);
    };
    c.buff_main_stitch = take_chunk(file, kChunkMain);
    // Only an empty chunk is zero-filled for these two, since other wrong sizes were refused
    // above; PART and BACK are replaced on a mismatch instead of refused.
    c.buff_completed = take(kChunkCompleted, cells);
    c.buff_searched = take(kChunkSearched, cells);
    // The factors are pixels per stitch times 4 bytes: 2 x 2 x 4 = 16 and 8 x 8 x 4 = 256, so a
    // 100 x 100 chart needs 2560000 bytes for BACK. Charts over the limit keep none and -1.
    if (uw <= kMaxSubLayerStitches && uh <= kMaxSubLayerStitches) {
      c.partWidth = static_cast<int>(2 * uw);
      c.partHeight = static_cast<int>(2 * uh);
      c.backWidth = static_cast<int>(8 * uw);
      c.backHeight = static_cast<int>(8 * uh);
      c.buff_partial_stitch = take(kChunkPart, 16 * uw * uh);
      c.buff_back_stitch = take(kChunkBack, 256 * uw * uh);
    }
  } catch (const rt::Error&) {
    return kReasonOutOfMemory;
  }
  c.version = file.version;
  out = std::move(c);
  return "";
}

}  // namespace

std::string build_read_file(std::span<const uint8_t> bytes, uint32_t newest, BuildFileContents& out) {
  ChunkFile file;
  const std::string why = read_chunk_file(bytes, kBuildFileMagic, kBuildChunkTags, newest, file);
  return why.empty() ? build_contents(file, out) : why;
}

std::optional<BuildFileContents> build_load_file(const std::string& path, std::string* whyOut) {
  ChunkFile file;
  const auto read = load_chunk_file(path, kBuildFileMagic, kBuildChunkTags, program_file_version(), file);
  // No value means the file could not be read; a value is the container's reason, empty when it
  // parsed.
  if (!read) {
    if (whyOut != nullptr) *whyOut = kReasonUnreadable;
    return std::nullopt;
  }
  BuildFileContents c;
  const std::string why = read->empty() ? build_contents(file, c) : *read;
  // Of the refusals handled here, only this one opens a message; the others reach the caller
  // through whyOut, which is set to empty text on success.
  if (why == kReasonNewerVersion) rt::show_message(kNewerVersionMessage);
  if (whyOut != nullptr) *whyOut = why;
  if (!why.empty()) return std::nullopt;
  return c;
}

}  // namespace tavrin
