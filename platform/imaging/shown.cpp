// Pictures as an image viewer shows them: the stored samples converted to
// 8-bit sRGB RGBA with Little CMS (from 16 bits where the file has them, so
// that the result is rounded once), then turned upright by the EXIF
// orientation, row by row as the decoder hands the rows out.
#include <cstring>
#include <fstream>
#include <iterator>

#include "imaging/imaging.hpp"
#include "imaging/profiles.hpp"

namespace tavrin::platform::imaging {

struct ShownPicture::Colour {
  cmsHTRANSFORM transform = nullptr;
  bool fullDepth = false;  // 16-bit samples go into the transform
  ~Colour() {
    if (transform != nullptr) cmsDeleteTransform(transform);
  }
};

namespace {

using detail::Profile;

cmsUInt32Number lcms_format(Layout layout, bool inverted) {
  switch (layout) {
    case Layout::Rgba8:
      return TYPE_RGBA_8;
    case Layout::GrayAlpha8:
      return TYPE_GRAYA_8;
    case Layout::Rgba16:
      return TYPE_RGBA_16;
    case Layout::GrayAlpha16:
      return TYPE_GRAYA_16;
    case Layout::Cmyk8:
      return inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
  }
  return TYPE_RGBA_8;
}

// The layout a reader gives for its colour model and depth.
Layout layout_of(const PictureReader& r, bool fullDepth) {
  const bool deep = fullDepth && r.deep();
  switch (r.colour_model()) {
    case ColourModel::Grey:
      return deep ? Layout::GrayAlpha16 : Layout::GrayAlpha8;
    case ColourModel::Rgb:
      return deep ? Layout::Rgba16 : Layout::Rgba8;
    case ColourModel::Cmyk:
      return Layout::Cmyk8;
  }
  return Layout::Rgba8;
}

// A transform from the source profile to sRGB for the reader's samples at
// full depth; none when Little CMS cannot make one.
cmsHTRANSFORM to_srgb(cmsHPROFILE source, const PictureReader& r) {
  const Layout layout = layout_of(r, true);
  Profile srgb(cmsCreate_sRGBProfile());
  if (srgb.handle == nullptr) return nullptr;
  const bool alpha = layout != Layout::Cmyk8;
  return cmsCreateTransform(source, lcms_format(layout, r.cmyk_inverted()), srgb.handle, TYPE_RGBA_8,
                            INTENT_PERCEPTUAL, alpha ? cmsFLAGS_COPY_ALPHA : 0);
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint8_t mul255(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Writes the rows, converted and turned, into the upright picture.
class ShownSink final : public RowSink {
 public:
  ShownSink(uint8_t* rgba, uint32_t width, uint32_t height, int orientation, cmsHTRANSFORM transform, bool inverted)
      : out_(rgba), w_(width), h_(height), orientation_(orientation), transform_(transform), inverted_(inverted) {}

  bool start(Layout layout) override {
    layout_ = layout;
    direct_ = transform_ == nullptr && layout == Layout::Rgba8 && orientation_ == 1;
    if (!direct_) {
      stride_ = std::size_t{w_} * bytes_per_pixel(layout);
      scratch_.resize(stride_ * 4);
      if (orientation_ != 1) turned_.resize(std::size_t{w_} * 4);
    }
    return true;
  }

  uint8_t* row(uint32_t y) override {
    return direct_ ? out_ + std::size_t{y} * w_ * 4 : scratch_.data() + stride_ * (y % 4);
  }

  void done(uint32_t y) override {
    if (direct_) return;
    const uint8_t* from = scratch_.data() + stride_ * (y % 4);
    uint8_t* to = orientation_ == 1 ? out_ + std::size_t{y} * w_ * 4 : turned_.data();
    convert(from, to);
    if (orientation_ != 1) place(y);
  }

 private:
  void convert(const uint8_t* from, uint8_t* to) const {
    if (transform_ != nullptr) {
      cmsDoTransform(transform_, from, to, w_);
      if (layout_ == Layout::Cmyk8)
        for (uint32_t x = 0; x < w_; ++x) to[4 * x + 3] = 0xFF;
      return;
    }
    switch (layout_) {
      case Layout::GrayAlpha8:
        for (uint32_t x = 0; x < w_; ++x) {
          to[4 * x] = to[4 * x + 1] = to[4 * x + 2] = from[2 * x];
          to[4 * x + 3] = from[2 * x + 1];
        }
        break;
      case Layout::Cmyk8:
        // No profile at all: the simple ink formula.
        for (uint32_t x = 0; x < w_; ++x) {
          const uint8_t* p = from + 4 * x;
          auto paper = [&](int i) { return static_cast<uint32_t>(inverted_ ? p[i] : 255 - p[i]); };
          for (int c = 0; c < 3; ++c) to[4 * x + c] = mul255(paper(c), paper(3));
          to[4 * x + 3] = 0xFF;
        }
        break;
      default:
        std::memcpy(to, from, std::size_t{w_} * 4);
        break;
    }
  }

  // Copies the converted row y to where the orientation puts it: stored
  // pixel (x, y) of a w x h picture goes to the upright pixel below.
  void place(uint32_t y) {
    const int64_t w = w_, h = h_, yy = y;
    int64_t base = 0, step = 1;
    switch (orientation_) {
      case 2: base = yy * w + w - 1, step = -1; break;                // mirrored left to right
      case 3: base = (h - 1 - yy) * w + w - 1, step = -1; break;      // turned half round
      case 4: base = (h - 1 - yy) * w, step = 1; break;               // mirrored top to bottom
      case 5: base = yy, step = h; break;                              // mirrored along the diagonal
      case 6: base = h - 1 - yy, step = h; break;                      // turned a quarter clockwise
      case 7: base = (w - 1) * h + h - 1 - yy, step = -h; break;       // mirrored along the other diagonal
      case 8: base = (w - 1) * h + yy, step = -h; break;               // turned a quarter anticlockwise
      default: base = yy * w, step = 1; break;
    }
    auto* target = reinterpret_cast<uint32_t*>(out_);
    const auto* source = reinterpret_cast<const uint32_t*>(turned_.data());
    for (uint32_t x = 0; x < w_; ++x, base += step) std::memcpy(target + base, source + x, 4);
  }

  uint8_t* out_;
  uint32_t w_, h_;
  int orientation_;
  cmsHTRANSFORM transform_;
  bool inverted_;
  Layout layout_ = Layout::Rgba8;
  bool direct_ = false;
  std::size_t stride_ = 0;
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> turned_;
};

}  // namespace

ShownPicture::~ShownPicture() = default;

std::unique_ptr<ShownPicture> ShownPicture::open(const std::string& path) {
  auto reader = PictureReader::open(path);
  if (reader == nullptr) return nullptr;
  std::unique_ptr<ShownPicture> shown(new ShownPicture);
  shown->colour_ = std::make_unique<Colour>();
  Colour& colour = *shown->colour_;
  const PictureReader& r = *reader;
  Profile embedded(detail::open_profile(r.icc_profile()));
  if (r.colour_model() == ColourModel::Cmyk) {
    if (embedded.handle != nullptr && cmsGetColorSpace(embedded.handle) == cmsSigCmykData) {
      colour.transform = to_srgb(embedded.handle, r);
    }
    if (colour.transform == nullptr) {
      const std::string standard = find_cmyk_profile(data_folders());
      Profile p(standard.empty() ? nullptr : detail::open_profile(file_bytes(standard)));
      if (p.handle != nullptr) colour.transform = to_srgb(p.handle, r);
    }
    shown->path_ = colour.transform != nullptr ? ColourPath::Converted : ColourPath::ApproximateCmyk;
  } else if (!r.icc_profile().empty()) {
    const cmsColorSpaceSignature expected = r.colour_model() == ColourModel::Rgb ? cmsSigRgbData : cmsSigGrayData;
    if (embedded.handle == nullptr || cmsGetColorSpace(embedded.handle) != expected) {
      shown->path_ = ColourPath::BadProfile;
    } else if (!detail::describes_srgb(embedded.handle)) {
      colour.transform = to_srgb(embedded.handle, r);
      colour.fullDepth = true;
      shown->path_ = colour.transform != nullptr ? ColourPath::Converted : ColourPath::BadProfile;
    }
  }
  shown->reader_ = std::move(reader);
  return shown;
}

uint32_t ShownPicture::width() const { return reader_->orientation() >= 5 ? reader_->height() : reader_->width(); }
uint32_t ShownPicture::height() const { return reader_->orientation() >= 5 ? reader_->width() : reader_->height(); }

bool ShownPicture::read(uint8_t* rgba) {
  ShownSink sink(rgba, reader_->width(), reader_->height(), reader_->orientation(), colour_->transform,
                 reader_->cmyk_inverted());
  return reader_->read_rows(sink, colour_->fullDepth);
}

}  // namespace tavrin::platform::imaging
