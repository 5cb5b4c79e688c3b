/*
 * Turns a parsed settings map into a typed record, or names the first key that fails. Small
 * readers test a value's kind before converting it, and the list, pair and size readers are built
 * from them. Both validators fill a local record and move it to the caller's only after the last
 * check, so a refused file leaves that one unchanged. The order matters for a build project:
 * paddings are held against the chart size, and the symbol and info lists against key lists read
 * just before them.
 */
#include "project/validate.hpp"

#include <cmath>

#include "rt/ds.hpp"
#include "rt/value.hpp"

namespace tavrin {

namespace {

// Each reader gives false when the value is of another kind or out of range.
bool finite_number(const rt::Value& v, double& out) {
  if (!rt::is_number(v)) return false;
  out = rt::as_number(v);
  return std::isfinite(out);
}

// Both bounds are inclusive, and 3.0 passes where 2.5 fails. The number may already be in out when
// this gives false, so callers use it only after true.
bool whole_in(const rt::Value& v, double lo, double hi, double& out) {
  return finite_number(v, out) && out == std::floor(out) && out >= lo && out <= hi;
}

bool colour(const rt::Value& v, double& out) { return whole_in(v, 0, 0xFFFFFF, out); }

bool boolean(const rt::Value& v, bool& out) {
  if (!rt::is_bool(v)) return false;
  out = rt::as_bool(v);
  return true;
}

// The entries of a list value, or false when it is not a list.
bool list(const rt::Value& v, std::vector<rt::Value>& out) {
  if (!rt::is_list(v)) return false;
  rt::DsList l = rt::as_list(v);
  out.clear();
  // Entries are copied out in order; the list itself is only read and stays with the map.
  for (int64_t i = 0, n = rt::ds_list_size(l); i < n; ++i) out.push_back(rt::ds_list_find_value(l, i));
  return true;
}

bool colours(const rt::Value& v, std::vector<double>& out) {
  std::vector<rt::Value> items;
  if (!list(v, items)) return false;
  // Sized first so that each entry can be written by index. A bad entry leaves the rest at 0,
  // which does no harm because the validators then drop the whole record.
  out.assign(items.size(), 0);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!colour(items[i], out[i])) return false;
  return true;
}

// A list of exactly two numbers, each checked by `ok`.
template <class Check>
bool pair(const rt::Value& v, double& a, double& b, Check ok) {
  std::vector<rt::Value> items;
  // The count is tested before either entry is touched, so a shorter list is refused instead of
  // being read past its end.
  return list(v, items) && items.size() == 2 && ok(items[0], a) && ok(items[1], b);
}

bool size_pair(const rt::Value& v, int& w, int& h) {
  double a = 0, b = 0;
  // The upper bound makes the casts to int below exact and keeps the product in chart_size_ok
  // under 2^62, within 64 bits.
  if (!pair(v, a, b, [](const rt::Value& x, double& o) { return whole_in(x, 1, INT32_MAX, o); })) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return chart_size_ok(w, h);
}

// A size pair of the quarter or back layer as written: whole numbers, -1 for
// none. Checked for kind only: the openers derive these sizes.
bool any_size_pair(const rt::Value& v) {
  // The two numbers are read only to be checked and are then dropped.
  double a = 0, b = 0;
  return pair(v, a, b, [](const rt::Value& x, double& o) { return whole_in(x, -1, INT32_MAX, o); });
}

std::string bad(const char* key) { return std::string("bad settings: \"") + key + "\""; }

}  // namespace

// The limit itself is refused: 65536 x 32768 is exactly 2^31 and fails, while 65536 x 32767
// passes. The sides are multiplied in 64 bits, so a caller must bound them first, as size_pair
// does.
bool chart_size_ok(int64_t w, int64_t h) { return w >= 1 && h >= 1 && w * h < kMaxChartStitches; }

std::string validate_image_meta(rt::DsMap m, ImageMeta& out) {
  // A missing key comes back undefined, which fails every kind test, so it is reported like a
  // value of the wrong kind.
  auto get = [&](const char* key) { return rt::ds_map_find_value(m, key); };
  ImageMeta r;
  if (!pair(get("mouse_LR_colors"), r.colourLeft, r.colourRight, colour)) return bad("mouse_LR_colors");
  if (!colours(get("dropper_colors"), r.dropperColors)) return bad("dropper_colors");
  if (!boolean(get("toggle_grid"), r.toggleGrid)) return bad("toggle_grid");
  if (!size_pair(get("main_dim"), r.mainWidth, r.mainHeight)) return bad("main_dim");
  if (!any_size_pair(get("part_dim"))) return bad("part_dim");
  if (!any_size_pair(get("back_dim"))) return bad("back_dim");
  out = std::move(r);
  return "";
}

std::string validate_build_meta(rt::DsMap m, BuildMeta& out) {
  auto get = [&](const char* key) { return rt::ds_map_find_value(m, key); };
  BuildMeta r;
  if (!size_pair(get("main_dim"), r.mainWidth, r.mainHeight)) return bad("main_dim");
  if (!any_size_pair(get("part_dim"))) return bad("part_dim");
  if (!any_size_pair(get("back_dim"))) return bad("back_dim");
  const struct {
    const char* key;
    int* pad;
  } pads[] = {{"buildPadLeft", &r.buildPadLeft},
              {"buildPadTop", &r.buildPadTop},
              {"buildPadRight", &r.buildPadRight},
              {"buildPadBottom", &r.buildPadBottom}};
  // Each padding is bounded alone here; the sums can be judged only once all four are read.
  for (const auto& p : pads) {
    double v = 0;
    if (!whole_in(get(p.key), 0, INT32_MAX, v)) return bad(p.key);
    *p.pad = static_cast<int>(v);
  }
  // The sum is taken in 64 bits because two large paddings would overflow int. At least one
  // unpadded column must remain: with width 10, paddings 4 and 5 pass and leave 1, while 4 and 6
  // are refused. A bad sum is always reported under the right or bottom key.
  if (int64_t{r.buildPadLeft} + r.buildPadRight >= r.mainWidth) return bad("buildPadRight");
  if (int64_t{r.buildPadTop} + r.buildPadBottom >= r.mainHeight) return bad("buildPadBottom");

  if (!colours(get("colorSymbolKey"), r.colorSymbolKey)) return bad("colorSymbolKey");
  std::vector<rt::Value> symbols;
  // Symbols run parallel to colorSymbolKey, one for each colour, so the lengths must match.
  if (!list(get("colorSymbolVal"), symbols) || symbols.size() != r.colorSymbolKey.size()) return bad("colorSymbolVal");
  r.colorSymbolVal.assign(symbols.size(), 0);
  // With 3 colours the values 0, 1 and 2 pass and 3 is refused. Repeated values are accepted, and
  // empty lists skip the loop.
  for (std::size_t i = 0; i < symbols.size(); ++i)
    if (!whole_in(symbols[i], 0, static_cast<double>(symbols.size()) - 1, r.colorSymbolVal[i])) return bad("colorSymbolVal");
  if (!colours(get("colorInfoKey"), r.colorInfoKey)) return bad("colorInfoKey");
  std::vector<rt::Value> info;
  // Two info colours need exactly 6 texts, kept flat in file order.
  if (!list(get("colorInfoVal"), info) || info.size() != 3 * r.colorInfoKey.size()) return bad("colorInfoVal");
  for (const rt::Value& v : info) {
    if (!rt::is_string(v)) return bad("colorInfoVal");
    r.colorInfoVal.push_back(rt::as_string(v));
  }

  const struct {
    const char* key;
    bool* flag;
  } flags[] = {{"searchedStitchesFlash", &r.searchedStitchesFlash},
               {"buildToggleChangeTemplate", &r.buildToggleChangeTemplate},
               {"buildToggleShowSquaresStitches", &r.buildToggleShowSquaresStitches},
               {"buildAllowPadding", &r.buildAllowPadding},
               {"buildTogglePadding", &r.buildTogglePadding}};
  for (const auto& f : flags)
    if (!boolean(get(f.key), *f.flag)) return bad(f.key);
  if (!whole_in(get("buildLastRecTopLeftXArray"), -1, INT32_MAX, r.buildLastRecTopLeftXArray))
    return bad("buildLastRecTopLeftXArray");
  if (!whole_in(get("buildLastRecTopLeftYArray"), -1, INT32_MAX, r.buildLastRecTopLeftYArray))
    return bad("buildLastRecTopLeftYArray");
  const rt::Value background = get("buildBackgroundColor");
  // This is the one key that may be absent, in which case the record's default stays; a value that
  // is present but wrong is still refused.
  if (!rt::is_undefined(background) && !colour(background, r.buildBackgroundColor)) return bad("buildBackgroundColor");
  out = std::move(r);
  return "";
}

}  // namespace tavrin
