#include "image/layer_buffers.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "ext/compress.hpp"
#include "lib/spinner.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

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

bool bytes_are_zero(const uint8_t* p, size_t n) { return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0); }

int64_t nonzero_block_bytes(const void* data, int64_t bytes) {
  int64_t n = 0;
  for_each_nonzero_block(data, bytes, [&](int64_t, int64_t len) { n += len; });
  return n;
}

void copy_changed_blocks(const void* from, void* to, int64_t bytes) {
  const auto* in = static_cast<const uint8_t*>(from);
  auto* out = static_cast<uint8_t*>(to);
  for (int64_t at = 0; at < bytes; at += kLayerBlockBytes) {
    const auto len = static_cast<size_t>(std::min(kLayerBlockBytes, bytes - at));
    if (std::memcmp(out + at, in + at, len) != 0) std::memcpy(out + at, in + at, len);
  }
}

void buffer_get_surface_changes(rt::Buffer buffer, rt::Surface surface) {
  const int64_t bytes = layer_bytes(rt::surface_get_width(surface), rt::surface_get_height(surface));
  if (bytes == 0 || rt::buffer_get_size(buffer) != bytes) return rt::buffer_get_surface(buffer, surface, 0);
  // Taking the address parts a surface showing the buffer's bytes from them:
  // the surface is read after.
  void* to = rt::buffer_get_address(buffer);
  copy_changed_blocks(rt::surface_get_read_address(surface), to, bytes);
  rt::buffer_mark_written(buffer, 0, bytes);
}

void buffer_set_surface_changes(rt::Buffer buffer, rt::Surface surface) {
  const int64_t bytes = layer_bytes(rt::surface_get_width(surface), rt::surface_get_height(surface));
  if (bytes == 0 || rt::buffer_get_size(buffer) != bytes) return rt::buffer_set_surface(buffer, surface, 0);
  const auto* from = static_cast<const uint8_t*>(rt::buffer_get_read_address(buffer));
  const auto* now = static_cast<const uint8_t*>(rt::surface_get_read_address(surface));
  int64_t at = 0;
  while (at < bytes && std::memcmp(now + at, from + at, static_cast<size_t>(std::min(kLayerBlockBytes, bytes - at))) == 0)
    at += kLayerBlockBytes;
  if (at >= bytes) return;
  uint8_t* to = rt::surface_pixels(surface).data;
  copy_changed_blocks(from + at, to + at, bytes - at);
}

void surface_copy_changes(rt::Surface dest, rt::Surface src) {
  const int w = rt::surface_get_width(src), h = rt::surface_get_height(src);
  if (rt::surface_exists(dest) && w == rt::surface_get_width(dest) && h == rt::surface_get_height(dest) &&
      std::memcmp(rt::surface_get_read_address(dest), rt::surface_get_read_address(src),
                  static_cast<size_t>(layer_bytes(w, h))) == 0)
    return;
  rt::surface_copy(dest, 0, 0, src);
}

namespace {
// Room added to twice a frame's likely size (see image_compress_layer_pixels).
constexpr int64_t kGuessSlack = 64 * 1024;
}  // namespace

namespace {

// One buffer of a library call: where its input lies and the buffer its
// result goes to.
struct CallRecord {
  size_t position;  // in the caller's list, for the debug text
  const void* source;
  int64_t sourceBytes;
  rt::Buffer out;
  int64_t capacity;
};

// Runs one library call over the records. On success gives the bytes written
// to each output, in order; on failure reports every record's status and
// gives nothing. The outputs stay the caller's either way. With `quietTooSmall`
// a call that failed only because outputs were too small reports nothing and
// sets `tooSmall`, so the caller can try again with room enough.
std::optional<std::vector<int64_t>> run_call(const std::vector<CallRecord>& records, bool compress,
                                             bool quietTooSmall = false, bool* tooSmall = nullptr) {
  const auto n = static_cast<uint32_t>(records.size());
  const rt::Buffer request = rt::buffer_create(record_at(n), rt::buffer_fixed, 1);
  ext::write_compress_request(request, compress ? TAVRIN_COMPRESS_MODE_COMPRESS : TAVRIN_COMPRESS_MODE_DECOMPRESS, n);
  for (uint32_t j = 0; j < n; ++j) {
    const CallRecord& r = records[j];
    ext::write_compress_record(request, j, r.source, static_cast<uint64_t>(r.sourceBytes), rt::buffer_get_address(r.out),
                               static_cast<uint64_t>(r.capacity));
  }

  const double r = call_compress_buffers(request);
  if (r == 1) {
    std::vector<int64_t> written(n);
    for (uint32_t j = 0; j < n; ++j)
      written[j] = static_cast<int64_t>(peek(request, record_at(j) + TAVRIN_COMPRESS_RECORD_OUTPUT, rt::buffer_u64));
    rt::buffer_delete(request);
    return written;
  }

  if (quietTooSmall && r == -1) {
    bool onlyRoom = true;
    for (uint32_t j = 0; j < n; ++j) {
      const auto status =
          static_cast<int32_t>(peek(request, record_at(j) + TAVRIN_COMPRESS_RECORD_STATUS, rt::buffer_s32));
      onlyRoom =
          onlyRoom && (status == TAVRIN_COMPRESS_STATUS_DONE || status == TAVRIN_COMPRESS_STATUS_TOO_SMALL);
    }
    if (onlyRoom) {
      *tooSmall = true;
      rt::buffer_delete(request);
      return std::nullopt;
    }
  }
  std::string text = "CompressBuffers failed. DLL result: " + std::to_string(static_cast<int64_t>(r));
  for (uint32_t j = 0; j < n; ++j) {
    const auto status = static_cast<int64_t>(peek(request, record_at(j) + TAVRIN_COMPRESS_RECORD_STATUS, rt::buffer_s32));
    const auto error = static_cast<int64_t>(peek(request, record_at(j) + TAVRIN_COMPRESS_RECORD_ERROR, rt::buffer_u32));
    text += "\nBuffer " + std::to_string(records[j].position) + ": status " + std::to_string(status) +
            ", Windows error " + std::to_string(error);
  }
  rt::buffer_delete(request);
  loading_wheel_stop();
  rt::show_debug_message(text);
  return std::nullopt;
}

// Runs the call into new outputs, one per record; on success each is cut to
// the bytes written and placed at its record's position of a list of the given
// length, on failure they are freed.
// `fullCapacity` gives, for records whose capacity is a guess, the room that
// always suffices: a call that runs out of room is made once more with it.
std::optional<std::vector<rt::Buffer>> call_into_new_buffers(std::vector<CallRecord>& records, bool compress,
                                                             size_t length,
                                                             const std::vector<int64_t>& fullCapacity = {}) {
  for (CallRecord& r : records) r.out = rt::buffer_create(r.capacity, rt::buffer_fixed, 1);
  bool tooSmall = false;
  auto written = run_call(records, compress, !fullCapacity.empty(), &tooSmall);
  if (!written && tooSmall) {
    for (size_t j = 0; j < records.size(); ++j) {
      if (records[j].capacity == fullCapacity[j]) continue;
      rt::buffer_delete(records[j].out);
      records[j].capacity = fullCapacity[j];
      records[j].out = rt::buffer_create(records[j].capacity, rt::buffer_fixed, 1);
    }
    written = run_call(records, compress);
  }
  if (!written) {
    for (const CallRecord& r : records) rt::buffer_delete(r.out);
    return std::nullopt;
  }
  std::vector<rt::Buffer> result(length, rt::Buffer::none());
  for (size_t j = 0; j < records.size(); ++j) {
    rt::buffer_resize(records[j].out, (*written)[j]);
    rt::buffer_set_used_size(records[j].out, (*written)[j]);
    result[records[j].position] = records[j].out;
  }
  return result;
}

}  // namespace

int64_t frame_raw_bytes(rt::Buffer frame) {
  if (rt::buffer_get_size(frame) < TAVRIN_COMPRESS_FRAME_SIZE) return -1;
  const double raw = peek(frame, TAVRIN_COMPRESS_FRAME_UNCOMPRESSED, rt::buffer_u64);
  return raw <= TAVRIN_COMPRESS_FRAME_MAX_BYTES ? static_cast<int64_t>(raw) : -1;
}

std::optional<std::vector<rt::Buffer>> image_decompress_compress_buffers(const std::vector<rt::Buffer>& buffers,
                                                                       bool compress) {
  std::vector<CallRecord> records;
  for (size_t i = 0; i < buffers.size(); ++i) {
    const rt::Buffer source = buffers[i];
    if (source.is_none()) continue;
    const int64_t sourceBytes = rt::buffer_get_size(source);
    // A frame too short to hold its raw size gets an empty destination, which
    // the library refuses.
    const int64_t capacity = compress ? sourceBytes + TAVRIN_COMPRESS_FRAME_SIZE : std::max<int64_t>(0, frame_raw_bytes(source));
    records.push_back({i, rt::buffer_get_address(source), sourceBytes, rt::Buffer::none(), capacity});
  }
  return call_into_new_buffers(records, compress, buffers.size());
}

std::optional<std::vector<rt::Buffer>> image_compress_layer_pixels(
    const std::array<LayerPixels, 3>& layers, const std::array<int64_t, 3>& likelyBytes) {
  std::vector<CallRecord> records;
  std::vector<int64_t> full;
  bool guessed = false;
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].data == nullptr) continue;
    // Room for the raw frame always suffices, but the library then writes
    // each chunk's stream at the chunk's own place in it, so that every page
    // of the output (every huge page, where the system gives those) is
    // zero-filled; with less room the streams go through its scratch and
    // the frame is written packed, touching only its own bytes. A frame near
    // the likely size gets twice that and a little more; without a likely
    // size, one byte less than the raw frame, which any frame that packs at
    // all fits.
    const int64_t raw = layers[i].bytes + TAVRIN_COMPRESS_FRAME_SIZE;
    const int64_t guess = likelyBytes[i] > 0 ? std::min(raw, 2 * likelyBytes[i] + kGuessSlack) : raw - 1;
    guessed = guessed || guess != raw;
    records.push_back({i, layers[i].data, layers[i].bytes, rt::Buffer::none(), guess});
    full.push_back(raw);
  }
  if (records.empty()) return std::vector<rt::Buffer>(layers.size(), rt::Buffer::none());
  return call_into_new_buffers(records, true, layers.size(), guessed ? full : std::vector<int64_t>{});
}

std::optional<std::vector<rt::Buffer>> image_compress_pieces(const std::vector<LayerPixels>& pieces) {
  std::vector<CallRecord> records;
  for (size_t i = 0; i < pieces.size(); ++i)
    records.push_back({i, pieces[i].data, pieces[i].bytes, rt::Buffer::none(), pieces[i].bytes + TAVRIN_COMPRESS_FRAME_SIZE});
  if (records.empty()) return std::vector<rt::Buffer>{};
  return call_into_new_buffers(records, true, pieces.size());
}

bool image_decompress_into(const std::vector<rt::Buffer>& frames, const std::vector<rt::Buffer>& dests) {
  std::vector<CallRecord> records;
  for (size_t i = 0; i < frames.size(); ++i)
    if (!frames[i].is_none())
      records.push_back({i, rt::buffer_get_address(frames[i]), rt::buffer_get_size(frames[i]), dests[i],
                         rt::buffer_get_size(dests[i])});
  if (records.empty()) return true;
  const auto written = run_call(records, false);
  if (!written) return false;
  for (size_t j = 0; j < records.size(); ++j) {
    if ((*written)[j] != records[j].capacity) return false;
    rt::buffer_set_used_size(records[j].out, records[j].capacity);
  }
  return true;
}

LayerBuffers image_get_current_buffers(ImageTab& tab) {
  if (!tab.mapImageCurrentBuffs) {
    const int k = tab.imageUndoRedoIndex;
    if (k < 0 || k >= static_cast<int>(tab.listImageCompressedUndoRedo.size()))
      return {rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()};
    const ImageUndoEntry& entry = tab.listImageCompressedUndoRedo[static_cast<size_t>(k)];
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
    tab.mapImageCurrentBuffs->entry = entry.id;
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

void image_clear_current_buffers(ImageTab& tab) {
  image_make_pending_frames(tab);
  tab.mapImageCurrentBuffs.reset();
}

void image_leave_current_buffers(ImageTab& tab) {
  if (!image_step_frames_pending(tab)) tab.mapImageCurrentBuffs.reset();
}

namespace {
// A pending step whose layers are the cache's (a pending step holding its own
// raw buffers needs no cache).
bool pending_in_cache(const ImageUndoEntry& e) { return e.framesPending && e.raw[kLayerMain].get().is_none(); }
}  // namespace

bool image_step_frames_pending(const ImageTab& tab) {
  const auto& list = tab.listImageCompressedUndoRedo;
  return std::any_of(list.begin(), list.end(), pending_in_cache);
}

bool image_make_pending_frames(ImageTab& tab) {
  auto& list = tab.listImageCompressedUndoRedo;
  const auto step = std::find_if(list.begin(), list.end(), pending_in_cache);
  if (step == list.end()) return true;
  step->framesPending = false;
  const CurrentBuffers* cache = tab.mapImageCurrentBuffs.get();
  std::optional<std::vector<rt::Buffer>> packed;
  if (cache != nullptr && cache->entry == step->id) {
    std::array<LayerPixels, 3> pixels;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const rt::Buffer b = cache->buffs[i].get();
      if (rt::buffer_exists(b)) pixels[i] = {rt::buffer_get_address(b), rt::buffer_get_size(b)};
    }
    packed = image_compress_layer_pixels(pixels);
  }
  if (packed && !(*packed)[kLayerMain].is_none()) {
    for (size_t i = 0; i < 3; ++i) step->buffs[i] = (*packed)[i];
    return true;
  }
  if (packed)
    for (rt::Buffer b : *packed)
      if (!b.is_none()) rt::buffer_delete(b);
  // Without its frames the step cannot be returned to: the history loses it
  // (the layers stay in the cache, so the tab can still be drawn and saved).
  rt::show_debug_message("Compression failed, undo history empty");
  const int at = static_cast<int>(step - list.begin());
  list.erase(step);
  if (tab.imageUndoRedoIndex > at || tab.imageUndoRedoIndex >= static_cast<int>(list.size())) --tab.imageUndoRedoIndex;
  if (list.empty()) tab.imageUndoRedoIndex = -1;
  return false;
}

}  // namespace tavrin
