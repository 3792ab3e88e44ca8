// WGS 84 to the S-JTSK grid: seven-parameter Helmert transformation onto the Bessel 1841 ellipsoid,
// then the Krovak projection (positive southing/westing values, as the national grid writes them).
#pragma once

namespace vk {

// Latitude and longitude in degrees, ellipsoidal height in metres. Returns false when the latitude
// iteration does not converge within 100 steps.
bool wgs84ToJtsk(double latDeg, double lonDeg, double height, double& y, double& x);

}  // namespace vk
