#pragma once
// Picture files as an image viewer shows them: reading the first frame of a
// PNG or JPEG file (with its embedded ICC profile and EXIF orientation),
// converting it to sRGB, turning it upright, and writing PNG files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::platform::imaging {

// How decoded samples are laid out, rows top to bottom without padding:
// 8-bit RGBA or grey + alpha (straight alpha), their 16-bit forms (native
// byte order, only when asked for full depth) and 8-bit CMYK as stored.
enum class Layout { Rgba8, GrayAlpha8, Rgba16, GrayAlpha16, Cmyk8 };

std::size_t bytes_per_pixel(Layout layout);

struct Frame {
  uint32_t width = 0;
  uint32_t height = 0;
  Layout layout = Layout::Rgba8;
  std::vector<uint8_t> pixels;
};

// What the stored samples are.
enum class ColourModel { Grey, Rgb, Cmyk };

// Receives a frame's rows as they are decoded, top to bottom. Up to four
// consecutive rows may be handed out before the first of them is done.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Called once, before the first row; false stops the decoding.
  virtual bool start(Layout layout) = 0;
  // Memory for row y: width * bytes_per_pixel(layout) bytes.
  virtual uint8_t* row(uint32_t y) = 0;
  // Row y holds its samples.
  virtual void done(uint32_t y) = 0;
};

// The first frame of a picture file. Opening reads the header, the embedded
// profile and the EXIF orientation only; the pixels are decoded on demand.
class PictureReader {
 public:
  virtual ~PictureReader() = default;

  // Opens a PNG or JPEG file (recognised by its signature). nullptr when the
  // file cannot be read, is of another kind or its header is damaged.
  static std::unique_ptr<PictureReader> open(const std::string& path);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  ColourModel colour_model() const { return model_; }
  // CMYK stored inverted (0 = full ink), as Photoshop writes it: a JPEG with
  // an Adobe marker.
  bool cmyk_inverted() const { return inverted_; }
  // 16 bits per sample are stored (PNG).
  bool deep() const { return deep_; }
  // The EXIF orientation, 1 to 8 (1 when there is none or it is not valid):
  // JPEG APP1 "Exif" or PNG eXIf.
  int orientation() const { return orientation_; }

  // The embedded ICC profile: a PNG's iCCP chunk, or a JPEG's APP2
  // "ICC_PROFILE" segments joined in sequence order. Empty when there is none.
  const std::vector<uint8_t>& icc_profile() const { return profile_; }

  // Decodes the whole frame as stored, 8 bits per sample: Rgba8 or
  // GrayAlpha8. false for damaged or truncated data, pictures of 2^31 pixels
  // or more, CMYK and other layouts; `out` is then left empty. Call once.
  bool read_pixels(Frame& out);

  // Decodes the whole frame into `sink`: as read_pixels, and with
  // `fullDepth` 16-bit samples stay 16-bit; CMYK comes as Cmyk8. false as
  // read_pixels, or when the sink refuses. Call once.
  bool read_rows(RowSink& sink, bool fullDepth);

 protected:
  virtual bool decode(RowSink& sink, bool fullDepth) = 0;

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  ColourModel model_ = ColourModel::Rgb;
  bool inverted_ = false;
  bool deep_ = false;
  int orientation_ = 1;
  std::vector<uint8_t> profile_;
};

// How a picture's colours reach sRGB.
enum class ColourPath {
  AsStored,         // already sRGB: no profile, or one whose content is sRGB's
  Converted,        // converted with its embedded profile, or CMYK with the standard CMYK profile
  ApproximateCmyk,  // CMYK without any usable profile: the simple ink formula
  BadProfile,       // an embedded profile that cannot be used for the picture; read as stored
};

// A picture as an image viewer shows it: 8-bit sRGB RGBA, straight alpha,
// upright (the EXIF orientation applied).
class ShownPicture {
 public:
  // nullptr when the file cannot be opened (see PictureReader::open).
  static std::unique_ptr<ShownPicture> open(const std::string& path);
  ~ShownPicture();
  ShownPicture(const ShownPicture&) = delete;
  ShownPicture& operator=(const ShownPicture&) = delete;

  // Upright size: width and height swap for orientations 5 to 8.
  uint32_t width() const;
  uint32_t height() const;
  ColourPath colour_path() const { return path_; }

  // Decodes into rgba, width() * height() * 4 bytes. false for damaged data
  // (rgba is then partly written). Call once.
  bool read(uint8_t* rgba);

 private:
  ShownPicture() = default;
  struct Colour;
  std::unique_ptr<PictureReader> reader_;
  std::unique_ptr<Colour> colour_;
  ColourPath path_ = ColourPath::AsStored;
};

// The standard CMYK profile for CMYK pictures without one of their own: the
// first of color/icc/ghostscript/default_cmyk.icc (Debian's libgs-common)
// and ghostscript/iccprofiles/default_cmyk.icc below the given data folders
// that Little CMS reads as a CMYK profile; "" when there is none.
std::string find_cmyk_profile(const std::vector<std::string>& dataFolders);
// The data folders searched for it: $XDG_DATA_HOME (or ~/.local/share), then
// $XDG_DATA_DIRS (or /usr/local/share and /usr/share).
std::vector<std::string> data_folders();

// Writes 8-bit RGBA pixels as a PNG file: to a temporary name in the same
// folder, then renamed over `path`, so `path` never holds a partial file.
// false when anything fails; the temporary file is removed then.
bool write_png_atomically(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

}  // namespace tavrin::platform::imaging
