// Pruning the Edit Colors palette to the colours the intermediate layers
// carry, and remapping the layers to the palette through ExecuteCentroidsLab.
#include "palette/palette_apply.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

#include "ext/palette.hpp"
#include "image/layer_buffers.hpp"
#include "lib/spinner.hpp"
#include "palette/palette_tab.hpp"
#include "rt/gfx_surface.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

constexpr const char* kSimplifyFailed = "Failed to simplify color palette";
constexpr double kSimplifyFailedTime = 120;

// One bit per 24-bit colour value.
class ColourPresence {
 public:
  void mark(uint32_t colour) { bits_[colour >> 6] |= uint64_t{1} << (colour & 63); }
  void unmark(uint32_t colour) { bits_[colour >> 6] &= ~(uint64_t{1} << (colour & 63)); }
  bool test(uint32_t colour) const { return (bits_[colour >> 6] >> (colour & 63)) & 1; }

 private:
  std::vector<uint64_t> bits_ = std::vector<uint64_t>((1u << 24) / 64);
};

// A palette entry's colour value when it is a whole number from 0 to
// 0xFFFFFF; -1 otherwise (such an entry is never kept).
int64_t entry_colour(const rt::Value& entry) {
  const rt::Value colour = rt::is_map(entry) ? rt::ds_map_find_value(rt::as_map(entry), "color") : rt::Value();
  if (!rt::is_number(colour)) return -1;
  const double v = rt::as_number(colour);
  if (!(v >= 0 && v <= 0xFFFFFF) || std::floor(v) != v) return -1;
  return static_cast<int64_t>(v);
}

// The pixel copy of intermediate layer i: refreshed from its surface when
// `refresh` is set or when it is missing or of another size (then made
// anew); none when the surface is missing.
rt::Buffer pixel_copy(ImageTab& tab, size_t i, bool refresh) {
  const rt::Surface s = tab.surfImageIntermediateStitch[i];
  if (!rt::surface_exists(s)) return rt::Buffer::none();
  const int64_t n = layer_bytes(rt::surface_get_width(s), rt::surface_get_height(s));
  Owned<rt::Buffer>& copy = tab.buffImageIntermediateStitch[i];
  if (!rt::buffer_exists(copy) || rt::buffer_get_size(copy) != n) {
    copy = rt::buffer_create(n, rt::buffer_fixed, 1);
    refresh = true;
  }
  if (refresh) rt::buffer_get_surface(copy, s, 0);
  return copy;
}

// Drops the entries whose colour no pixel with alpha other than 0 of the
// pixel copies carries. The scan stops once every entry's colour is found.
void prune(ImageTab& tab, bool refresh) {
  static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
  const rt::DsList list = palette_list(tab);
  const int64_t entries = rt::ds_list_size(list);
  // The colours still looked for; a found one is unmarked.
  ColourPresence sought;
  int64_t left = 0;
  for (int64_t k = 0; k < entries; ++k) {
    const int64_t v = entry_colour(rt::ds_list_find_value(list, k));
    if (v < 0 || sought.test(static_cast<uint32_t>(v))) continue;
    sought.mark(static_cast<uint32_t>(v));
    ++left;
  }
  for (size_t i = 0; i < 3; ++i) {
    const rt::Buffer copy = pixel_copy(tab, i, refresh);
    if (copy.is_none() || left == 0) continue;
    const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(copy));
    const int64_t n = rt::buffer_get_size(copy) / 4;
    for (int64_t j = 0; j < n && left > 0; ++j) {
      uint32_t px;
      std::memcpy(&px, p + 4 * j, sizeof px);
      if ((px >> 24) == 0) continue;
      const uint32_t rgb = px & 0xFFFFFFu;
      if (!sought.test(rgb)) continue;
      sought.unmark(rgb);
      --left;
    }
  }
  for (int64_t k = entries - 1; k >= 0; --k) {
    const int64_t v = entry_colour(rt::ds_list_find_value(list, k));
    if (v < 0 || sought.test(static_cast<uint32_t>(v))) palette_list_delete(list, k);
  }
}

void simplify_failed(UiState& ui) {
  display_toast_message(ui, kSimplifyFailed, kSimplifyFailedTime);
  loading_wheel_stop();
}

}  // namespace

void image_prune_duplicate_centroids(ImageTab& tab) { prune(tab, true); }

void image_prune_centroids_to_pixel_copies(ImageTab& tab) { prune(tab, false); }

void image_execute_centroids(ImageTab& tab, UiState& ui, const std::string& folder) {
  const rt::DsList list = palette_list(tab);
  const int64_t n = rt::ds_list_size(list);
  if (n <= 0) return;

  Owned<rt::Buffer> colours = rt::buffer_create(8 * n, rt::buffer_fixed, 1);
  for (int64_t k = 0; k < n; ++k) {
    const rt::Value entry = rt::ds_list_find_value(list, k);
    const rt::Value colour = rt::is_map(entry) ? rt::ds_map_find_value(rt::as_map(entry), "color") : rt::Value();
    rt::buffer_write(colours, rt::buffer_f64, rt::is_number(colour) ? rt::as_number(colour) : 0.0);
  }
  // Written to a temporary name and renamed into place.
  if (!rt::buffer_save(colours, folder + TAVRIN_PALETTE_CENTROID_COLOURS_FILE)) {
    simplify_failed(ui);
    return;
  }

  for (size_t i = 0; i < 3; ++i) {
    const rt::Buffer source = tab.buffImageIntermediateStitch[i];
    const int64_t size = rt::buffer_exists(source) ? rt::buffer_get_size(source) : 0;
    if (size <= 0) continue;
    const rt::Surface s = tab.surfImageIntermediateStitch[i];
    const int w = rt::surface_exists(s) ? rt::surface_get_width(s) : 0;
    const int h = rt::surface_exists(s) ? rt::surface_get_height(s) : 0;
    Owned<rt::Buffer> copy = rt::buffer_create(size, rt::buffer_fixed, 1);
    rt::buffer_copy(source, 0, size, copy, 0);
    double result = -1;
    // The library reads width x height pixels: a copy of another size is not sent.
    if (size == layer_bytes(w, h) && ext_execute_centroids_lab.bound()) {
      Owned<rt::Buffer> block = rt::buffer_create(TAVRIN_PALETTE_EXECUTE_SIZE, rt::buffer_fixed, 1);
      ext::write_execute_centroids_lab(block, w, h, static_cast<int32_t>(n));
      result = ext_execute_centroids_lab(rt::buffer_get_address(block), folder.c_str(), rt::buffer_get_address(copy));
    }
    if (result != 1) {
      simplify_failed(ui);
      return;
    }
    rt::buffer_set_surface(copy, s, 0);
  }
}

}  // namespace tavrin
