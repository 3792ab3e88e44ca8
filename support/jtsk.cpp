#include "support/jtsk.h"

#include <cmath>
#include <numbers>

namespace vk {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kArcSec = kDeg / 3600.0;

struct Ellipsoid {
  double a;   // semi-major axis, m
  double e2;  // first eccentricity squared
};

constexpr Ellipsoid ellipsoidFromFlattening(double a, double invF) {
  const double f = 1.0 / invF;
  return {a, f * (2.0 - f)};
}

constexpr Ellipsoid kWgs84 = ellipsoidFromFlattening(6378137.0, 298.257223563);
constexpr Ellipsoid kBessel = ellipsoidFromFlattening(6377397.155, 299.1528128);

// The published S-JTSK -> WGS 84 parameters in the position-vector convention:
// Xwgs = T + (1 + s) * R * Xjtsk with the small-angle rotation matrix R. We need the other direction.
constexpr double kTx = 570.69, kTy = 85.69, kTz = 462.84;
constexpr double kRx = 4.99821 * kArcSec, kRy = 1.58676 * kArcSec, kRz = 5.2611 * kArcSec;
constexpr double kScale = 3.5623e-6;

// Krovak projection on the Bessel ellipsoid (EPSG method 9819, south-west orientated).
constexpr double kLatC = 49.5 * kDeg;                                // projection centre
constexpr double kLon0 = (24.0 + 50.0 / 60.0) * kDeg;                // 42 deg 30' east of Ferro
constexpr double kConeAxis = (30.0 + 17.0 / 60.0 + 17.30311 / 3600.0) * kDeg;  // co-latitude
constexpr double kLatP = 78.5 * kDeg;                                // pseudo-standard parallel
constexpr double kScaleP = 0.9999;

constexpr int kMaxLatitudeSteps = 100;
constexpr double kLatitudeTolerance = 1e-12;  // radians, about 6 micrometres on the ground

struct Vec3 {
  double x, y, z;
};

Vec3 geodeticToGeocentric(double lat, double lon, double h, const Ellipsoid& e) {
  const double sinLat = std::sin(lat);
  const double n = e.a / std::sqrt(1.0 - e.e2 * sinLat * sinLat);
  const double r = (n + h) * std::cos(lat);
  return {r * std::cos(lon), r * std::sin(lon), (n * (1.0 - e.e2) + h) * sinLat};
}

// Inverse of the published transformation; the transposed small-angle matrix serves as the inverse
// rotation, exact to well below a millimetre for rotations of a few arc seconds.
Vec3 wgs84ToBesselGeocentric(const Vec3& w) {
  const double k = 1.0 / (1.0 + kScale);
  const double dx = (w.x - kTx) * k, dy = (w.y - kTy) * k, dz = (w.z - kTz) * k;
  return {dx + kRz * dy - kRy * dz,
          -kRz * dx + dy + kRx * dz,
          kRy * dx - kRx * dy + dz};
}

// Fixed-point iteration lat = atan2(z + e2 * N(lat) * sin(lat), p). It needs no height and stays
// defined on the polar axis; it contracts by about e2 per step near the surface but can fail deep
// inside the ellipsoid, hence the step limit. NaN never satisfies the test, so it fails too.
bool geocentricToGeodetic(const Vec3& g, const Ellipsoid& e, double& lat, double& lon) {
  const double p = std::hypot(g.x, g.y);
  lon = std::atan2(g.y, g.x);
  lat = std::atan2(g.z, p * (1.0 - e.e2));
  for (int step = 0; step < kMaxLatitudeSteps; ++step) {
    const double sinLat = std::sin(lat);
    const double n = e.a / std::sqrt(1.0 - e.e2 * sinLat * sinLat);
    const double next = std::atan2(g.z + e.e2 * n * sinLat, p);
    const double change = std::fabs(next - lat);
    lat = next;
    if (change < kLatitudeTolerance) return true;
  }
  return false;
}

// Conformal latitude factor tan(lat/2 + pi/4) / ((1 + e sin lat) / (1 - e sin lat))^(e/2).
double isometricTerm(double lat, double e, double power) {
  const double es = e * std::sin(lat);
  return std::pow(std::tan(lat / 2.0 + kPi / 4.0), power) /
         std::pow((1.0 + es) / (1.0 - es), e * power / 2.0);
}

// Bessel latitude and longitude (radians, Greenwich) to southing x and westing y.
void krovak(double lat, double lon, double& y, double& x) {
  const double e2 = kBessel.e2;
  const double e = std::sqrt(e2);
  const double sinC = std::sin(kLatC);
  const double cosC = std::cos(kLatC);
  const double a = kBessel.a * std::sqrt(1.0 - e2) / (1.0 - e2 * sinC * sinC);
  const double b = std::sqrt(1.0 + e2 * std::pow(cosC, 4) / (1.0 - e2));
  const double gamma0 = std::asin(sinC / b);
  const double t0 = std::tan(kPi / 4.0 + gamma0 / 2.0) / isometricTerm(kLatC, e, b);
  const double n = std::sin(kLatP);
  const double r0 = kScaleP * a / std::tan(kLatP);

  // Gaussian sphere, then the oblique frame whose pole is the cone axis.
  const double u = 2.0 * (std::atan(t0 * isometricTerm(lat, e, b)) - kPi / 4.0);
  const double v = b * (kLon0 - lon);
  const double px = std::cos(u) * std::cos(v), py = std::cos(u) * std::sin(v), pz = std::sin(u);
  const double ox = std::cos(kConeAxis) * px - std::sin(kConeAxis) * pz;
  const double oz = std::sin(kConeAxis) * px + std::cos(kConeAxis) * pz;
  const double t = std::atan2(oz, std::hypot(ox, py));
  const double d = std::atan2(py, ox);

  const double theta = n * d;
  const double r = r0 * std::pow(std::tan(kPi / 4.0 + kLatP / 2.0) / std::tan(t / 2.0 + kPi / 4.0), n);
  x = r * std::cos(theta);
  y = r * std::sin(theta);
}

}  // namespace

bool wgs84ToJtsk(double latDeg, double lonDeg, double height, double& y, double& x) {
  const Vec3 wgs = geodeticToGeocentric(latDeg * kDeg, lonDeg * kDeg, height, kWgs84);
  double lat = 0.0, lon = 0.0;
  if (!geocentricToGeodetic(wgs84ToBesselGeocentric(wgs), kBessel, lat, lon)) return false;
  krovak(lat, lon, y, x);
  // Only the antipode of the cone vertex maps to infinity.
  return std::isfinite(y) && std::isfinite(x);
}

}  // namespace vk
