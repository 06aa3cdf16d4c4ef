// What is read from a picture of the bar: the column profile, the rough button frames
// it gives, the beacon of the program's surface, and whether two pictures are the same.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "barreading/BarPicture.h"
#include "barreading/Verification.h"
#include "support/Rig.h"

namespace {

// A black picture; `alphaFirst` puts the alpha sample before the colour samples.
std::shared_ptr<NSBitmapImageRep> Black(int w, int h, int samples = 4, bool alphaFirst = false) {
  auto p = std::make_shared<NSBitmapImageRep>(w, h, samples, samples == 4, alphaFirst);
  std::uint8_t* data = p->bitmapData();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = data + y * p->bytesPerRow() + x * samples;
      for (int s = 0; s < samples; ++s)
        px[s] = 0;
      if (samples == 4) px[alphaFirst ? 0 : 3] = 255;
    }
  return p;
}

// Sets one pixel's colour samples (0 ... 255), leaving its alpha.
void Put(NSBitmapImageRep& p, int x, int y, int r, int g, int b) {
  std::uint8_t* px = p.bitmapData() + y * p.bytesPerRow() + x * p.samplesPerPixel() +
                     (p.hasAlpha() && p.alphaFirst() ? 1 : 0);
  px[0] = static_cast<std::uint8_t>(r);
  px[1] = static_cast<std::uint8_t>(g);
  px[2] = static_cast<std::uint8_t>(b);
}

TEST(ColumnProfile, ColumnsAreReadNearTheirTopAndBottomAndProbedInBetween) {
  struct Case {
    const char* what;
    int height;
    std::vector<int> litRows;
    int value = 32;  // the red sample of the lit pixels
    char byte;
  };
  const Case cases[] = {
      {"dark", 60, {}, 32, 0},
      {"lit only at row 4", 60, {4}, 32, 1},
      {"lit at rows 4 and H - 5", 60, {4, 55}, 32, 3},
      {"lit only at row H - 5", 60, {55}, 32, 1},
      {"a sample of 31 is dark", 60, {4, 55}, 31, 0},
      {"rows 3 and H - 4 are not the edge rows", 60, {3, 56}, 32, 0},
      {"dark at both ends, lit at row 20", 60, {20}, 32, 1},
      {"row 22 lies between the probes", 60, {22}, 32, 0},
      {"row 48 is the last probe of H = 60", 60, {48}, 32, 1},
      {"row 52 is not probed", 60, {52}, 32, 0},
      {"H = 17 probes row 8", 17, {8}, 32, 1},
      {"H = 16 is not probed", 16, {8}, 32, 0},
      {"H = 12 is read at its edges", 12, {4, 7}, 32, 3},
      {"H = 11 is not read", 11, {4, 6}, 32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Black(8, c.height);
    for (int y : c.litRows)
      Put(*p, 5, y, c.value, 0, 0);
    const std::string profile = ColumnProfile(*p);
    ASSERT_EQ(profile.size(), 8u);
    EXPECT_EQ(profile[5], c.byte);
    EXPECT_EQ(profile[4], 0) << "a neighbouring column stays dark";
  }
}

TEST(ColumnProfile, AnySampleLightsAColumnAndAlphaIsNoColour) {
  for (bool alphaFirst : {false, true}) {
    SCOPED_TRACE(alphaFirst ? "alpha first" : "alpha last");
    auto p = Black(4, 60, 4, alphaFirst);
    Put(*p, 0, 4, 0, 200, 0);
    Put(*p, 1, 55, 0, 0, 200);
    Put(*p, 2, 4, 200, 0, 0);
    Put(*p, 2, 55, 0, 200, 0);
    // Column 3: opaque alpha and dark colours.
    EXPECT_EQ(ColumnProfile(*p), std::string("\1\1\3\0", 4));
  }
  auto rgb = Black(2, 60, 3);
  Put(*rgb, 1, 30 - 2, 100, 100, 100);  // row 28: probed
  EXPECT_EQ(ColumnProfile(*rgb), std::string("\0\1", 2));
}

TEST(FramesFromProfile, RunsOfFullHeightColumnsBecomeWidenedFullHeightFrames) {
  // A 2170-pixel picture of a 1085-point bar: 2 pixels a point, buttons from 32 columns.
  const double scale = 2170.0 / 1085;
  auto profile = [](std::vector<std::pair<int, int>> runs, char byte = 3) {
    std::string p(2170, '\1');
    for (auto [start, length] : runs)
      for (int x = start; x < start + length; ++x)
        p[x] = byte;
    return p;
  };
  struct Case {
    const char* what;
    std::string profile;
    std::vector<CGRect> frames;
  };
  const Case cases[] = {
      {"31 columns are dropped", profile({{100, 31}}), {}},
      {"32 columns are kept", profile({{100, 32}}), {CGRect(48, 0, 20, 30)}},
      {"40 columns at 100", profile({{100, 40}}), {CGRect(48, 0, 24, 30)}},
      {"bit value 1 alone is no run", profile({{100, 40}}, 1), {}},
      {"two runs one column apart",
       profile({{0, 40}, {41, 40}}),
       {CGRect(-2, 0, 24, 30), CGRect(18.5, 0, 24, 30)}},
      {"a run to the last column ends there", profile({{2130, 40}}), {CGRect(1063, 0, 24, 30)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FramesFromProfile(c.profile, scale, 30), c.frames);
  }
  EXPECT_TRUE(FramesFromProfile(profile({{100, 40}}), 0, 30).empty()) << "no scale, no frames";
}

TEST(Beacon, OnlyADarkGreenPixelAtTheBottomLeftIsTheBeacon) {
  struct Case {
    const char* what;
    int r, g, b;
    bool found;
  };
  // Samples out of 255: 0.1 is 25.5, 0.02 is 5.1, 0.06 is 15.3, 0.3 is 76.5.
  const Case cases[] = {
      {"(0, 0.1, 0.02)", 0, 26, 5, true},
      {"(0.06, 0.1, 0.02): green not above twice red", 15, 26, 5, false},
      {"green just above twice red", 12, 25, 5, true},
      {"pure green 0.3 is too bright", 0, 77, 0, false},
      {"green 0.247 is dark enough", 0, 63, 0, true},
      {"green 0.251 is not", 0, 64, 0, false},
      {"green 0.043 is bright enough", 0, 11, 0, true},
      {"green 0.039 is not", 0, 10, 0, false},
      {"blue holds the green back as red does", 0, 26, 13, false},
  };
  for (bool alphaFirst : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (alphaFirst ? ", alpha first" : ""));
      auto p = Black(10, 60, 4, alphaFirst);
      Put(*p, 1, 58, c.r, c.g, c.b);
      EXPECT_EQ(BeaconFound(p.get()), c.found);
    }
  // The pixel must be exactly at x = 1 in the second row from the bottom.
  for (auto [x, y] : {std::pair{0, 58}, {2, 58}, {1, 57}, {1, 59}}) {
    auto p = Black(10, 60);
    Put(*p, x, y, 0, 26, 5);
    EXPECT_FALSE(BeaconFound(p.get())) << x << ", " << y;
  }
  auto small = Black(10, 3);
  Put(*small, 1, 1, 0, 26, 5);
  EXPECT_FALSE(BeaconFound(small.get())) << "fewer than 4 rows";
  auto four = Black(10, 4, 3);
  Put(*four, 1, 2, 0, 26, 5);
  EXPECT_TRUE(BeaconFound(four.get())) << "4 rows of 3 samples";
  // The narrowest picture with the beacon's column is two pixels wide. One pixel wide,
  // it has no such column: what lies after the row's end (the next row's first pixel)
  // is not looked at.
  auto two = Black(2, 60);
  Put(*two, 1, 58, 0, 26, 5);
  EXPECT_TRUE(BeaconFound(two.get())) << "2 columns";
  auto one = Black(1, 60);
  Put(*one, 0, 59, 0, 26, 5);
  EXPECT_FALSE(BeaconFound(one.get())) << "1 column";
  EXPECT_FALSE(BeaconFound(nullptr));
}

TEST(SamePicture, OnlyTheSameLayoutWithTheSamePixelsIsTheSame) {
  auto a = Black(10, 20), b = Black(10, 20);
  EXPECT_TRUE(SamePicture(*a, *b));
  Put(*b, 9, 19, 0, 0, 1);
  EXPECT_FALSE(SamePicture(*a, *b));
  EXPECT_FALSE(SamePicture(*a, *Black(20, 10)));
  EXPECT_FALSE(SamePicture(*Black(10, 20, 3), *Black(10, 20, 4)));
}

}  // namespace
