// Pictures as an image viewer shows them: the stored samples converted to
// 8-bit sRGB RGBA with Little CMS (from 16 bits where the file has them, so
// that the result is rounded once), then turned upright by the EXIF
// orientation, row by row as the decoder hands the rows out.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "imaging/imaging.hpp"
#include "imaging/profiles.hpp"

namespace tavrin::platform::imaging {

namespace {

// 8-bit RGB of a matrix-shaper profile to sRGB as Little CMS converts it
// (its optimised 8-bit path: the profile's tone curves in 1.14 fixed point,
// the colorant matrix against sRGB's, sRGB's inverse curve on 16385 steps),
// without its per-pixel formatting and packing, which cost more than the
// decoding itself.
class MatrixShaperToSrgb {
 public:
  // nullptr unless the profile is an RGB matrix-shaper profile that Little
  // CMS converts by its curves and matrix alone.
  static std::unique_ptr<MatrixShaperToSrgb> make(cmsHPROFILE source);
  // n RGBA pixels, alpha copied.
  void run(const uint8_t* from, uint8_t* to, uint32_t n) const;

 private:
  void run_scalar(const uint8_t* from, uint8_t* to, uint32_t n) const;
  void run_avx2(const uint8_t* from, uint8_t* to, uint32_t n) const;

  int32_t in_[3][256];
  int32_t m_[3][3];
  // Three spare bytes: the vector path reads each entry as a 32-bit word.
  uint8_t out_[16385 + 3] = {};
};

}  // namespace

struct ShownPicture::Colour {
  std::unique_ptr<MatrixShaperToSrgb> fast;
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

// The 3 x 3 matrix of an RGB profile's colorants (columns red, green, blue).
bool colorants(cmsHPROFILE p, double m[3][3]) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
    if (xyz == nullptr) return false;
    m[0][c] = xyz->X;
    m[1][c] = xyz->Y;
    m[2][c] = xyz->Z;
  }
  return true;
}

bool invert(const double a[3][3], double out[3][3]) {
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (std::fabs(det) < 1e-12) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      out[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
    }
  return true;
}

uint8_t mul255(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

}  // namespace

std::unique_ptr<MatrixShaperToSrgb> MatrixShaperToSrgb::make(cmsHPROFILE source) {
  if (cmsGetColorSpace(source) != cmsSigRgbData || !detail::plain_matrix_shaper(source)) return nullptr;
  Profile srgb(cmsCreate_sRGBProfile());
  double from[3][3], to[3][3], toInverse[3][3];
  if (srgb.handle == nullptr || !colorants(source, from) || !colorants(srgb.handle, to) || !invert(to, toInverse))
    return nullptr;
  auto fixed14 = [](double v) { return static_cast<int32_t>(std::floor(v * 16384.0 + 0.5)); };
  auto t = std::unique_ptr<MatrixShaperToSrgb>(new MatrixShaperToSrgb);
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int c = 0; c < 3; ++c) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(source, curves[c]));
    if (curve == nullptr) return nullptr;
    for (int v = 0; v < 256; ++v) {
      const double y = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(v / 255.0));
      if (!(y >= 0 && y <= 1)) return nullptr;  // keeps the sums below in 32 bits
      t->in_[c][v] = fixed14(y);
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += toInverse[i][k] * from[k][j];
      if (!(std::fabs(sum) < 2.5)) return nullptr;
      t->m_[i][j] = fixed14(sum);
    }
  const auto* srgbCurve = static_cast<const cmsToneCurve*>(cmsReadTag(srgb.handle, cmsSigRedTRCTag));
  cmsToneCurve* encode = srgbCurve != nullptr ? cmsReverseToneCurve(srgbCurve) : nullptr;
  if (encode == nullptr) return nullptr;
  for (int i = 0; i <= 16384; ++i) {
    const double e = std::clamp<double>(cmsEvalToneCurveFloat(encode, static_cast<cmsFloat32Number>(i / 16384.0)), 0, 1);
    const uint32_t word = static_cast<uint32_t>(std::floor(e * 65535.0 + 0.5));
    t->out_[i] = static_cast<uint8_t>((word * 65281u + 8388608u) >> 24);
  }
  cmsFreeToneCurve(encode);
  return t;
}

void MatrixShaperToSrgb::run(const uint8_t* from, uint8_t* to, uint32_t n) const {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    run_avx2(from, to, n);
  } else {
    run_scalar(from, to, n);
  }
}

// Eight pixels a step with the scalar path's integer arithmetic, so the
// results are the same bytes: the table entries are gathered, the products
// stay below 2^31 (see make), and the shift is arithmetic as in C++.
[[gnu::target("avx2")]] void MatrixShaperToSrgb::run_avx2(const uint8_t* from, uint8_t* to, uint32_t n) const {
  const __m256i low = _mm256_set1_epi32(0xFF);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m256i half = _mm256_set1_epi32(0x2000);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i top = _mm256_set1_epi32(16384);
  __m256i m[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = _mm256_set1_epi32(m_[i][j]);
  const auto* outBytes = reinterpret_cast<const int*>(out_);
  uint32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * std::size_t{x}));
    const __m256i r = _mm256_i32gather_epi32(in_[0], _mm256_and_si256(px, low), 4);
    const __m256i g = _mm256_i32gather_epi32(in_[1], _mm256_and_si256(_mm256_srli_epi32(px, 8), low), 4);
    const __m256i b = _mm256_i32gather_epi32(in_[2], _mm256_and_si256(_mm256_srli_epi32(px, 16), low), 4);
    __m256i result = _mm256_and_si256(px, alpha);
    for (int c = 0; c < 3; ++c) {
      __m256i v = _mm256_add_epi32(_mm256_mullo_epi32(m[c][0], r), _mm256_mullo_epi32(m[c][1], g));
      v = _mm256_add_epi32(_mm256_add_epi32(v, _mm256_mullo_epi32(m[c][2], b)), half);
      v = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 14), zero), top);
      const __m256i e = _mm256_and_si256(_mm256_i32gather_epi32(outBytes, v, 1), low);
      result = _mm256_or_si256(result, _mm256_slli_epi32(e, 8 * c));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * std::size_t{x}), result);
  }
  run_scalar(from + 4 * std::size_t{x}, to + 4 * std::size_t{x}, n - x);
}

void MatrixShaperToSrgb::run_scalar(const uint8_t* from, uint8_t* to, uint32_t n) const {
  for (uint32_t x = 0; x < n; ++x, from += 4, to += 4) {
    const int32_t r = in_[0][from[0]], g = in_[1][from[1]], b = in_[2][from[2]];
    for (int c = 0; c < 3; ++c) {
      const int32_t v = (m_[c][0] * r + m_[c][1] * g + m_[c][2] * b + 0x2000) >> 14;
      to[c] = out_[v < 0 ? 0 : v > 16384 ? 16384 : v];
    }
    to[3] = from[3];
  }
}

namespace {

// Writes the rows, converted and turned, into the upright picture.
class ShownSink final : public RowSink {
 public:
  ShownSink(uint8_t* rgba, uint32_t width, uint32_t height, int orientation, const MatrixShaperToSrgb* fast,
            cmsHTRANSFORM transform, bool inverted)
      : out_(rgba), w_(width), h_(height), orientation_(orientation), fast_(fast), transform_(transform),
        inverted_(inverted) {}

  bool start(Layout layout) override {
    layout_ = layout;
    direct_ = fast_ == nullptr && transform_ == nullptr && layout == Layout::Rgba8 && orientation_ == 1;
    if (!direct_) {
      stride_ = std::size_t{w_} * bytes_per_pixel(layout);
      scratch_.resize(stride_ * 4);
      if (orientation_ != 1) turned_.resize(std::size_t{w_} * 4 * rows_held());
    }
    return true;
  }

  uint8_t* row(uint32_t y) override {
    return direct_ ? out_ + std::size_t{y} * w_ * 4 : scratch_.data() + stride_ * (y % 4);
  }

  void done(uint32_t y) override {
    if (direct_) return;
    const uint8_t* from = scratch_.data() + stride_ * (y % 4);
    uint8_t* to = orientation_ == 1 ? out_ + std::size_t{y} * w_ * 4
                                    : turned_.data() + std::size_t{w_} * 4 * (y % rows_held());
    convert(from, to);
    if (orientation_ == 1) return;
    if ((y + 1) % rows_held() == 0 || y + 1 == h_) place(y - y % rows_held(), y % rows_held() + 1);
  }

 private:
  void convert(const uint8_t* from, uint8_t* to) const {
    if (fast_ != nullptr && layout_ == Layout::Rgba8) {
      fast_->run(from, to, w_);
      return;
    }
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

  // Orientations that turn rows into columns hold 16 rows before placing
  // them, so that each column gets 16 neighbouring pixels (one cache line)
  // at a time instead of one pixel per row of the picture. The decoders hand
  // the rows out in order.
  uint32_t rows_held() const { return orientation_ >= 5 ? 16 : 1; }

  // Copies the converted rows first .. first + count - 1 to where the
  // orientation puts them: stored pixel (x, y) of a w x h picture goes to
  // upright pixel base(y) + x * step.
  void place(uint32_t first, uint32_t count) {
    const int64_t w = w_, h = h_;
    auto base = [&](int64_t yy) -> int64_t {
      switch (orientation_) {
        case 2: return yy * w + w - 1;            // mirrored left to right
        case 3: return (h - 1 - yy) * w + w - 1;  // turned half round
        case 4: return (h - 1 - yy) * w;          // mirrored top to bottom
        case 5: return yy;                        // mirrored along the diagonal
        case 6: return h - 1 - yy;                // turned a quarter clockwise
        case 7: return (w - 1) * h + h - 1 - yy;  // mirrored along the other diagonal
        case 8: return (w - 1) * h + yy;          // turned a quarter anticlockwise
        default: return yy * w;
      }
    };
    const int64_t step = orientation_ == 2 || orientation_ == 3 ? -1
                         : orientation_ == 5 || orientation_ == 6 ? h
                         : orientation_ == 7 || orientation_ == 8 ? -h
                                                                  : 1;
    auto* target = reinterpret_cast<uint32_t*>(out_);
    const auto* source = reinterpret_cast<const uint32_t*>(turned_.data());
    int64_t bases[16];
    for (uint32_t k = 0; k < count; ++k) bases[k] = base(int64_t{first} + k);
    for (uint32_t x = 0; x < w_; ++x) {
      const int64_t along = int64_t{x} * step;
      for (uint32_t k = 0; k < count; ++k) std::memcpy(target + bases[k] + along, source + std::size_t{k} * w_ + x, 4);
    }
  }

  uint8_t* out_;
  uint32_t w_, h_;
  int orientation_;
  const MatrixShaperToSrgb* fast_;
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
      if (colour.transform != nullptr && layout_of(r, true) == Layout::Rgba8) {
        colour.fast = MatrixShaperToSrgb::make(embedded.handle);
      }
      shown->path_ = colour.transform != nullptr ? ColourPath::Converted : ColourPath::BadProfile;
    }
  }
  shown->reader_ = std::move(reader);
  return shown;
}

uint32_t ShownPicture::width() const { return reader_->orientation() >= 5 ? reader_->height() : reader_->width(); }
uint32_t ShownPicture::height() const { return reader_->orientation() >= 5 ? reader_->width() : reader_->height(); }

bool ShownPicture::read(uint8_t* rgba) {
  ShownSink sink(rgba, reader_->width(), reader_->height(), reader_->orientation(), colour_->fast.get(),
                 colour_->transform, reader_->cmyk_inverted());
  return reader_->read_rows(sink, colour_->fullDepth);
}

}  // namespace tavrin::platform::imaging
