#include "support/jtsk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vk {
namespace {

struct JtskCase {
  const char* name;
  double lat, lon, height;  // WGS 84
  double y, x;              // expected S-JTSK westing and southing
};

// Produced by PROJ 9.1.1 with the same seven parameters, as a Helmert pipeline (projinfo shows
// "+inv +proj=helmert ... +convention=position_vector", no grid, no ballpark step), by one command
// written here on four lines:
//   echo "lon lat h" | cs2cs -f %.4f
//     +proj=longlat +ellps=WGS84 +towgs84=0,0,0 +type=crs +to
//     +proj=krovak +lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813975277778 +k=0.9999
//     +x_0=0 +y_0=0 +ellps=bessel +towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.5623
//     +units=m +type=crs
// cs2cs prints easting = -y and northing = -x; the signs are flipped here. The height rows matter:
// heights 0 and 1600 m lie 2.4 cm apart, and a wrong scale sign moves points by up to 15 cm.
constexpr JtskCase kCases[] = {
    {"Praha", 50.0875, 14.4214, 300, 742798.8288, 1043010.5760},
    {"PrahaEllipsoid", 50.0875, 14.4214, 0, 742798.8256, 1043010.5727},
    {"PrahaHigh", 50.0875, 14.4214, 1600, 742798.8427, 1043010.5901},
    {"Brno", 49.1951, 16.6068, 250, 598248.8485, 1160744.8021},
    {"Ostrava", 49.8209, 18.2625, 260, 472182.0215, 1103062.9781},
    {"Liberec", 50.7663, 15.0543, 400, 688246.9462, 974109.6351},
    {"CeskeBudejovice", 48.9745, 14.4743, 390, 755834.5018, 1166161.2352},
    {"As", 50.2239, 12.1950, 650, 897767.8830, 1003979.6776},
    {"Plzen", 49.7475, 13.3776, 310, 822398.7167, 1069697.4840},
    {"Sluknov", 51.0550, 14.3150, 350, 735521.2773, 935372.0794},
    {"Bratislava", 48.1486, 17.1077, 180, 573685.4049, 1280323.1400},
    {"BratislavaBelowEllipsoid", 48.1486, 17.1077, -100, 573685.4009, 1280323.1382},
    {"Zilina", 49.2231, 18.7394, 350, 443265.5579, 1172173.6463},
    {"LomnickyStit", 49.1953, 20.2131, 2634, 336370.8495, 1182760.9050},
    {"Kosice", 48.7164, 21.2611, 250, 262578.7337, 1240037.2516},
    {"NovaSedlica", 49.0567, 22.5153, 400, 169219.5969, 1205756.1558},
    {"Komarno", 47.7631, 18.1286, 110, 501807.3924, 1330179.0086},
};

// The reference is printed to 0.1 mm; our result matches it to that rounding.
constexpr double kTolerance = 0.001;

class JtskGrid : public testing::TestWithParam<JtskCase> {};

TEST_P(JtskGrid, MatchesHelmertPipeline) {
  const JtskCase& c = GetParam();
  double y = 0.0, x = 0.0;
  ASSERT_TRUE(wgs84ToJtsk(c.lat, c.lon, c.height, y, x));
  EXPECT_NEAR(y, c.y, kTolerance);
  EXPECT_NEAR(x, c.x, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Jtsk, JtskGrid, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<JtskCase>& info) {
                           return std::string(info.param.name);
                         });

// The Krovak example of the EPSG guidance note: Bessel 50 deg 12' 32.442" N, 16 deg 50' 59.179" E,
// X = 1050538.63, Y = 568991.00. Its WGS 84 position (Bessel height 0) comes from the inverse of the
// same seven parameters (one command):
//   echo "16d50'59.179\"E 50d12'32.442\"N 0" | cs2cs --3d -f %.9f
//     +proj=longlat +ellps=bessel +towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.5623
//     +type=crs +to +proj=longlat +ellps=WGS84 +towgs84=0,0,0 +type=crs
TEST(JtskKnownPoint, KrovakExampleOfTheGuidanceNote) {
  double y = 0.0, x = 0.0;
  ASSERT_TRUE(wgs84ToJtsk(50.208298297, 16.848327860, 43.118599317, y, x));
  EXPECT_NEAR(y, 568991.00, 0.01);
  EXPECT_NEAR(x, 1050538.63, 0.01);
}

TEST(JtskKnownPoint, LongitudeIsTakenModulo360) {
  double y1 = 0.0, x1 = 0.0, y2 = 0.0, x2 = 0.0;
  ASSERT_TRUE(wgs84ToJtsk(50.0875, 14.4214, 300, y1, x1));
  ASSERT_TRUE(wgs84ToJtsk(50.0875, 14.4214 + 360.0, 300, y2, x2));
  EXPECT_NEAR(y2, y1, 1e-6);
  EXPECT_NEAR(x2, x1, 1e-6);
}

struct JtskBadInput {
  const char* name;
  double lat, lon, height;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The last row lies about 38 km from the earth's centre, where the latitude iteration oscillates.
constexpr JtskBadInput kBadInputs[] = {
    {"NanLatitude", kNaN, 14.0, 0.0},
    {"NanLongitude", 50.0, kNaN, 0.0},
    {"InfiniteHeight", 50.0, 14.0, kInf},
    {"InfiniteLongitude", 50.0, kInf, 0.0},
    {"NearEarthCentre", -25.0, 15.0, -6.34e6},
};

class JtskFailure : public testing::TestWithParam<JtskBadInput> {};

TEST_P(JtskFailure, ReturnsFalse) {
  const JtskBadInput& c = GetParam();
  double y = 0.0, x = 0.0;
  EXPECT_FALSE(wgs84ToJtsk(c.lat, c.lon, c.height, y, x));
}

INSTANTIATE_TEST_SUITE_P(Jtsk, JtskFailure, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<JtskBadInput>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vk
