/*
 * Turns an image's layers and settings into a chunk container and back. For saving, the settings
 * become JSON and the three layers are referenced as pieces, which are either joined in one buffer
 * or handed on to be written to a path. For reading, the container comes from bytes in memory or
 * from a file, and both ways meet in one check of the settings and the main layer's size before
 * the layers are taken over. Results reach the caller only when everything has succeeded.
 */
#include "project/image_file.hpp"

#include <cstring>

#include "rt/debug.hpp"
#include "project/chunk_file.hpp"
#include "project/save_procedure.hpp"
#include "rt/dialogs.hpp"
#include "rt/error.hpp"
#include "rt/files.hpp"
#include "rt/json.hpp"
#include "rt/value.hpp"

namespace tavrin {

namespace {

rt::Array numbers(std::initializer_list<double> values) { return rt::Array(values.begin(), values.end()); }

}  // namespace

rt::Buffer buffer_from_bytes(std::span<const uint8_t> bytes) {
  rt::Buffer b = rt::buffer_create(static_cast<int64_t>(bytes.size()), rt::buffer_fixed, 1);
  // An empty span may have a null data pointer, which memcpy must not be given.
  if (!bytes.empty()) {
    std::memcpy(rt::buffer_get_address(b), bytes.data(), bytes.size());
    rt::buffer_mark_written(b, 0, static_cast<int64_t>(bytes.size()));
  }
  return b;
}

std::string image_file_json(const ImageSaveRequest& r) {
  Owned<rt::DsMap> m = rt::ds_map_create();
  rt::ds_map_set(m, "mouse_LR_colors", numbers({r.colorRecLeft, r.colorRecRight}));
  rt::ds_map_set(m, "dropper_colors", rt::Array(r.dropperColors.begin(), r.dropperColors.end()));
  rt::ds_map_set(m, "toggle_grid", r.grid);
  rt::ds_map_set(m, "main_dim", numbers({double(r.mainWidth), double(r.mainHeight)}));
  rt::ds_map_set(m, "part_dim", numbers({double(r.partWidth), double(r.partHeight)}));
  rt::ds_map_set(m, "back_dim", numbers({double(r.backWidth), double(r.backHeight)}));
  return rt::json_encode(m.get());
}

namespace {

// The order must follow kChunkTags, since entry i is written under tag i. The pieces point into
// the request's buffers, which must stay unchanged until the pieces have been joined or written.
ChunkFilePieces image_file_pieces(const ImageSaveRequest& r) {
  const rt::Buffer layers[] = {r.buffMain, r.buffPart, r.buffBack};
  return ChunkFilePieces(kImageFileMagic, program_file_version(), image_file_json(r), layers);
}

}  // namespace

rt::Buffer image_file_bytes(const ImageSaveRequest& r) { return image_file_pieces(r).join(); }

bool image_save_file(const std::string& path, const ImageSaveRequest& r) {
  // The layers go to the file from where they lie.
  std::optional<ChunkFilePieces> file;
  // Building the pieces raises when a chunk or the JSON is too long for its 32-bit length. The
  // optional lets them outlive the try block.
  try {
    file.emplace(image_file_pieces(r));
  } catch (const rt::Error& e) {
    rt::show_debug_message(std::string("image_save_file: ") + e.what());
    return false;
  }
  return save_project_pieces(file->pieces(), path);
}

namespace {

// The contents of a container read as an image file: "" or the reason it is
// refused.
std::string image_contents(ChunkFile& file, ImageFileContents& out) {
  // Filled apart from `out`, so a refusal at any step leaves `out` as it was.
  ImageFileContents c;
  std::string why = validate_image_meta(file.meta, c.meta);
  if (!why.empty()) return why;
  // A stitch takes 4 bytes, so 100 x 50 needs exactly 20000. Starting with a uint64_t keeps the
  // product in 64 bits.
  if (file.chunks[kChunkMain].size() != uint64_t{4} * c.meta.mainWidth * c.meta.mainHeight)
    return "MAIN does not match \"main_dim\"";
  try {
    // Hands over the buffer a file was loaded into, or copies when the container was read from
    // memory. MAIN needs no test for emptiness because the container reader refuses a file without
    // its data.
    c.buff_main_stitch = take_chunk(file, kChunkMain);
    if (!file.chunks[kChunkPart].empty()) c.buff_partial_stitch = take_chunk(file, kChunkPart);
    if (!file.chunks[kChunkBack].empty()) c.buff_back_stitch = take_chunk(file, kChunkBack);
  } catch (const rt::Error&) {
    return kReasonOutOfMemory;
  }
  c.version = file.version;
  out = std::move(c);
  return "";
}

}  // namespace

std::string image_read_file(std::span<const uint8_t> bytes, uint32_t newest, ImageFileContents& out) {
  ChunkFile file;
  const std::string why = read_chunk_file(bytes, kImageFileMagic, kImageChunkTags, newest, file);
  return why.empty() ? image_contents(file, out) : why;
}

std::optional<ImageFileContents> image_load_file(const std::string& path, std::string* whyOut) {
  ChunkFile file;
  const auto read = load_chunk_file(path, kImageFileMagic, kImageChunkTags, program_file_version(), file);
  if (!read) {
    if (whyOut != nullptr) *whyOut = kReasonUnreadable;
    return std::nullopt;
  }
  ImageFileContents c;
  const std::string why = read->empty() ? image_contents(file, c) : *read;
  // Only this refusal is shown to the user here; the others are reported just through `whyOut`.
  if (why == kReasonNewerVersion) rt::show_message(kNewerVersionMessage);
  if (whyOut != nullptr) *whyOut = why;
  if (!why.empty()) return std::nullopt;
  return c;
}

}  // namespace tavrin
