// Surfaces showing a buffer's bytes (buffer_set_surface_shared): they show
// the bytes without a copy, and whichever of the two changes, goes or is
// copied onto the other, each keeps exactly what a plain copy would have
// left it with.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "../../../runtime/src/core/shared_block.hpp"
#include "../../../runtime/src/gfx/gfx_internal.hpp"
#include "gfx_fixture.hpp"
#include "rt/buffer.hpp"
#include "rt/error.hpp"

using namespace rt;

namespace {

constexpr int kW = 3, kH = 2;
constexpr int64_t kBytes = int64_t{kW} * kH * 4;

// A buffer of `bytes` bytes holding the pixels seed, seed + 1, ... (opaque).
Buffer pattern(int64_t bytes, uint32_t seed, BufferType type = buffer_fixed) {
  Buffer b = buffer_create(bytes, type, 1);
  for (int64_t i = 0; i + 4 <= bytes; i += 4) buffer_poke(b, i, buffer_u32, 0xFF000000u | (seed + uint32_t(i / 4)));
  return b;
}

std::vector<uint32_t> pixels(Surface s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < surface_get_height(s); ++y)
    for (int x = 0; x < surface_get_width(s); ++x) out.push_back(surface_getpixel_ext(s, x, y));
  return out;
}

// The first n pixels of the buffer, read without taking it for itself.
std::vector<uint32_t> words(Buffer b, int64_t n = kW * kH) {
  std::vector<uint32_t> out(static_cast<size_t>(n));
  std::memcpy(out.data(), rt::detail::buffer_bytes(b, "test"), static_cast<size_t>(n) * 4);
  return out;
}

// Every byte of the buffer, read the same way.
std::vector<uint8_t> contents(Buffer b) {
  const uint8_t* p = rt::detail::buffer_bytes(b, "test");
  return std::vector<uint8_t>(p, p + buffer_get_size(b));
}

bool same_memory(Buffer b, Surface s) {
  return static_cast<const void*>(rt::detail::buffer_bytes(b, "test")) ==
         static_cast<const void*>(gfx::detail::pixels_of(s).data);
}

// A kW x kH surface showing a new buffer's pixels, and those pixels.
struct Pair {
  Buffer b;
  Surface s;
  std::vector<uint32_t> held;
};
Pair shared_pair(BufferType type = buffer_fixed) {
  Pair p{pattern(kBytes, 0x10, type), surface_create(kW, kH), {}};
  buffer_set_surface_shared(p.b, p.s);
  p.held = words(p.b);
  return p;
}

struct Change {
  const char* name;
  std::function<void(Buffer, Surface)> apply;
};

TEST_F(Gfx, ASharedSurfaceShowsTheBufferFromItsStartWithoutACopy) {
  // A buffer longer than the surface shows its first w x h pixels, as the
  // copy does.
  const Buffer b = pattern(kBytes + 8, 0x10);
  const Surface shared = surface_create(kW, kH), copied = surface_create(kW, kH);
  const uint64_t before = gfx::detail::surface_version(shared);
  buffer_set_surface_shared(b, shared);
  buffer_set_surface(b, copied, 0);
  EXPECT_TRUE(same_memory(b, shared));
  EXPECT_EQ(pixels(shared), pixels(copied));
  EXPECT_EQ(pixels(shared), words(b));
  EXPECT_NE(gfx::detail::surface_version(shared), before) << "a frame drawing it must see the change";
}

// Reading a surface's pixels in place is no change: a shared surface goes on
// showing the buffer's bytes, and a frame drawing it is not drawn again.
TEST_F(Gfx, ReadingASurfaceInPlaceKeepsItSharedAndUnchanged) {
  Pair p = shared_pair();
  const uint64_t before = gfx::detail::surface_version(p.s);
  const uint8_t* read = surface_get_read_address(p.s);
  EXPECT_EQ(static_cast<const void*>(read), static_cast<const void*>(rt::detail::buffer_bytes(p.b, "test")));
  EXPECT_TRUE(same_memory(p.b, p.s));
  EXPECT_EQ(gfx::detail::surface_version(p.s), before);
  std::vector<uint32_t> seen(kW * kH);
  std::memcpy(seen.data(), read, kBytes);
  EXPECT_EQ(seen, p.held);
  EXPECT_EQ(surface_get_read_address(Surface(12345)), nullptr);
}

TEST_F(Gfx, ChangingTheBufferLeavesASharedSurfaceAsItWas) {
  const Buffer source = pattern(kBytes, 0x50);
  const Surface other = surface_create(kW, kH);
  buffer_set_surface(source, other, 0);
  for (const Change& c : std::vector<Change>{
           {"poke", [](Buffer b, Surface) { buffer_poke(b, 0, buffer_u32, 7); }},
           {"sequential write", [](Buffer b, Surface) { buffer_write(b, buffer_u32, 7); }},
           {"fill", [](Buffer b, Surface) { buffer_fill(b, 0, buffer_u8, 7, kBytes); }},
           {"copy into it", [&](Buffer b, Surface) { buffer_copy(source, 0, kBytes, b, 0); }},
           {"write through its address", [](Buffer b, Surface) { *static_cast<uint32_t*>(buffer_get_address(b)) = 7; }},
           {"grow", [](Buffer b, Surface) { buffer_resize(b, kBytes * 4); }},
           {"shrink", [](Buffer b, Surface) { buffer_resize(b, 4); }},
           {"grow by a write past the end", [](Buffer b, Surface) { buffer_poke(b, kBytes, buffer_u32, 7); }},
           {"get another surface", [&](Buffer b, Surface) { buffer_get_surface(b, other, 0); }},
           {"get itself at an offset", [](Buffer b, Surface s) { buffer_get_surface(b, s, 4); }},
       }) {
    const auto [b, s, shown] = shared_pair(buffer_grow);
    const std::vector<uint8_t> held = contents(b);
    const uint64_t version = gfx::detail::surface_version(s);
    c.apply(b, s);
    EXPECT_EQ(pixels(s), shown) << c.name;
    EXPECT_EQ(gfx::detail::surface_version(s), version) << c.name;
    EXPECT_FALSE(same_memory(b, s)) << c.name;
    EXPECT_NE(contents(b), held) << c.name << ": the change reached the buffer";
    buffer_delete(b);
    surface_free(s);
  }
}

TEST_F(Gfx, ChangingASharedSurfaceLeavesTheBufferAsItWas) {
  const Buffer source = pattern(kBytes, 0x90);
  const Surface other = surface_create(kW, kH);
  buffer_set_surface(source, other, 0);
  for (const Change& c : std::vector<Change>{
           {"draw into it", [](Buffer, Surface s) {
              surface_set_target(s);
              draw_point_colour(0, 0, c_red);
              surface_reset_target();
            }},
           {"clear it", [](Buffer, Surface s) {
              surface_set_target(s);
              draw_clear_alpha(c_black, 0);
              surface_reset_target();
            }},
           {"write its pixels", [](Buffer, Surface s) { *reinterpret_cast<uint32_t*>(surface_pixels(s).data) = 7; }},
           {"copy another surface into it", [&](Buffer, Surface s) { surface_copy(s, 0, 0, other); }},
           {"copy a part of itself onto itself", [](Buffer, Surface s) { surface_copy_part(s, 1, 0, s, 0, 0, 1, 1); }},
           {"draw itself onto itself", [](Buffer, Surface s) {
              surface_set_target(s);
              draw_surface(s, 1, 0);
              surface_reset_target();
            }},
           {"set another buffer", [&](Buffer, Surface s) { buffer_set_surface(source, s, 0); }},
           {"share another buffer", [&](Buffer, Surface s) { buffer_set_surface_shared(source, s); }},
           {"resize", [](Buffer, Surface s) { surface_resize(s, 1, 1); }},
       }) {
    const auto [b, s, held] = shared_pair();
    c.apply(b, s);
    EXPECT_EQ(words(b), held) << c.name;
    EXPECT_NE(pixels(s), held) << c.name << ": the change reached the surface";
    EXPECT_FALSE(same_memory(b, s)) << c.name;
    buffer_delete(b);
    surface_free(s);
  }
}

TEST_F(Gfx, EitherOfASharedPairGoesOnAloneWhenTheOtherIsGone) {
  // The surface's pixels outlive the buffer, and the buffer's bytes the
  // surface, however it goes; each can still be read and changed.
  {
    const auto [b, s, held] = shared_pair();
    buffer_delete(b);
    EXPECT_EQ(pixels(s), held);
    surface_set_target(s);
    draw_point_colour(0, 0, c_red);
    surface_reset_target();
    EXPECT_EQ(surface_getpixel(s, 0, 0), c_red);
    EXPECT_EQ(surface_getpixel_ext(s, 1, 0), held[1]);
  }
  for (const Change& gone : std::vector<Change>{
           {"freed", [](Buffer, Surface s) { surface_free(s); }},
           {"lost", [](Buffer, Surface) { gfx::lose_all_surfaces(); }},
           {"graphics reset", [](Buffer, Surface) { gfx::reset(); }},
       }) {
    const auto [b, s, held] = shared_pair();
    gone.apply(b, s);
    EXPECT_EQ(words(b), held) << gone.name;
    buffer_poke(b, 0, buffer_u32, 7);
    EXPECT_EQ(as_number(buffer_peek(b, 0, buffer_u32)), 7) << gone.name;
    buffer_delete(b);
  }
}

TEST_F(Gfx, CopiesBetweenASharedPairAndItselfChangeNeither) {
  const auto [b, s, held] = shared_pair();
  buffer_get_surface(b, s, 0);
  EXPECT_EQ(buffer_get_used_size(b), kBytes);
  EXPECT_EQ(words(b), held);
  buffer_set_surface(b, s, 0);
  EXPECT_EQ(pixels(s), held);
  buffer_set_surface_shared(b, s);
  EXPECT_EQ(pixels(s), held);
  EXPECT_TRUE(same_memory(b, s));
  // They still part on a change.
  buffer_poke(b, 0, buffer_u32, 7);
  EXPECT_EQ(pixels(s), held);
}

TEST_F(Gfx, TheBufferKeepsItsAddressAndEachSurfaceItsMemoryWhenTheyPart) {
  const Buffer b = pattern(kBytes, 0x10);
  const Surface s1 = surface_create(kW, kH), s2 = surface_create(kW, kH);
  void* const at = buffer_get_address(b);
  const void* const own1 = gfx::detail::pixels_of(s1).data;
  const void* const own2 = gfx::detail::pixels_of(s2).data;
  buffer_set_surface_shared(b, s1);
  buffer_set_surface_shared(b, s2);
  const std::vector<uint32_t> held = words(b);
  EXPECT_EQ(buffer_get_address(b), at);
  *static_cast<uint32_t*>(at) = 7;
  EXPECT_EQ(pixels(s1), held);
  EXPECT_EQ(pixels(s2), held);
  // Each surface took its copy into the pixels it had before.
  EXPECT_EQ(gfx::detail::pixels_of(s1).data, own1);
  EXPECT_EQ(gfx::detail::pixels_of(s2).data, own2);
}

TEST_F(Gfx, TwoSurfacesSharingABufferPartWhenOneIsDrawnOntoTheOther) {
  const Buffer b = pattern(kBytes, 0x10);
  const Surface s1 = surface_create(kW, kH), s2 = surface_create(kW, kH);
  buffer_set_surface_shared(b, s1);
  buffer_set_surface_shared(b, s2);
  const std::vector<uint32_t> held = words(b);
  surface_set_target(s2);
  draw_surface(s1, 1, 0);
  surface_reset_target();
  EXPECT_EQ(pixels(s1), held);
  EXPECT_EQ(words(b), held);
  EXPECT_EQ(surface_getpixel_ext(s2, 1, 0), held[0]);
  EXPECT_TRUE(same_memory(b, s1));
}

TEST_F(Gfx, SharingRefusesWhatDoesNotFitAndChangesNothing) {
  const Surface s = surface_create(kW, kH);
  buffer_set_surface(pattern(kBytes, 0x90), s, 0);
  const std::vector<uint32_t> before = pixels(s);
  const Buffer small = pattern(kBytes - 1, 0x10);
  EXPECT_THROW(buffer_set_surface_shared(small, s), rt::Error);
  EXPECT_THROW(buffer_set_surface_shared(Buffer(999), s), rt::Error);
  EXPECT_THROW(buffer_set_surface_shared(small, Surface(999)), rt::Error);
  EXPECT_EQ(pixels(s), before);
  EXPECT_FALSE(same_memory(small, s));
}

TEST_F(Gfx, TheApplicationSurfaceTakesACopy) {
  gfx::application_surface_fit(kW, kH);
  const Buffer b = pattern(kBytes, 0x10);
  buffer_set_surface_shared(b, application_surface);
  const std::vector<uint32_t> shown = words(b);
  EXPECT_FALSE(same_memory(b, application_surface));
  EXPECT_EQ(pixels(application_surface), shown);
  buffer_poke(b, 0, buffer_u32, 7);
  EXPECT_EQ(pixels(application_surface), shown);
}

TEST_F(Gfx, AFrameDrawingASharedSurfaceSeesOnlyTheSurfacesOwnChanges) {
  gfx::application_surface_fit(kW, kH);
  // Plain names, not a structured binding: the lambdas below capture them.
  const Pair pair = shared_pair();
  const Buffer b = pair.b;
  const Surface s = pair.s;
  const std::vector<uint32_t>& held = pair.held;
  const auto frame = [&](const std::function<void()>& during) {
    gfx::frame_capture_begin();
    draw_clear_alpha(c_black, 0);
    draw_surface(s, 0, 0);
    during();
    return gfx::frame_capture_end();
  };
  EXPECT_TRUE(frame([] {}));
  // The buffer's changes are not the surface's: the next frame is the same.
  buffer_poke(b, 0, buffer_u32, 7);
  EXPECT_FALSE(frame([] {}));
  EXPECT_EQ(pixels(application_surface), held);
  // A held call draws the surface's pixels when the buffer goes or changes
  // before the frame ends.
  EXPECT_FALSE(frame([&] { buffer_delete(b); }));
  EXPECT_EQ(pixels(application_surface), held);
  const Buffer other = pattern(kBytes, 0x90);
  buffer_set_surface_shared(other, s);
  const std::vector<uint32_t> shown = words(other);
  EXPECT_TRUE(frame([] {}));
  EXPECT_EQ(pixels(application_surface), shown);
  frame([&] { buffer_poke(other, 0, buffer_u32, 7); });
  EXPECT_EQ(pixels(application_surface), shown);
  EXPECT_EQ(pixels(s), shown);
}

// A large surface showing a buffer mostly never written is drawn right,
// frame after frame, without its pages never written being read: finding
// its inked pieces leaves them unmapped.
TEST_F(Gfx, ALargeSurfaceIsDrawnWithoutReadingItsPagesNeverWritten) {
  constexpr int kSide = 1024;  // a row is a page
  constexpr int64_t kLarge = int64_t{kSide} * kSide * 4;
  constexpr uint32_t kFirst = 0xFF123456u, kFar = 0xFF654321u;
  gfx::application_surface_fit(kSide / 32, kSide / 32);
  const Buffer b = buffer_create(kLarge, buffer_fixed, 1);
  auto* at = reinterpret_cast<uint8_t*>(const_cast<uint8_t*>(rt::detail::buffer_bytes(b, "test")));
  ::madvise(at, static_cast<size_t>(kLarge), MADV_NOHUGEPAGE);  // a page at a time
  // Where the 32nd-size drawing samples its first pixel and one far on.
  buffer_poke(b, (int64_t{16} * kSide + 16) * 4, buffer_u32, kFirst);
  buffer_poke(b, (int64_t{720} * kSide + 16) * 4, buffer_u32, kFar);
  const Surface s = surface_create(kSide, kSide);
  buffer_set_surface_shared(b, s);
  // Each frame differs from the one before in its ground, so each is drawn;
  // the surface is drawn a 32nd of its size, reading a row in 32 at most.
  for (Colour ground : {c_white, c_red, c_white, c_black}) {
    gfx::frame_capture_begin();
    draw_clear_alpha(ground, 1);
    draw_surface_ext(s, 0, 0, 1.0 / 32, 1.0 / 32, 0, c_white, 1);
    gfx::frame_capture_end();
    EXPECT_EQ(surface_getpixel_ext(application_surface, 0, 0), kFirst);
    EXPECT_EQ(surface_getpixel_ext(application_surface, 0, 22), kFar);
  }
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(at) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(at) + kLarge + page - 1) & ~(page - 1);
  std::vector<unsigned char> resident((to - from) / page);
  ASSERT_EQ(::mincore(reinterpret_cast<void*>(from), to - from, resident.data()), 0);
  EXPECT_LE(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }), kSide / 32 + 2);
  buffer_delete(b);
  surface_free(s);
}

}  // namespace

TEST_F(Gfx, OnlyTheWritableAddressPartsASharedPair) {
  struct Case {
    const char* name;
    std::function<const void*(Buffer)> address;
    bool parts;
  };
  const Case cases[] = {
      {"read address", [](Buffer b) { return buffer_get_read_address(b); }, false},
      {"address", [](Buffer b) { return static_cast<const void*>(buffer_get_address(b)); }, true},
  };
  for (const Case& k : cases) {
    Pair p = shared_pair();
    const void* at = k.address(p.b);
    EXPECT_EQ(at, static_cast<const void*>(rt::detail::buffer_bytes(p.b, "test"))) << k.name;
    EXPECT_EQ(same_memory(p.b, p.s), !k.parts) << k.name;
    EXPECT_EQ(pixels(p.s), p.held) << k.name;
    buffer_delete(p.b);
    surface_free(p.s);
  }
}
