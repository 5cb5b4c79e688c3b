// Sprites, the game-data manifest, and drawing sprites and surfaces.
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "gfx_internal.hpp"
#include "imaging/imaging.hpp"
#include "rt/buffer.hpp"
#include "rt/debug.hpp"
#include "rt/error.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/picture_info.hpp"
#include "rt/gfx_text.hpp"

namespace rt::gfx::detail {
namespace {

// One picture sheet cut into equal frames. Frame i sits at column i % per_row and row i / per_row.
// Drawing relies on frames, per_row, w and h being at least 1, so whatever fills a record must
// settle these before handing it to add().
struct SpriteRec {
  std::vector<uint32_t> px;  // frames laid out left to right, then in rows
  // Size of the whole pixel sheet, which is also the row stride of px. The w and h below are the
  // size of one frame.
  int sheet_w = 0, sheet_h = 0;
  int w = 0, h = 0, frames = 0, per_row = 1;
  int xorig = 0, yorig = 0;
  bool alive = false;
};

// A Sprite id is an index into recs. Slots are not erased or reused on deletion, so an id keeps
// its meaning until reset_sprites() empties the table.
struct Sprites {
  std::vector<SpriteRec> recs;
  NameMap<Sprite> names;
};
Sprites& sprites() {
  static Sprites s;
  return s;
}

// Turns a handle into its record, or null when the id is out of range or the sprite was deleted.
// The pointer goes stale once add() grows recs, so look it up afresh instead of keeping it.
SpriteRec* sprite_rec(Sprite s) {
  auto& r = sprites().recs;
  if (s.id < 0 || static_cast<size_t>(s.id) >= r.size()) return nullptr;
  return r[static_cast<size_t>(s.id)].alive ? &r[static_cast<size_t>(s.id)] : nullptr;
}

// Takes over the pixels and returns the index of the new last slot as the handle. This is where
// alive is set, so a record that failed to load never becomes visible.
Sprite add(SpriteRec rec) {
  note_change();
  rec.alive = true;
  sprites().recs.push_back(std::move(rec));
  return Sprite(static_cast<int32_t>(sprites().recs.size() - 1));
}

// The picture file opened for reading, checked against the surface limits
// before anything is decoded; null when it cannot be.
std::unique_ptr<tavrin::platform::imaging::ShownPicture> open_picture(const std::string& path) {
  namespace imaging = tavrin::platform::imaging;
  auto picture = imaging::ShownPicture::open(path);
  // The sizes are compared while still unsigned, so a huge width is refused here. The int casts in
  // load_image() and picture_load() depend on that.
  if (picture == nullptr || picture->width() > static_cast<uint32_t>(kSurfaceMaxSide) ||
      picture->height() > static_cast<uint32_t>(kSurfaceMaxSide))
    return nullptr;
  // Only a notice: the picture is still returned and loads with approximate colours.
  if (picture->colour_path() == imaging::ColourPath::ApproximateCmyk)
    show_debug_message("No CMYK colour profile found (Debian package libgs-common); " + path +
                       " is converted to RGB without one");
  return picture;
}

// Loads a PNG or JPEG file as sprite pixels, as an image viewer shows it
// (sRGB, upright, straight alpha); false when it cannot be read.
bool load_image(const std::string& path, SpriteRec& rec) {
  auto picture = open_picture(path);
  if (picture == nullptr) return false;
  const int w = static_cast<int>(picture->width()), h = static_cast<int>(picture->height());
  // One uint32_t for each pixel gives read() the four bytes per pixel it fills in.
  rec.px.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (!picture->read(reinterpret_cast<uint8_t*>(rec.px.data()))) {
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<uint32_t>().swap(rec.px);
    return false;
  }
  rec.sheet_w = w;
  rec.sheet_h = h;
  return true;
}

// Makes one colour transparent throughout the sheet. The key is the bottom-left pixel of the whole
// sheet, not of each frame, so every frame loses the same colour. Only the low 24 bits are
// compared, so pixels that differ just in the top byte match too, and matches become 0 in all four
// bytes.
void remove_background(SpriteRec& rec) {
  if (rec.px.empty()) return;
  uint32_t key = rec.px[static_cast<size_t>(rec.sheet_h - 1) * static_cast<size_t>(rec.sheet_w)] & 0xFFFFFFu;
  for (auto& p : rec.px)
    if ((p & 0xFFFFFFu) == key) p = 0;
}

// Wraps any frame number into 0 to frames - 1, with NaN and infinities counting as 0. Flooring
// comes before the remainder so that negative fractions step backwards: with 4 frames, 5.7 gives 1
// and -0.5 becomes -1, then 3.
int frame_index(const SpriteRec& r, double frame) {
  double f = std::floor(std::isfinite(frame) ? frame : 0.0);
  double m = std::fmod(f, static_cast<double>(r.frames));
  if (m < 0) m += r.frames;
  return static_cast<int>(m);
}

// Draws the part (left, top, w, h) of a frame, clipped to the frame.
void sprite_part(Sprite s, double frame, double left, double top, double w, double h,
                 const Affine& at_part_origin, Colour colour, double alpha) {
  SpriteRec* r = sprite_rec(s);
  if (!r) return;
  int f = frame_index(*r, frame);
  // Top-left corner of the frame in the sheet. With 3 frames in a row, frame 4 is at column 1, row
  // 1.
  int fx = (f % r->per_row) * r->w, fy = (f / r->per_row) * r->h;
  // Both edges are floored separately, so the pixel width is floor(left + w) - floor(left), not
  // floor(w). Clipping to the frame keeps a neighbouring frame from showing.
  Clip part = Clip{to_int(std::floor(left)), to_int(std::floor(top)), to_int(std::floor(left + w)),
                   to_int(std::floor(top + h))}
                  .intersect({0, 0, r->w, r->h});
  if (part.empty()) return;
  // Shift so that the clipped part keeps its place.
  Affine shift{1,
               0,
               0,
               1,
               static_cast<double>(part.x0 - to_int(std::floor(left))),
               static_cast<double>(part.y0 - to_int(std::floor(top)))};
  // The shift is applied before the caller's transform, so it counts in unscaled source pixels and
  // gets scaled and rotated with the rest. For left = -3 and w = 10 the clipped part is 0 to 7 and
  // is moved right by 3.
  draw_texture({r->px.data(), r->sheet_w, r->sheet_h}, fx + part.x0, fy + part.y0, part.x1 - part.x0,
               part.y1 - part.y0, shift.then(at_part_origin), colour, alpha);
}

// Holds the texture and, when needed, the pixels it points at. Moving it is fine because a moved
// vector keeps its storage, but a copied one would have tex pointing into the source object's
// copy.
struct SurfaceSource {
  std::vector<uint32_t> copy;  // used when the surface is also the target
  Texture tex;
};
SurfaceSource surface_source(Surface s, const char* fn) {
  SurfaceRec* r = surface_rec(s);
  if (!r) rt::raise(std::string(fn) + ": surface " + std::to_string(s.id) + " does not exist");
  SurfaceSource src;
  // A surface drawn onto itself is read from a snapshot, otherwise pixels already written by this
  // draw would be read back as source. The snapshot goes without the inked pieces and version that
  // describe the live surface.
  if (current_target().surface == s) {
    src.copy.assign(r->px.begin(), r->px.end());
    src.tex = {src.copy.data(), r->w, r->h};
  } else {
    src.tex = {r->px.data(), r->w, r->h, inked_pieces_of(*r), r->version};
  }
  return src;
}

// The surface counterpart of sprite_part(), with the surface's own size as the clip. Callers
// wanting the whole surface may therefore pass any size at least as large.
void surface_part(Surface s, const char* fn, double left, double top, double w, double h, const Affine& at,
                  Colour colour, double alpha) {
  SurfaceSource src = surface_source(s, fn);
  Clip part = Clip{to_int(std::floor(left)), to_int(std::floor(top)), to_int(std::floor(left + w)),
                   to_int(std::floor(top + h))}
                  .intersect({0, 0, src.tex.w, src.tex.h});
  if (part.empty()) return;
  Affine shift{1,
               0,
               0,
               1,
               static_cast<double>(part.x0 - to_int(std::floor(left))),
               static_cast<double>(part.y0 - to_int(std::floor(top)))};
  draw_texture(src.tex, part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0, shift.then(at), colour,
               alpha);
}

// Drawing a surface that does not exist is an error at the call.
void require_surface(Surface s, const char* fn) {
  if (!surface_rec(s)) rt::raise(std::string(fn) + ": surface " + std::to_string(s.id) + " does not exist");
}

// Draw call arguments are listed as doubles, so handles are passed by their numeric id.
double sid(Sprite s) { return s.id; }
double sid(Surface s) { return s.id; }

}  // namespace

// Drops every sprite and name. Ids start again from 0, so a handle kept from before can refer to a
// different sprite afterwards.
void reset_sprites() { sprites() = Sprites(); }

}  // namespace rt::gfx::detail

namespace rt {

using namespace gfx::detail;

// Loads a strip of frames side by side in a single row. Returns a default handle when frames is
// below 1, the file cannot be loaded, or there are more frames than pixel columns. The smooth
// argument has no effect.
Sprite sprite_add(const std::string& path, int frames, bool remove_back, bool /*smooth*/, int xorig,
                  int yorig) {
  SpriteRec rec;
  if (frames < 1 || !load_image(path, rec)) return Sprite();
  if (rec.sheet_w / frames < 1) return Sprite();
  rec.frames = frames;
  // The division rounds down: 3 frames in a 100 pixel wide picture are 33 wide each, and the last
  // column is not used.
  rec.w = rec.sheet_w / frames;
  rec.h = rec.sheet_h;
  rec.per_row = frames;
  rec.xorig = xorig;
  rec.yorig = yorig;
  if (remove_back) remove_background(rec);
  return add(std::move(rec));
}

// Decodes a picture into a new buffer of four bytes per pixel, which the caller then owns. On
// every failure w and h stay 0 and a default handle comes back.
Buffer picture_load(const std::string& path, int& w, int& h) {
  w = h = 0;
  auto picture = open_picture(path);
  if (picture == nullptr || picture->width() < 1 || picture->height() < 1) return Buffer();
  const int pw = static_cast<int>(picture->width()), ph = static_cast<int>(picture->height());
  // Widened before multiplying so that the byte count is not computed in int.
  const int64_t bytes = int64_t{pw} * ph * 4;
  Buffer b;
  try {
    b = buffer_create(bytes, buffer_fixed, 1);
  } catch (const Error&) {
    return Buffer();  // no memory for it
  }
  if (!picture->read(static_cast<uint8_t*>(buffer_get_address(b)))) {
    // Nobody else has the handle yet, so a failed read must delete the buffer here.
    buffer_delete(b);
    return Buffer();
  }
  // The pixels went in through the raw address, bypassing the buffer functions, so the written
  // range has to be reported by hand.
  buffer_mark_written(b, 0, bytes);
  w = pw, h = ph;
  return b;
}

// Does not go through open_picture(), so pictures beyond the surface limit can still be measured,
// up to INT_MAX a side. On failure w and h are left as they were, unlike in picture_load().
bool image_file_size(const std::string& path, int& w, int& h) {
  // Opening reads the header only; the size is the upright one.
  const auto picture = tavrin::platform::imaging::ShownPicture::open(path);
  if (picture == nullptr || picture->width() < 1 || picture->height() < 1 || picture->width() > INT_MAX ||
      picture->height() > INT_MAX)
    return false;
  w = static_cast<int>(picture->width());
  h = static_cast<int>(picture->height());
  return true;
}

// Frees the pixels but keeps the slot, so other ids do not shift. Deleting a missing or already
// deleted sprite does nothing.
void sprite_delete(Sprite s) {
  if (SpriteRec* r = sprite_rec(s)) {
    touch_resources();
    r->alive = false;
    std::vector<uint32_t>().swap(r->px);
  }
}

bool sprite_exists(Sprite s) { return sprite_rec(s) != nullptr; }

// The getters return -1 for a missing sprite. An origin may itself be -1, so sprite_exists() is
// the clear test.
#define TAVRIN_SPRITE_GET(fn, field) \
  int fn(Sprite s) {                 \
    SpriteRec* r = sprite_rec(s);    \
    return r ? r->field : -1;        \
  }
TAVRIN_SPRITE_GET(sprite_get_width, w)
TAVRIN_SPRITE_GET(sprite_get_height, h)
TAVRIN_SPRITE_GET(sprite_get_number, frames)
TAVRIN_SPRITE_GET(sprite_get_xoffset, xorig)
TAVRIN_SPRITE_GET(sprite_get_yoffset, yorig)
#undef TAVRIN_SPRITE_GET

Sprite sprite_create_from_surface(Surface s, int x, int y, int w, int h, bool remove_back, bool /*smooth*/,
                                  int xorig, int yorig) {
  touch_read(s);
  SurfaceRec* r = surface_rec(s);
  // A region that sticks out of the surface is refused, not clipped. The sums are done in 64 bits
  // so that a large x or w cannot wrap past the check.
  if (!r || w < 1 || h < 1 || x < 0 || y < 0 || int64_t{x} + w > r->w || int64_t{y} + h > r->h)
    return Sprite();
  SpriteRec rec;
  rec.px.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // Copied row by row because the surface's stride is its own width, not w. On a surface 100 wide,
  // row 0 of a region at x = 2, y = 3 starts at pixel 302.
  for (int row = 0; row < h; ++row)
    std::memcpy(&rec.px[static_cast<size_t>(row) * static_cast<size_t>(w)],
                &r->px[static_cast<size_t>(y + row) * static_cast<size_t>(r->w) + static_cast<size_t>(x)],
                static_cast<size_t>(w) * 4);
  rec.sheet_w = rec.w = w;
  rec.sheet_h = rec.h = h;
  rec.frames = 1;
  rec.xorig = xorig;
  rec.yorig = yorig;
  if (remove_back) remove_background(rec);
  return add(std::move(rec));
}

// Looks up a name from the manifest. Names are not removed by sprite_delete(), so a handle found
// here may belong to a deleted sprite.
Sprite sprite_find(std::string_view name) {
  auto& n = sprites().names;
  auto it = n.find(name);
  return it == n.end() ? Sprite() : it->second;
}

void draw_sprite(Sprite s, double frame, double x, double y) {
  // The closure captures the handle by value and looks the record up when it runs, so it holds no
  // pointer into recs. Sprite pixels stay unchanged from add() until deletion, so existence is
  // passed here where surface draws pass a version.
  draw_call("draw_sprite", {sid(s), frame, x, y}, {}, sprite_exists(s) ? 1 : 0, [=] {
    SpriteRec* r = sprite_rec(s);
    if (!r) return;
    sprite_part(s, frame, 0, 0, r->w, r->h, placement(x, y, r->xorig, r->yorig, 1, 1, 0), c_white,
                state().alpha);
  });
}

// As draw_sprite(), but colour and alpha come from the arguments, and the current drawing alpha is
// not applied.
void draw_sprite_ext(Sprite s, double frame, double x, double y, double xscale, double yscale, double rot,
                     Colour colour, double alpha) {
  draw_call("draw_sprite_ext", {sid(s), frame, x, y, xscale, yscale, rot, num(colour), alpha}, {},
            sprite_exists(s) ? 1 : 0, [=] {
              SpriteRec* r = sprite_rec(s);
              if (!r) return;
              sprite_part(s, frame, 0, 0, r->w, r->h,
                          placement(x, y, r->xorig, r->yorig, xscale, yscale, rot), colour, alpha);
            });
}

// The sprite's origin is ignored: the top-left of the requested part lands on x, y, even if that
// corner lies outside the frame and is clipped away.
void draw_sprite_part(Sprite s, double frame, double left, double top, double w, double h, double x,
                      double y) {
  draw_call("draw_sprite_part", {sid(s), frame, left, top, w, h, x, y}, {}, sprite_exists(s) ? 1 : 0, [=] {
    sprite_part(s, frame, left, top, w, h, placement(x, y, 0, 0, 1, 1, 0), c_white, state().alpha);
  });
}

void draw_sprite_stretched(Sprite s, double frame, double x, double y, double w, double h) {
  draw_call("draw_sprite_stretched", {sid(s), frame, x, y, w, h}, {}, sprite_exists(s) ? 1 : 0, [=] {
    SpriteRec* r = sprite_rec(s);
    if (!r) return;
    // The scale is target size over frame size, so a 32 pixel wide frame drawn 48 wide gets 1.5.
    // The origin is left out, which puts the top-left corner at x, y.
    sprite_part(s, frame, 0, 0, r->w, r->h, placement(x, y, 0, 0, w / r->w, h / r->h, 0), c_white,
                state().alpha);
  });
}

void draw_surface(Surface s, double x, double y) {
  // Checked before draw_call() so the error appears at the caller's line and not when the closure
  // runs.
  require_surface(s, "draw_surface");
  draw_call(
      "draw_surface", {sid(s), x, y}, {}, surface_version(s),
      [=] {
        // The largest possible side stands for the whole surface, as surface_part() clips it to
        // the real size.
        surface_part(s, "draw_surface", 0, 0, kSurfaceMaxSide, kSurfaceMaxSide,
                     placement(x, y, 0, 0, 1, 1, 0), c_white, state().alpha);
      },
      s);
}

void draw_surface_ext(Surface s, double x, double y, double xscale, double yscale, double rot, Colour colour,
                      double alpha) {
  require_surface(s, "draw_surface_ext");
  draw_call(
      "draw_surface_ext", {sid(s), x, y, xscale, yscale, rot, num(colour), alpha}, {}, surface_version(s),
      [=] {
        surface_part(s, "draw_surface_ext", 0, 0, kSurfaceMaxSide, kSurfaceMaxSide,
                     placement(x, y, 0, 0, xscale, yscale, rot), colour, alpha);
      },
      s);
}

void draw_surface_part(Surface s, double left, double top, double w, double h, double x, double y) {
  require_surface(s, "draw_surface_part");
  draw_call(
      "draw_surface_part", {sid(s), left, top, w, h, x, y}, {}, surface_version(s),
      [=] {
        surface_part(s, "draw_surface_part", left, top, w, h, placement(x, y, 0, 0, 1, 1, 0), c_white,
                     state().alpha);
      },
      s);
}

void draw_surface_part_ext(Surface s, double left, double top, double w, double h, double x, double y,
                           double xscale, double yscale, Colour colour, double alpha) {
  require_surface(s, "draw_surface_part_ext");
  draw_call(
      "draw_surface_part_ext", {sid(s), left, top, w, h, x, y, xscale, yscale, num(colour), alpha}, {},
      surface_version(s),
      [=] {
        surface_part(s, "draw_surface_part_ext", left, top, w, h, placement(x, y, 0, 0, xscale, yscale, 0),
                     colour, alpha);
      },
      s);
}

void draw_surface_stretched(Surface s, double x, double y, double w, double h) {
  require_surface(s, "draw_surface_stretched");
  draw_call(
      "draw_surface_stretched", {sid(s), x, y, w, h}, {}, surface_version(s),
      [=] {
        // The size is read inside the closure, so the scale fits the surface as it is when drawn.
        int sw = surface_get_width(s), sh = surface_get_height(s);
        surface_part(s, "draw_surface_stretched", 0, 0, sw, sh, placement(x, y, 0, 0, w / sw, h / sh, 0),
                     c_white, state().alpha);
      },
      s);
}

void draw_surface_stretched_ext(Surface s, double x, double y, double w, double h, Colour colour,
                                double alpha) {
  require_surface(s, "draw_surface_stretched_ext");
  draw_call(
      "draw_surface_stretched_ext", {sid(s), x, y, w, h, num(colour), alpha}, {}, surface_version(s),
      [=] {
        int sw = surface_get_width(s), sh = surface_get_height(s);
        surface_part(s, "draw_surface_stretched_ext", 0, 0, sw, sh, placement(x, y, 0, 0, w / sw, h / sh, 0),
                     colour, alpha);
      },
      s);
}

}  // namespace rt

namespace rt::gfx {

using namespace detail;

// Loads the sprites and fonts listed in gamedata.json. Returns false only when the file cannot be
// opened; bad content raises an error. Entries are registered one at a time, so those before a
// faulty one remain after the error.
bool load_game_data(const std::string& folder) {
  // An empty folder stays empty, which makes the paths relative to the working directory instead
  // of the root.
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::ifstream in(base + "gamedata.json", std::ios::binary);
  if (!in) return false;
  // With exceptions turned off, a syntax error gives a discarded value, which the next line
  // reports as an error of the runtime's own kind.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) rt::raise("gamedata.json: not a JSON object");
  // Reads an optional whole number, with lo and hi both allowed. A missing key gives the fallback,
  // while a present but unsuitable value raises. A number written as 3.0 is refused, since JSON
  // parsing makes it a float.
  auto field_int = [](const nlohmann::json& o, const char* key, int fallback, int lo, int hi,
                      const std::string& where) {
    if (!o.contains(key)) return fallback;
    const auto& v = o[key];
    if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi)
      rt::raise("gamedata.json: " + where + ": \"" + key + "\" is not a whole number in range");
    return static_cast<int>(v.get<int64_t>());
  };
  auto file_of = [&](const nlohmann::json& o, const std::string& where) {
    if (!o.is_object() || !o.contains("file") || !o["file"].is_string())
      rt::raise("gamedata.json: " + where + " has no \"file\"");
    std::string f = o["file"].get<std::string>();
    // Any two dots in a row are refused, even inside a name such as a..b.png.
    if (f.empty() || f.front() == '/' || f.find("..") != std::string::npos)
      rt::raise("gamedata.json: " + where + ": file \"" + f + "\" is not inside the install folder");
    return base + f;
  };
  if (j.contains("sprites")) {
    if (!j["sprites"].is_object()) rt::raise("gamedata.json: \"sprites\" is not an object");
    for (const auto& [name, o] : j["sprites"].items()) {
      std::string where = "sprite " + name;
      std::string path = file_of(o, where);
      int frames = field_int(o, "frames", 1, 1, 4096, where);
      SpriteRec rec;
      if (!load_image(path, rec)) rt::raise("gamedata.json: " + where + ": cannot load " + path);
      int fw = field_int(o, "width", rec.sheet_w / frames, 1, kSurfaceMaxSide, where);
      int fh = field_int(o, "height", rec.sheet_h, 1, kSurfaceMaxSide, where);
      int per_row = rec.sheet_w / fw;
      // The rows needed are rounded up: 10 frames at 4 per row take (10 + 3) / 4 = 3 rows, so
      // frames 32 high need a sheet at least 96 high. A frame wider than the sheet gives per_row
      // 0, which must be tested first as it is the divisor.
      if (per_row < 1 || int64_t{(frames + per_row - 1) / per_row} * fh > rec.sheet_h)
        rt::raise("gamedata.json: " + where + ": " + std::to_string(frames) + " frames of " +
                  std::to_string(fw) + " x " + std::to_string(fh) + " do not fit the picture");
      rec.frames = frames;
      rec.w = fw;
      rec.h = fh;
      rec.per_row = per_row;
      rec.xorig = field_int(o, "xorigin", 0, -kSurfaceMaxSide, kSurfaceMaxSide, where);
      rec.yorig = field_int(o, "yorigin", 0, -kSurfaceMaxSide, kSurfaceMaxSide, where);
      // A name that is already known is pointed at the new sprite; the earlier one stays alive
      // under its id.
      sprites().names[name] = add(std::move(rec));
    }
  }
  if (j.contains("fonts")) {
    if (!j["fonts"].is_object()) rt::raise("gamedata.json: \"fonts\" is not an object");
    for (const auto& [name, o] : j["fonts"].items()) {
      std::string where = "font " + name;
      std::string path = file_of(o, where);
      int size = field_int(o, "size", 12, 1, 512, where);
      Font f = font_add(path, size, o.value("bold", false), o.value("italic", false), 32, 127);
      if (!font_exists(f)) rt::raise("gamedata.json: " + where + ": cannot load " + path);
      // Metrics left out of the manifest are passed as 0. The name is registered last, so a font
      // with a bad metric never becomes findable by name.
      font_set_metrics(f, field_int(o, "line_height", 0, 0, 1024, where),
                       field_int(o, "baseline_offset", 0, -256, 256, where));
      name_font(name, f);
    }
  }
  return true;
}

}  // namespace rt::gfx
