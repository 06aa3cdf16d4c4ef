// The animated film of a run: frames only where the picture changed, cropped to what
// changed, delays whose running sum follows virtual time, a palette per frame (exact
// when the frame has few colours, a median cut otherwise), and the Dock's hold-to-quit
// filmed by mirelo-sim --film.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "render/GifFilm.h"
#include "scenario/MireloSim.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// A picture (2 pixels per point) of one colour, with a square of another at (x, y).
std::shared_ptr<NSBitmapImageRep> Picture(int w, int h, std::uint8_t grey, int x = -1, int y = -1,
                                          int side = 0, std::uint8_t red = 0) {
  auto p = std::make_shared<NSBitmapImageRep>(w, h, 4, true);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      std::uint8_t* s = p->bitmapData() + j * p->bytesPerRow() + 4 * i;
      bool in = i >= x && i < x + side && j >= y && j < y + side;
      s[0] = in ? red : grey, s[1] = in ? 0 : grey, s[2] = in ? 0 : grey, s[3] = 255;
    }
  return p;
}

struct Decoded {
  GifFileType* gif = nullptr;
  explicit Decoded(const fs::path& path) {
    int error = 0;
    gif = DGifOpenFileName(path.c_str(), &error);
    if (gif && DGifSlurp(gif) == GIF_ERROR) {
      DGifCloseFile(gif, &error);
      gif = nullptr;
    }
  }
  ~Decoded() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
  int delay(int frame) const {
    GraphicsControlBlock gcb;
    DGifSavedExtensionToGCB(gif, frame, &gcb);
    return gcb.DelayTime;
  }
};

TEST(GifFilm, OnlyChangesMakeFramesCroppedToWhatChangedWithDelaysFollowingTime) {
  TempDir dir;
  sim::GifFilm film;
  std::string error;
  ASSERT_TRUE(film.open(dir / "film.gif", &error)) << error;
  // 30 frames a second for 1 s: a red square moves right for 10 frames, then rests.
  for (int k = 0; k <= 30; ++k) {
    const int x = 50 + 10 * std::min(k, 10);
    film.add(k / 30.0, *Picture(400, 200, 40, x, 100, 20, 250));
  }
  ASSERT_TRUE(film.finish(1.5));
  EXPECT_EQ(film.width(), 400);
  EXPECT_EQ(film.height(), 200);
  ASSERT_EQ(film.frameCount(), 11);  // the first picture and the 10 moves
  EXPECT_EQ(film.times().back(), 10 / 30.0);
  // 3.33 hundredths each, rounded so that the sum keeps up: 3, 4, 3, 3, 4, 3 ...; the
  // last frame lasts to the end.
  const std::vector<int> expected = {3, 4, 3, 3, 4, 3, 3, 4, 3, 3, 117};
  EXPECT_EQ(film.delays(), expected);
  EXPECT_EQ(std::accumulate(expected.begin(), expected.end(), 0), 150);

  Decoded gif(dir / "film.gif");
  ASSERT_TRUE(gif.gif);
  ASSERT_EQ(gif.gif->ImageCount, 11);
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(gif.delay(i), expected[i]) << i;
  // The first frame is whole; the next only the band with the time (84 x 17 pixels) and
  // the square's old and new places (x 50 to 80, y 100 to 120).
  EXPECT_EQ(gif.gif->SavedImages[0].ImageDesc.Width, 400);
  const GifImageDesc& second = gif.gif->SavedImages[1].ImageDesc;
  EXPECT_EQ(second.Left, 0);
  EXPECT_EQ(second.Top, 0);
  EXPECT_EQ(second.Width, 84);
  EXPECT_EQ(second.Height, 120);
  // Few colours: the palette holds them exactly (the square's red, the grey).
  const SavedImage& first = gif.gif->SavedImages[0];
  const ColorMapObject* map = first.ImageDesc.ColorMap;
  ASSERT_TRUE(map);
  const GifByteType at = first.RasterBits[110 * 400 + 60];  // inside the square
  EXPECT_EQ(map->Colors[at].Red, 250);
  EXPECT_EQ(map->Colors[at].Green, 0);
  const GifByteType grey = first.RasterBits[190 * 400 + 390];
  EXPECT_EQ(map->Colors[grey].Red, 40);
}

TEST(GifFilm, AFrameOfManyColoursGetsAPaletteOfItsOwn) {
  TempDir dir;
  sim::GifFilm film;
  ASSERT_TRUE(film.open(dir / "film.gif", nullptr));
  // A smooth gradient: 16384 colours where 256 fit.
  auto p = std::make_shared<NSBitmapImageRep>(128, 128, 4, true);
  for (int j = 0; j < 128; ++j)
    for (int i = 0; i < 128; ++i) {
      std::uint8_t* s = p->bitmapData() + j * p->bytesPerRow() + 4 * i;
      s[0] = static_cast<std::uint8_t>(2 * i + 1), s[1] = static_cast<std::uint8_t>(2 * j + 1);
      s[2] = static_cast<std::uint8_t>(i + j + 1), s[3] = 255;
    }
  film.add(0, *p);
  ASSERT_TRUE(film.finish(1));
  Decoded gif(dir / "film.gif");
  ASSERT_TRUE(gif.gif);
  const SavedImage& frame = gif.gif->SavedImages[0];
  ASSERT_EQ(frame.ImageDesc.ColorMap->ColorCount, 256);
  // Every pixel lands near its colour (truncating to 3, 3 and 2 bits a channel would be
  // off by 16 on average), away from the time band.
  int worst = 0;
  double total = 0;
  int n = 0;
  for (int y = 20; y < 128; ++y)
    for (int x = 0; x < 128; ++x, ++n) {
      const GifColorType& c = frame.ImageDesc.ColorMap->Colors[frame.RasterBits[y * 128 + x]];
      const int r = 2 * x + 1, g = 2 * y + 1, b = x + y + 1;
      const int e = std::max({std::abs(c.Red - r), std::abs(c.Green - g), std::abs(c.Blue - b)});
      worst = std::max(worst, e);
      total += e;
    }
  EXPECT_LE(worst, 16);
  EXPECT_LE(total / n, 6);
}

TEST(GifFilm, TheDocksHoldToQuitIsFilmedFrameByFrame) {
  TempDir dir;
  const fs::path scenarios = fs::path(MIRELO_SOURCE_DIR) / "scenarios";
  const auto script = dir.write("hold.json", R"({"until": 5, "steps": [
      {"at": 1.0, "tap": 589.5, "hold": 2.2}]})");
  std::ostringstream out, err;
  ASSERT_EQ(sim::scenario::RunMireloSim(
                ProgramMain,
                {"--world", (scenarios / "dock.json").string(), "--script", script.string(),
                 "--home", (dir / "home").string(), "--out", (dir / "out").string(), "--film",
                 (dir / "out/film.gif").string(), "--", "--dock"},
                out, err),
            0)
      << err.str();
  EXPECT_NE(out.str().find("quit Sketch"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("film: "), std::string::npos);
  Decoded gif(dir / "out/film.gif");
  ASSERT_TRUE(gif.gif);
  EXPECT_EQ(gif.gif->SWidth, 1085);
  EXPECT_EQ(gif.gif->SHeight, 30);
  // While the finger holds Sketch (1.1 s to 3.2 s: the picture shrinks, the red bar
  // grows) every sample is a frame of its own, 3 or 4 hundredths long; once the tile
  // is gone and the row rests, none.
  std::vector<double> times;
  double t = 0;
  int during = 0, delaysThen = 0, afterwards = 0;
  for (int i = 0; i < gif.gif->ImageCount; ++i) {
    const int d = gif.delay(i);
    if (t >= 1.2 && t < 3.1) {
      ++during;
      delaysThen += (d == 3 || d == 4) ? 1 : 0;
    }
    if (t >= 4.2) ++afterwards;
    t += d / 100.0;
  }
  EXPECT_GE(during, 50);
  EXPECT_EQ(delaysThen, during);
  EXPECT_EQ(afterwards, 0);
  // The delays add up to the run: 5 s from the first frame at 0.
  EXPECT_NEAR(t, 5.0, 1e-9);
  EXPECT_LT(fs::file_size(dir / "out/film.gif"), 1u << 20);
}

// The example of docs/scenarios.md: the demo filmed, screen and bar, 20 frames a second.
TEST(GifFilm, TheDemoFilmsTheScreenAndTheBar) {
  TempDir dir;
  std::ostringstream out, err;
  ASSERT_EQ(sim::scenario::RunMireloSim(
                ProgramMain,
                {"--home", (dir / "home").string(), "--out", (dir / "out").string(), "--film",
                 (dir / "out/film.gif").string(), "--film-of", "both", "--film-rate", "20"},
                out, err),
            0)
      << err.str();
  Decoded gif(dir / "out/film.gif");
  ASSERT_TRUE(gif.gif);
  EXPECT_EQ(gif.gif->SWidth, 1440);
  EXPECT_EQ(gif.gif->SHeight, 900 + 24 + 30 + 16);
  EXPECT_GT(gif.gif->ImageCount, 50);
  EXPECT_LE(gif.gif->ImageCount, 14 * 20 + 1);
  int total = 0;
  for (int i = 0; i < gif.gif->ImageCount; ++i)
    total += gif.delay(i);
  EXPECT_EQ(total, 1400);
  EXPECT_NE(out.str().find("film: " + std::to_string(gif.gif->ImageCount) + " frames, 1440 x 970"),
            std::string::npos)
      << out.str();
}

}  // namespace
