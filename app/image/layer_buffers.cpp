#include "image/layer_buffers.hpp"

#include <string>

#include "ext/compress.hpp"
#include "lib/spinner.hpp"
#include "rt/debug.hpp"

namespace tavrin {

namespace {

int64_t record_at(int64_t j) { return TAVRIN_COMPRESS_REQUEST_SIZE + int64_t{TAVRIN_COMPRESS_RECORD_SIZE} * j; }

double peek(rt::Buffer b, int64_t offset, rt::BufferDataType type) {
  return rt::as_number(rt::buffer_peek(b, offset, type));
}

// An unbound export counts as a failed call.
double call_compress_buffers(rt::Buffer request) {
  if (!ext_compress_buffers.bound()) return -1;
  return ext_compress_buffers(rt::buffer_get_address(request));
}

}  // namespace

int64_t layer_bytes(int w, int h) { return w > 0 && h > 0 ? int64_t{w} * h * 4 : 0; }

std::optional<std::vector<rt::Buffer>> image_decompress_compress_buffers(const std::vector<rt::Buffer>& buffers,
                                                                       bool compress) {
  std::vector<rt::Buffer> result(buffers.size(), rt::Buffer::none());
  std::vector<size_t> positions;
  for (size_t i = 0; i < buffers.size(); ++i)
    if (!buffers[i].is_none()) positions.push_back(i);
  const auto n = static_cast<uint32_t>(positions.size());

  const rt::Buffer request = rt::buffer_create(record_at(n), rt::buffer_fixed, 1);
  ext::write_compress_request(request, compress ? TAVRIN_COMPRESS_MODE_COMPRESS : TAVRIN_COMPRESS_MODE_DECOMPRESS, n);
  for (uint32_t j = 0; j < n; ++j) {
    const rt::Buffer source = buffers[positions[j]];
    const int64_t sourceBytes = rt::buffer_get_size(source);
    int64_t capacity = sourceBytes + TAVRIN_COMPRESS_FRAME_SIZE;
    if (!compress) {
      // The frame's uncompressed size; a frame too short to hold it gets an
      // empty destination, which the library refuses.
      capacity = 0;
      if (sourceBytes >= TAVRIN_COMPRESS_FRAME_SIZE) {
        const double raw = peek(source, TAVRIN_COMPRESS_FRAME_UNCOMPRESSED, rt::buffer_u64);
        capacity = raw <= TAVRIN_COMPRESS_FRAME_MAX_BYTES ? static_cast<int64_t>(raw) : 0;
      }
    }
    const rt::Buffer out = rt::buffer_create(capacity, rt::buffer_fixed, 1);
    result[positions[j]] = out;
    ext::write_compress_record(request, j, rt::buffer_get_address(source), static_cast<uint64_t>(sourceBytes),
                               rt::buffer_get_address(out), static_cast<uint64_t>(capacity));
  }

  const double r = call_compress_buffers(request);
  if (r == 1) {
    for (uint32_t j = 0; j < n; ++j) {
      const rt::Buffer out = result[positions[j]];
      const auto bytes = static_cast<int64_t>(peek(request, record_at(j) + TAVRIN_COMPRESS_RECORD_OUTPUT, rt::buffer_u64));
      rt::buffer_resize(out, bytes);
      rt::buffer_set_used_size(out, bytes);
    }
    rt::buffer_delete(request);
    return result;
  }

  std::string text = "CompressBuffers failed. DLL result: " + std::to_string(static_cast<int64_t>(r));
  for (uint32_t j = 0; j < n; ++j) {
    const size_t i = positions[j];
    const auto status = static_cast<int64_t>(peek(request, record_at(j) + TAVRIN_COMPRESS_RECORD_STATUS, rt::buffer_s32));
    const auto error = static_cast<int64_t>(peek(request, record_at(j) + TAVRIN_COMPRESS_RECORD_ERROR, rt::buffer_u32));
    text += "\nBuffer " + std::to_string(i) + ": status " + std::to_string(status) + ", Windows error " +
            std::to_string(error);
    rt::buffer_delete(result[i]);
  }
  rt::buffer_delete(request);
  loading_wheel_stop();
  rt::show_debug_message(text);
  return std::nullopt;
}

LayerBuffers image_get_current_buffers(ImageTab& tab) {
  if (!tab.mapImageCurrentBuffs) {
    const int k = tab.undoRedoIndex;
    if (k < 0 || k >= static_cast<int>(tab.listCompressedUndoRedo.size()))
      return {rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()};
    const ImageUndoEntry& entry = tab.listCompressedUndoRedo[static_cast<size_t>(k)];
    auto raw = image_decompress_compress_buffers({entry.buffs[0], entry.buffs[1], entry.buffs[2]}, false);
    if (!raw) return {rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()};
    const int64_t expected[3] = {layer_bytes(entry.main_width, entry.main_height),
                                 layer_bytes(entry.part_width, entry.part_height),
                                 layer_bytes(entry.back_width, entry.back_height)};
    bool fits = !(*raw)[0].is_none();
    for (int i = 0; i < 3; ++i)
      if (!(*raw)[i].is_none() && rt::buffer_get_size((*raw)[i]) != expected[i]) fits = false;
    if (!fits) {
      for (rt::Buffer b : *raw)
        if (!b.is_none()) rt::buffer_delete(b);
      rt::show_debug_message("image_get_current_buffers: step " + std::to_string(k) +
                             " does not hold layers of its recorded size");
      return {rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()};
    }
    image_set_current_buffers(tab, {(*raw)[0], (*raw)[1], (*raw)[2]});
  }
  const auto& b = tab.mapImageCurrentBuffs->buffs;
  return {b[0].get(), b[1].get(), b[2].get()};
}

void image_set_current_buffers(ImageTab& tab, const LayerBuffers& buffers) {
  image_clear_current_buffers(tab);
  auto cache = std::make_unique<CurrentBuffers>();
  for (int i = 0; i < 3; ++i) cache->buffs[i] = buffers[i];
  tab.mapImageCurrentBuffs = std::move(cache);
}

void image_clear_current_buffers(ImageTab& tab) { tab.mapImageCurrentBuffs.reset(); }

}  // namespace tavrin
