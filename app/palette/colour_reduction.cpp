// Colour reduction: the intermediate layers go to GenerateCentroids as pixel
// copies, come back recoloured, and its records become the palette list.
#include "palette/colour_reduction.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ext/palette.hpp"
#include "image/layer_buffers.hpp"
#include "palette/palette_tab.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// The CIEDE2000 difference up to which a colour may take a stash thread.
constexpr double kSubstituteTolerance = 10.0;
// More colours than any slider offers; a larger count is refused here.
constexpr double kMaxCentroidCount = 1 << 16;

struct CentroidRecord {
  double xx = 0, yy = 0, color = 0;
  std::string label;
  double surface_index = 0, status = 0;
};

double peek_f64(const uint8_t* at) {
  double v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The stash's thread numbers in the stash's own order, each followed by a
// NUL byte; a number that is not text or holds a NUL cannot be sent.
std::vector<char> stash_names(rt::DsMap stash, int32_t& count) {
  std::vector<char> bytes;
  count = 0;
  if (stash.is_none() || !rt::ds_exists(stash)) return bytes;
  rt::ds_map_for_each(stash, [&](const rt::Value& key, const rt::Value&) {
    if (!rt::is_string(key)) return;
    const std::string& name = rt::as_string(key);
    if (name.find('\0') != std::string::npos) return;
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back('\0');
    ++count;
  });
  return bytes;
}

// The result N of the export is a record count only when it is a whole
// number from 0 to count.
bool valid_result(double n, int32_t count) { return n >= 0 && n <= count && std::floor(n) == n; }

std::vector<CentroidRecord> read_records(rt::Buffer out, int64_t n, int64_t recordSize, bool withStatus) {
  std::vector<CentroidRecord> records;
  const auto* base = static_cast<const uint8_t*>(rt::buffer_get_address(out));
  for (int64_t k = 0; k < n; ++k) {
    const uint8_t* r = base + k * recordSize;
    CentroidRecord rec;
    rec.xx = peek_f64(r + TAVRIN_PALETTE_RECORD_XX);
    rec.yy = peek_f64(r + TAVRIN_PALETTE_RECORD_YY);
    rec.color = peek_f64(r + TAVRIN_PALETTE_RECORD_COLOR);
    const auto* label = reinterpret_cast<const char*>(r + TAVRIN_PALETTE_RECORD_LABEL);
    rec.label.assign(label, strnlen(label, TAVRIN_PALETTE_RECORD_LABEL_SIZE));
    rec.surface_index = peek_f64(r + TAVRIN_PALETTE_RECORD_SURFACE);
    rec.status = withStatus ? peek_f64(r + TAVRIN_PALETTE_RECORD_STATUS) : 0;
    records.push_back(std::move(rec));
  }
  return records;
}

}  // namespace

const char* centroid_status_text(double status) {
  static constexpr const char* kTexts[] = {"", "in stash", "not in stash", "sub from stash"};
  const double s = std::isnan(status) ? 0 : std::trunc(std::clamp(status, 0.0, 3.0));
  return kTexts[static_cast<int>(s)];
}

namespace {

// Reduces the given pixels, each w x h of intermediate layer i (0 x 0 and
// none for a missing surface), in place, and rebuilds the palette list from
// the records. True when the library's result was read; the pixels may then
// have been recoloured.
bool reduce(ImageTab& tab, const ColourPickerState& picker, double count, bool useDmc, bool allowSubstitutes,
            const std::array<rt::Buffer, 3>& pixels, const std::array<std::array<int, 2>, 3>& sizes) {
  const rt::DsList list = palette_list(tab);
  palette_list_clear(list);

  const int64_t recordSize = useDmc ? TAVRIN_PALETTE_RECORD_LONG_SIZE : TAVRIN_PALETTE_RECORD_SHORT_SIZE;
  const int32_t wanted = std::isfinite(count) && count >= 1 && count <= kMaxCentroidCount
                             ? static_cast<int32_t>(count)
                             : 0;
  // Every buffer has an owner here, so an error raised on the way frees them.
  Owned<rt::Buffer> block = rt::buffer_create(
      useDmc ? TAVRIN_PALETTE_GENERATE_LONG_SIZE : TAVRIN_PALETTE_GENERATE_SHORT_SIZE, rt::buffer_fixed, 1);
  Owned<rt::Buffer> out = rt::buffer_create(std::max<int64_t>(wanted, 0) * recordSize, rt::buffer_fixed, 1);

  ext::GenerateCentroidsArgs args;
  args.centroidCount = wanted;
  args.useDmc = useDmc;
  args.allowSubstitutes = useDmc && allowSubstitutes;
  args.recolorSources = true;
  for (size_t i = 0; i < 3; ++i) {
    args.layers[i].width = sizes[i][0];
    args.layers[i].height = sizes[i][1];
    if (!pixels[i].is_none()) args.layers[i].pixels = rt::buffer_get_address(pixels[i]);
  }
  args.records = rt::buffer_get_address(out);
  std::vector<char> stash;
  if (useDmc) {
    stash = stash_names(picker.mapMyStash, args.stashCount);
    args.stashBytes = static_cast<int32_t>(stash.size());
    args.stashNames = args.stashCount > 0 ? stash.data() : nullptr;
    args.substituteTolerance = kSubstituteTolerance;
  }
  ext::write_generate_centroids(block, args);

  const double n = ext_generate_centroids.bound() ? ext_generate_centroids(rt::buffer_get_address(block)) : -1;
  if (!(wanted > 0 && valid_result(n, wanted))) {
    rt::show_debug_message("Failed to generate centroids.");
    return false;
  }
  for (const CentroidRecord& rec : read_records(out, static_cast<int64_t>(n), recordSize, useDmc)) {
    rt::DsMap entry = rt::ds_map_create();
    rt::ds_map_set(entry, "subText", centroid_status_text(rec.status));
    rt::ds_map_set(entry, "color", rec.color);
    rt::ds_map_set(entry, "name", rec.label);
    rt::ds_list_add_map(list, entry);
  }
  return true;
}

// The size of intermediate surface i; a missing one reads as 0 x 0.
std::array<int, 2> intermediate_size(const ImageTab& tab, size_t i) {
  const rt::Surface s = tab.surfImageIntermediateStitch[i];
  if (!rt::surface_exists(s)) return {0, 0};
  return {rt::surface_get_width(s), rt::surface_get_height(s)};
}

// The pixels that go to the library, one buffer per intermediate layer with
// a surface: its pixel copy when that is of the surface's size, else a buffer
// made for it (the new pixel copy with copiesCurrent, else held in `made`).
// Read from the surface unless copiesCurrent and the copy fits.
struct LayerInputs {
  std::array<rt::Buffer, 3> pixels{rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()};
  std::array<std::array<int, 2>, 3> sizes{};
  std::array<Owned<rt::Buffer>, 3> made;
};
void gather_inputs(ImageTab& tab, bool copiesCurrent, LayerInputs& in) {
  for (size_t i = 0; i < 3; ++i) {
    in.sizes[i] = intermediate_size(tab, i);
    const auto [w, h] = in.sizes[i];
    if (w < 1 || h < 1) continue;
    Owned<rt::Buffer>& copy = tab.buffImageIntermediateStitch[i];
    const bool fits = rt::buffer_exists(copy) && rt::buffer_get_size(copy) == layer_bytes(w, h);
    if (fits) {
      in.pixels[i] = copy;
    } else if (copiesCurrent) {
      copy = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
      in.pixels[i] = copy;
    } else {
      in.made[i] = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
      in.pixels[i] = in.made[i];
    }
    if (!copiesCurrent || !fits) buffer_get_surface_changes(in.pixels[i], tab.surfImageIntermediateStitch[i]);
  }
}

}  // namespace

void image_generate_centroids(ImageTab& tab, const ColourPickerState& picker, double count, bool useDmc,
                              bool allowSubstitutes) {
  // The layers travel in their pixel copies when those are of the surface's
  // size (a 500 x 500 chart's three layers are 69 MB: no fresh memory), else
  // in buffers made here.
  LayerInputs in;
  gather_inputs(tab, false, in);
  const bool reduced = reduce(tab, picker, count, useDmc, allowSubstitutes, in.pixels, in.sizes);
  for (size_t i = 0; i < 3; ++i) {
    if (in.pixels[i].is_none()) continue;
    if (reduced)
      buffer_set_surface_changes(in.pixels[i], tab.surfImageIntermediateStitch[i]);
    else if (in.made[i].is_none())  // the surfaces keep their pixels, and so do the pixel copies
      buffer_get_surface_changes(in.pixels[i], tab.surfImageIntermediateStitch[i]);
  }
}

bool image_generate_centroids_in_pixel_copies(ImageTab& tab, const ColourPickerState& picker, double count,
                                              bool useDmc, bool allowSubstitutes) {
  LayerInputs in;
  gather_inputs(tab, true, in);
  if (!reduce(tab, picker, count, useDmc, allowSubstitutes, in.pixels, in.sizes)) return false;
  for (size_t i = 0; i < 3; ++i)
    if (!in.pixels[i].is_none()) buffer_set_surface_changes(in.pixels[i], tab.surfImageIntermediateStitch[i]);
  return true;
}

}  // namespace tavrin
