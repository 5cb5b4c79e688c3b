// Drawing state, blending and shaders.
#include "gfx_internal.hpp"
#include "rt/error.hpp"

namespace rt::gfx::detail {
namespace {

// Factor for channel i (3 = alpha) of source s over destination d, 0-255.
uint32_t factor(int f, uint32_t s, uint32_t d, int i) {
  // The blend setters let in only factors that valid_factor accepts, so a pair they set does not
  // reach the default case.
  switch (f) {
    case bm_zero:
      return 0;
    case bm_one:
      return 255;
    case bm_src_colour:
      return ch(s, i);
    case bm_inv_src_colour:
      return 255 - ch(s, i);
    case bm_src_alpha:
      return ch(s, 3);
    case bm_inv_src_alpha:
      return 255 - ch(s, 3);
    case bm_dest_alpha:
      return ch(d, 3);
    case bm_inv_dest_alpha:
      return 255 - ch(d, 3);
    case bm_dest_colour:
      return ch(d, i);
    case bm_inv_dest_colour:
      return 255 - ch(d, i);
    case bm_src_alpha_sat:
      // Colour channels take the smaller of the source's alpha and the room left in the target's
      // alpha, while the alpha channel takes the full 255.
      return i == 3 ? 255 : std::min(ch(s, 3), 255 - ch(d, 3));
    default:
      return 0;
  }
}

// A plain range test: it holds only while the bm_ factors are consecutive integers with bm_zero
// first and bm_src_alpha_sat last.
bool valid_factor(int f) { return f >= bm_zero && f <= bm_src_alpha_sat; }

}  // namespace

uint32_t blend_pixel(uint32_t d, uint32_t s, const BlendState& bs) {
  // The common factor pairs in closed form, equal to the general sum below:
  // with a factor of 255 or 0 on one side the sum is that side's byte plus
  // the other side's product rounded.
  uint32_t out = 0;
  if (bs.src == bm_src_alpha && bs.dst == bm_inv_src_alpha) {
    out = blend_normal(d, s);
  } else if (bs.src == bm_one && bs.dst == bm_zero) {
    out = s;  // the source replaces the target
  } else if (bs.src == bm_src_alpha && bs.dst == bm_one) {
    const uint32_t sa = ch(s, 3);
    // The cap is applied per byte before shifting, since a sum above 255 would carry into the next
    // channel. With d = 200, s = 100 and sa = 128 the byte is 200 + 50 = 250; with s = 255 it is
    // 328, capped to 255.
    for (int i = 0; i < 4; ++i) out |= std::min(ch(d, i) + mul255(ch(s, i), sa), 255u) << (8 * i);
  } else if (bs.src == bm_zero && bs.dst == bm_inv_src_colour) {
    for (int i = 0; i < 4; ++i) out |= mul255(ch(d, i), 255 - ch(s, i)) << (8 * i);
  } else {
    for (int i = 0; i < 4; ++i) {
      // Adding 127 rounds to nearest: s = 100 at factor 128 over d = 200 at factor 127 is 38200,
      // which gives 150, where plain division would give 149. Two full terms can reach 510, hence
      // the cap on the next line.
      uint32_t v = (ch(s, i) * factor(bs.src, s, d, i) + ch(d, i) * factor(bs.dst, s, d, i) + 127) / 255;
      out |= std::min(v, 255u) << (8 * i);
    }
  }
  // Channels masked off keep the target's bits, whatever the blend worked out for them.
  return (out & bs.write_mask) | (d & ~bs.write_mask);
}

// Runs the selected shader's effect on one colour. Without a selected shader, or with an empty
// effect, the colour comes back unchanged.
uint32_t shade(uint32_t s) {
  auto& st = state();
  if (st.shader.id < 0 || static_cast<size_t>(st.shader.id) >= st.shaders.size()) return s;
  const ShaderEffect& fx = st.shaders[static_cast<size_t>(st.shader.id)].effect;
  if (!fx) return s;
  ShaderPixel p{ch(s, 0) / 255.0f, ch(s, 1) / 255.0f, ch(s, 2) / 255.0f, ch(s, 3) / 255.0f};
  p = fx(p);
  // Clamping before scaling makes an effect's out-of-range result saturate instead of spilling
  // into another byte; 0.5 becomes 127.5 and rounds to 128.
  auto q = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return pack(q(p.r), q(p.g), q(p.b), q(p.a));
}

Painter::Painter() {
  auto& st = state();
  // The blend state is copied, so later changes to it do not reach a Painter that already exists.
  bs = st.blend;
  fast = bs.plain_normal();
  // Only the sign of the id is tested here; shade() itself copes with an id past the end and with
  // an empty effect.
  shaded = st.shader.id >= 0;
}

// Finds the half-open pixel range lo..hi along one axis whose centres map into the source range.
// With scale 2, t 10.5 and the range 0 to 3 the edges are 10.5 and 16.5, so lo = 10 and hi = 16:
// centre 10.5 is in, centre 16.5 is out.
void axis_range(double scale, double t, double from, double to, int& lo, int& hi) {
  // Pixel p is in when from <= (p + 0.5 - t) / scale < to.
  double a = scale * from + t, b = scale * to + t;
  // A mirrored axis turns the edges round; without the swap lo would lie above hi and the range
  // would look empty.
  if (scale < 0) std::swap(a, b);
  double l = std::ceil(a - 0.5), h = std::ceil(b - 0.5);
  lo = to_int(l);
  hi = to_int(h);
}

}  // namespace rt::gfx::detail

namespace rt {

using namespace gfx::detail;

void draw_set_colour(Colour c) { state().colour = c; }
Colour draw_get_colour() { return state().colour; }
// NaN is handled apart because std::clamp would pass it through, its comparisons all being false.
void draw_set_alpha(double alpha) { state().alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0); }
double draw_get_alpha() { return state().alpha; }

void gpu_set_blendmode(int mode) {
  // The row number is the mode number, so the order of the rows matters and the check below must
  // match their count. Mode 2 has no closed form in blend_pixel and takes the general sum.
  static constexpr int kFactors[4][2] = {{bm_src_alpha, bm_inv_src_alpha},
                                         {bm_src_alpha, bm_one},
                                         {bm_src_alpha, bm_inv_src_colour},
                                         {bm_zero, bm_inv_src_colour}};
  if (mode < 0 || mode > 3) rt::raise("gpu_set_blendmode: unknown blend mode " + std::to_string(mode));
  auto& b = state().blend;
  b.mode = mode;
  b.src = kFactors[mode][0];
  b.dst = kFactors[mode][1];
}

void gpu_set_blendmode_ext(int src, int dest) {
  if (!valid_factor(src) || !valid_factor(dest)) rt::raise("gpu_set_blendmode_ext: unknown blend factor");
  auto& b = state().blend;
  // -1 marks a custom pair; gpu_get_blendmode reports it even if the factors equal those of a
  // numbered mode.
  b.mode = -1;
  b.src = src;
  b.dst = dest;
}

int gpu_get_blendmode() { return state().blend.mode; }
void draw_set_blend_mode(int mode) { gpu_set_blendmode(mode); }

void gpu_set_colorwriteenable(bool red, bool green, bool blue, bool alpha) {
  state().blend.write_mask =
      (red ? 0xFFu : 0u) | (green ? 0xFF00u : 0u) | (blue ? 0xFF0000u : 0u) | (alpha ? 0xFF000000u : 0u);
}

void gpu_set_texfilter(bool linear) { state().texfilter = linear; }
bool gpu_get_texfilter() { return state().texfilter; }

// A name already registered keeps its id and only its effect is replaced, so handles given out
// earlier go on working and use the new effect.
Shader shader_register(const std::string& name, ShaderEffect effect) {
  auto& st = state();
  for (size_t i = 0; i < st.shaders.size(); ++i) {
    if (st.shaders[i].name == name) {
      touch_resources();  // calls already made drew with the old effect
      st.shaders[i].effect = std::move(effect);
      return Shader(static_cast<int32_t>(i));
    }
  }
  st.shaders.push_back({name, std::move(effect)});
  return Shader(static_cast<int32_t>(st.shaders.size() - 1));
}

Shader shader_find(const std::string& name) {
  auto& st = state();
  for (size_t i = 0; i < st.shaders.size(); ++i)
    if (st.shaders[i].name == name) return Shader(static_cast<int32_t>(i));
  return Shader();
}

void shader_set(Shader shader) {
  auto& st = state();
  // An id that is not registered deselects the shader instead of raising an error.
  st.shader = (shader.id >= 0 && static_cast<size_t>(shader.id) < st.shaders.size()) ? shader : Shader();
}
void shader_reset() { state().shader = Shader(); }
Shader shader_current() { return state().shader; }

}  // namespace rt

namespace rt::gfx {

void recorder_set_enabled(bool on) { detail::state().recording = on; }
bool recorder_enabled() { return detail::state().recording; }
// This is the live list, not a copy: recorder_clear empties it under a caller still holding the
// reference.
const std::vector<DrawCall>& recorder_calls() { return detail::state().calls; }
void recorder_clear() { detail::state().calls.clear(); }

}  // namespace rt::gfx
