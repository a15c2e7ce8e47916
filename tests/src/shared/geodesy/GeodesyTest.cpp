/*
 * Tests geodesy conversions between lon, lat, alt vectors (element 0 is longitude) and the local
 * ENU and NED frames. The tests cover the origin mapping to zero, metres per thousandth of a
 * degree north and east, round trips, outputs that depend only on the arguments, refusal of short
 * vectors, and concurrent callers.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Geodesy.h"

namespace {

using Vec = std::vector<double>;

// Longitude and latitude differ, so a swap of the two shows.
const Vec kOrigin{121.5, 31.2, 4.0};

TEST(Geodesy, OriginMapsToZeroInBothLocalFrames) {
  // Both outputs are prefilled with 9s, so a conversion that skipped writing would fail the zero
  // check.
  Vec enu{9, 9, 9};
  Vec ned{9, 9, 9};
  ASSERT_TRUE(geodesy::ConvertLLAToENU(kOrigin, kOrigin, enu));
  ASSERT_TRUE(geodesy::ConvertLLAToNED(kOrigin, kOrigin, ned));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(enu[i], 0.0, 1e-6);
    EXPECT_NEAR(ned[i], 0.0, 1e-6);
  }
}

TEST(Geodesy, NorthAtTheEquatorIsAbout110Point6MetresPerMilliDegree) {
  const Vec origin{30.0, 0.0, 0.0};
  const Vec point{30.0, 0.001, 0.0};
  Vec ned{0, 0, 0};
  geodesy::ConvertLLAToNED(origin, point, ned);
  // At the equator, 0.001 degree of latitude is about 110.57 m north.
  EXPECT_NEAR(ned[0], 110.57, 0.05);
  EXPECT_NEAR(ned[1], 0.0, 1e-6);
  // NED down is positive, and a point on the ellipsoid away from the origin lies slightly below
  // the tangent plane, by well under a centimetre at this distance.
  EXPECT_GT(ned[2], 0.0);  // below the tangent plane
  EXPECT_LT(ned[2], 0.01);
  Vec enu{0, 0, 0};
  geodesy::ConvertLLAToENU(origin, point, enu);
  EXPECT_NEAR(enu[0], 0.0, 1e-6);
  // ENU is (east, north, up) and NED is (north, east, down), so enu[1] equals ned[0] and enu[2]
  // equals -ned[2].
  EXPECT_NEAR(enu[1], ned[0], 1e-9);
  EXPECT_NEAR(enu[2], -ned[2], 1e-9);
}

TEST(Geodesy, EastAtMidLatitudeShrinksWithTheCosine) {
  // 0.001 degree east at latitude 31.2 is about 111.32 m x cos(31.2 deg) = 95.3 m.
  const Vec point{kOrigin[0] + 0.001, kOrigin[1], kOrigin[2]};
  Vec ned{0, 0, 0};
  geodesy::ConvertLLAToNED(kOrigin, point, ned);
  EXPECT_NEAR(ned[1], 95.3, 0.2);
  EXPECT_NEAR(ned[0], 0.0, 0.01);
}

TEST(Geodesy, RoundTripsReturnTheLocalVector) {
  // The cases cover zero, mixed signs and offsets of kilometres, with heights both up and down.
  const std::vector<Vec> locals{{0, 0, 0}, {120.5, -340.25, 7.0}, {-2500, 1800, -30}};
  for (const Vec& local : locals) {
    Vec lla{0, 0, 0};
    Vec back{0, 0, 0};
    geodesy::ConvertENUToLLA(kOrigin, local, lla);
    geodesy::ConvertLLAToENU(kOrigin, lla, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], local[i], 1e-6) << "ENU " << i;
    geodesy::ConvertNEDToLLA(kOrigin, local, lla);
    geodesy::ConvertLLAToNED(kOrigin, lla, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], local[i], 1e-6) << "NED " << i;
  }
  // NED north is ENU north: the same local offset lands on the same point.
  Vec viaNed{0, 0, 0};
  Vec viaEnu{0, 0, 0};
  // NED {200, 100, -5} is 200 m north, 100 m east and 5 m up, which is the same offset as ENU
  // {100, 200, 5}.
  geodesy::ConvertNEDToLLA(kOrigin, {200, 100, -5}, viaNed);
  geodesy::ConvertENUToLLA(kOrigin, {100, 200, 5}, viaEnu);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(viaNed[i], viaEnu[i], 1e-9);
  EXPECT_GT(viaNed[1], kOrigin[1]);  // north raises the latitude (element 1)
  EXPECT_GT(viaNed[0], kOrigin[0]);  // east raises the longitude (element 0)
}

TEST(Geodesy, EachCallDependsOnlyOnItsArguments) {
  Vec first{0, 0, 0};
  Vec second{0, 0, 0};
  Vec other{0, 0, 0};
  const Vec point{121.51, 31.21, 0};
  geodesy::ConvertLLAToNED(kOrigin, point, first);
  // A call with a different origin runs between the two identical calls, so state carried from one
  // call to the next would make first and second differ.
  geodesy::ConvertLLAToNED({0, 0, 0}, point, other);
  geodesy::ConvertLLAToNED(kOrigin, point, second);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}

TEST(Geodesy, ShortVectorsChangeNothing) {
  Vec result{7, 8, 9};
  // A two-element origin is refused, and the result vector keeps its old contents.
  EXPECT_FALSE(geodesy::ConvertLLAToNED({1, 2}, {1, 2, 3}, result));
  EXPECT_FALSE(geodesy::ConvertNEDToLLA({1, 2, 3}, {}, result));
  Vec shortResult{1};
  // A result vector that is too short is refused rather than resized.
  EXPECT_FALSE(geodesy::ConvertLLAToENU(kOrigin, kOrigin, shortResult));
  EXPECT_EQ(result, (Vec{7, 8, 9}));
  EXPECT_EQ(shortResult, Vec{1});
}

TEST(Geodesy, ConcurrentCallersOfOneHelperGetTheirOwnOrigin) {
  // Each thread converts against its own origin 2000 times. A shared origin between calls would
  // push some result off by far more than 0.5 m, because the two expected norths differ by about
  // 1.1 m.
  auto worker = [](Vec origin, double expectedNorth, bool* ok) {
    for (int i = 0; i < 2000; ++i) {
      Vec ned{0, 0, 0};
      geodesy::ConvertLLAToNED(origin, {origin[0], origin[1] + 0.001, origin[2]}, ned);
      if (std::abs(ned[0] - expectedNorth) > 0.5) *ok = false;
    }
  };
  bool okEquator = true;
  bool okNorth = true;
  // 0.001 degree of latitude: about 110.6 m at the equator, 111.7 m at 80 degrees north.
  std::thread a(worker, Vec{10, 0, 0}, 110.57, &okEquator);
  std::thread b(worker, Vec{10, 80, 0}, 111.66, &okNorth);
  a.join();
  b.join();
  EXPECT_TRUE(okEquator);
  EXPECT_TRUE(okNorth);
}

}  // namespace
