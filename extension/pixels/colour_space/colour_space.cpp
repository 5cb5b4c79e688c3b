#include "pixels/colour_space/colour_space.hpp"

#include "pixels/colour_space/data_file.hpp"

#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

namespace tavrin::ext {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kPow25_7 = 6103515625.0;

double linearise(uint8_t byte) noexcept {
  const double c = byte / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double lab_f(double t) noexcept {
  return t > 0.008856451679035631 ? std::cbrt(t) : (903.2962962962963 * t + 16.0) / 116.0;
}

double lab_finv(double t) noexcept {
  const double t3 = t * t * t;
  return t3 > 0.008856 ? t3 : (t - 16.0 / 116.0) / 7.787;
}

uint8_t encode_channel(double c) noexcept {
  const double v = (c > 0.0031308 ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c) * 255.0;
  double r = std::round(v);  // halves away from zero
  if (!(r > 0.0)) r = 0.0;   // also catches NaN
  if (r > 255.0) r = 255.0;
  return static_cast<uint8_t>(r);
}

// x^7 by multiplication (exact IEEE operations, the same on every machine).
double pow7(double x) noexcept {
  const double x2 = x * x;
  return x2 * x2 * x2 * x;
}

double chroma(double a, double b) noexcept { return std::sqrt(a * a + b * b); }

// Hue angle in degrees [0, 360); 0 when both components are 0.
double hue_degrees(double b, double ap) noexcept {
  if (ap == 0.0 && b == 0.0) return 0.0;
  double h = std::atan2(b, ap) / kDeg;
  if (h < 0) h += 360.0;
  return h;
}

}  // namespace

namespace {

bool lab_table_size(uint64_t size) noexcept { return size == kLabTableBytes; }

LabTableLoad lab_table_load(DataFileRead read) noexcept {
  switch (read) {
    case DataFileRead::Ok: return LabTableLoad::Ok;
    case DataFileRead::CannotOpen: return LabTableLoad::CannotOpen;
    case DataFileRead::BadSize: return LabTableLoad::WrongSize;
    case DataFileRead::ReadFailed: break;
  }
  return LabTableLoad::ReadFailed;
}

// The table file read last and its bytes; callers keep their own reference,
// so a table read anew while another call still uses the old one is safe.
struct KeptLabTable {
  std::mutex lock;
  FileIdentity identity;
  std::shared_ptr<const LabTable> table;
};

KeptLabTable& kept_lab_table() {
  static KeptLabTable kept;
  return kept;
}

}  // namespace

LabTableLoad LoadLabTable(const std::string& path, LabTable& out) {
  return lab_table_load(ReadDataFile(path, out.bytes, lab_table_size));
}

LabTableLoad LoadKeptLabTable(const std::string& path, std::shared_ptr<const LabTable>& out) {
  out.reset();
  KeptLabTable& kept = kept_lab_table();
  std::lock_guard<std::mutex> guard(kept.lock);
  FileIdentity identity = kept.table ? kept.identity : FileIdentity{};
  bool unchanged = false;
  auto fresh = std::make_shared<LabTable>();
  const LabTableLoad result =
      lab_table_load(ReadDataFileUnlessHeld(path, fresh->bytes, lab_table_size, identity, unchanged));
  if (result != LabTableLoad::Ok) return result;
  if (!unchanged) {
    kept.table = std::move(fresh);
    kept.identity = identity;
  }
  out = kept.table;
  return result;
}

Lab LabFromTableIndex(const uint8_t* tableBytes, uint32_t index) noexcept {
  const auto v = ::tavrin::colour::lab_table_entry(tableBytes, index);
  return Lab{v[0] / 100.0, v[1] / 100.0, v[2] / 100.0};
}

Lab LabFromTable(const uint8_t* tableBytes, uint8_t r, uint8_t g, uint8_t b) noexcept {
  return LabFromTableIndex(tableBytes, LabIndex(r, g, b));
}

Lab LabFromTable(const LabTable& table, uint8_t r, uint8_t g, uint8_t b) noexcept {
  return LabFromTable(table.bytes.data(), r, g, b);
}

Lab SrgbToLab(uint8_t r8, uint8_t g8, uint8_t b8) noexcept {
  const double r = linearise(r8), g = linearise(g8), b = linearise(b8);
  const double X = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double Y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
  const double Z = (0.0193339 * r + 0.119192 * g + 0.9503041 * b) / 1.08883;
  const double fx = lab_f(X), fy = lab_f(Y), fz = lab_f(Z);
  return Lab{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Rgb8 LabToSrgb(const Lab& lab) noexcept {
  const double fy = (lab.L + 16.0) / 116.0;
  const double fx = fy + lab.a / 500.0;
  const double fz = fy - lab.b / 200.0;
  const double X = lab_finv(fx) * 0.95047;
  const double Y = lab_finv(fy);
  const double Z = lab_finv(fz) * 1.08883;
  const double r = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
  const double g = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
  const double b = 0.0557 * X - 0.2040 * Y + 1.0570 * Z;
  return Rgb8{encode_channel(r), encode_channel(g), encode_channel(b)};
}

double DeltaE2000(const Lab& x, const Lab& y) noexcept {
  const double C1 = chroma(x.a, x.b), C2 = chroma(y.a, y.b);
  const double Cbar = (C1 + C2) / 2.0;
  const double Cbar7 = pow7(Cbar);
  const double G = 0.5 * (1.0 - std::sqrt(Cbar7 / (Cbar7 + kPow25_7)));
  const double a1 = (1.0 + G) * x.a, a2 = (1.0 + G) * y.a;
  const double C1p = chroma(a1, x.b), C2p = chroma(a2, y.b);
  const double h1p = hue_degrees(x.b, a1), h2p = hue_degrees(y.b, a2);

  const double dLp = y.L - x.L;
  const double dCp = C2p - C1p;
  const double prodC = C1p * C2p;
  double dhp = 0.0;
  if (prodC != 0.0) {
    dhp = h2p - h1p;
    if (dhp > 180.0) dhp -= 360.0;
    else if (dhp < -180.0) dhp += 360.0;
  }
  const double dHp = 2.0 * std::sqrt(prodC) * std::sin(dhp / 2.0 * kDeg);

  const double Lbarp = (x.L + y.L) / 2.0;
  const double Cbarp = (C1p + C2p) / 2.0;
  double hbarp;
  if (prodC == 0.0) {
    hbarp = h1p + h2p;
  } else if (std::fabs(h1p - h2p) > 180.0) {
    hbarp = (h1p + h2p < 360.0) ? (h1p + h2p + 360.0) / 2.0 : (h1p + h2p - 360.0) / 2.0;
  } else {
    hbarp = (h1p + h2p) / 2.0;
  }

  const double T = 1.0 - 0.17 * std::cos((hbarp - 30.0) * kDeg) + 0.24 * std::cos(2.0 * hbarp * kDeg) +
                   0.32 * std::cos((3.0 * hbarp + 6.0) * kDeg) - 0.20 * std::cos((4.0 * hbarp - 63.0) * kDeg);
  const double Lm50sq = (Lbarp - 50.0) * (Lbarp - 50.0);
  const double SL = 1.0 + 0.015 * Lm50sq / std::sqrt(20.0 + Lm50sq);
  const double SC = 1.0 + 0.045 * Cbarp;
  const double SH = 1.0 + 0.015 * Cbarp * T;
  const double dTheta = 30.0 * std::exp(-((hbarp - 275.0) / 25.0) * ((hbarp - 275.0) / 25.0));
  const double Cbarp7 = pow7(Cbarp);
  const double RC = 2.0 * std::sqrt(Cbarp7 / (Cbarp7 + kPow25_7));
  const double RT = -std::sin(2.0 * dTheta * kDeg) * RC;

  const double tL = dLp / SL, tC = dCp / SC, tH = dHp / SH;
  const double sum = tL * tL + tC * tC + tH * tH + RT * tC * tH;
  return std::sqrt(sum > 0.0 ? sum : 0.0);
}

HueSat HueSaturation(uint8_t r8, uint8_t g8, uint8_t b8) noexcept {
  const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
  const double mx = std::fmax(r, std::fmax(g, b));
  const double mn = std::fmin(r, std::fmin(g, b));
  const double d = mx - mn;
  HueSat out;
  out.saturation = (mx == 0.0 ? 0.0 : d / mx) * 255.0;
  if (d == 0.0) return out;
  double h;
  if (r == mx) h = std::fmod((g - b) / d, 6.0);
  else if (g == mx) h = (b - r) / d + 2.0;
  else h = (r - g) / d + 4.0;
  h *= 60.0;
  if (h < 0) h += 360.0;
  out.hue = h / 360.0 * 255.0;
  return out;
}

Rgb8 SplitColourValue(double value) noexcept {
  uint64_t v = 0;
  if (std::isfinite(value) && value > -9.2e18 && value < 9.2e18) {
    v = static_cast<uint64_t>(static_cast<int64_t>(value));
  }
  return Rgb8{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
              static_cast<uint8_t>((v >> 16) & 0xFF)};
}

}  // namespace tavrin::ext
