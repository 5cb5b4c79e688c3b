#pragma once
// Picture files with embedded ICC colour profiles: reading the first frame of
// a PNG or JPEG file, converting its pixels to sRGB and writing PNG files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::platform::imaging {

// How decoded pixels are laid out: 8-bit RGBA, or 8-bit grey plus alpha for
// greyscale pictures (whose profiles describe one grey channel).
enum class Layout { Rgba8, GrayAlpha8 };

struct Frame {
  uint32_t width = 0;
  uint32_t height = 0;
  Layout layout = Layout::Rgba8;
  std::vector<uint8_t> pixels;  // rows top to bottom, no padding, straight alpha
};

// The first frame of a picture file. Opening reads the header and the
// embedded profile only; the pixels are decoded on demand.
class PictureReader {
 public:
  virtual ~PictureReader() = default;

  // Opens a PNG or JPEG file (recognised by its signature). nullptr when the
  // file cannot be read, is of another kind or its header is damaged.
  static std::unique_ptr<PictureReader> open(const std::string& path);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  // The embedded ICC profile: a PNG's iCCP chunk, or a JPEG's APP2
  // "ICC_PROFILE" segments joined in sequence order. Empty when there is none.
  const std::vector<uint8_t>& icc_profile() const { return profile_; }

  // Decodes the whole frame. false for damaged or truncated data, pictures of
  // 2^31 pixels or more and layouts other than grey and RGB; `out` is then
  // left empty. Call once.
  bool read_pixels(Frame& out);

 protected:
  // Decodes width_ x height_ pixels into out (the format's part of read_pixels).
  virtual bool decode(Frame& out) = 0;

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<uint8_t> profile_;
};

// Converts a frame described by an ICC profile to sRGB, 8-bit RGBA with
// straight alpha (alpha copied), with the perceptual intent. false when the
// profile is refused or its colour space does not match the frame's layout.
bool transform_to_srgb(const std::vector<uint8_t>& profile, const Frame& frame, std::vector<uint8_t>& rgba);

// Writes 8-bit RGBA pixels as a PNG file: to a temporary name in the same
// folder, then renamed over `path`, so `path` never holds a partial file.
// false when anything fails; the temporary file is removed then.
bool write_png_atomically(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

}  // namespace tavrin::platform::imaging
