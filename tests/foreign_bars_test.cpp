// Whose bar a cover shows: the fit of an application's button frames to the lit
// columns of a picture, the choice of the best full-width bar among the candidates,
// and the applications remembered for having full-width bars.
#include <gtest/gtest.h>

#include "barreading/ForeignBars.h"
#include "platform/UserDefaults.h"
#include "support/Rig.h"

using testing_support::kDemoApp;
using testing_support::Rig;
using testing_support::WorldWith;

namespace {

// A profile of `width` columns, lit over [from, to) pixel ranges.
std::string Profile(int width, const std::vector<std::pair<int, int>>& lit) {
  std::string p(static_cast<std::size_t>(width), '\0');
  for (auto [from, to] : lit)
    for (int c = from; c < to; ++c)
      p[static_cast<std::size_t>(c)] = 3;
  return p;
}

// An accessory application with a full-width bar up: buttons at these (x, width), and
// `blanks` frames that draw nothing (empty groups) after them.
std::string Overlay(const std::string& name, const std::vector<std::pair<double, double>>& buttons,
                    int blanks = 0, const std::string& more = "") {
  std::string children;
  for (auto [x, width] : buttons)
    children += std::string(children.empty() ? "" : ",") + R"({"title": "B", "frame": [)" +
                std::to_string(x) + ", " + std::to_string(width) + "]}";
  for (int i = 0; i < blanks; ++i)
    children += R"(, {"kind": "group", "frame": [)" + std::to_string(900 + 40 * i) + ", 30]}";
  return R"({"name": ")" + name + R"(", "bundleID": "com.example.)" + name +
         R"(", "policy": "accessory", "modalPresented": true, "modalBar": {"children": [)" +
         children + "]}" + more + "}";
}

// The demo app in front and these applications; the pointer enters the bar over the
// front-most full-width bar and the cover's fitting has run.
struct FittingRig : Rig {
  explicit FittingRig(const std::string& apps, const std::string& more = "{}")
      : Rig(WorldWith(R"({"apps": [)" + kDemoApp + "," + apps + "]}", more)) {
    enterAt(60);
    runFor(0.6);
  }
};

std::vector<std::string> Background() {
  std::vector<std::string> out;
  if (auto list = NSUserDefaults::standardUserDefaults().arrayForKey("BackgroundBarApps"))
    for (const auto& v : *list)
      out.push_back(v.string() ? *v.string() : "?");
  return out;
}

}  // namespace

TEST(FrameFit, CountsTheFramesWhoseLitColumnsAreCentredWithinTwoPoints) {
  // Scale 2, a bar of 1000 points; each case fits frames to one lit profile.
  const std::string lit = Profile(2000, {
                                            {200, 300},   // under [100, 150) exactly
                                            {408, 508},   // [200, 250) moved right 2 points
                                            {610, 710},   // [300, 350) moved right 2.5 points
                                            {1000, 1400}  // wide: [500, 700)
                                        });
  struct Case {
    const char* name;
    std::vector<CGRect> frames;
    double fit;
  };
  const std::vector<Case> cases = {
      {"centred", {CGRect(100, 0, 50, 30)}, 1},
      {"2 points off", {CGRect(200, 0, 50, 30)}, 1},
      {"2.5 points off", {CGRect(300, 0, 50, 30)}, 0},
      {"nothing lit", {CGRect(800, 0, 50, 30)}, 0},
      {"four of five",
       {CGRect(100, 0, 50, 30), CGRect(200, 0, 50, 30), CGRect(100, 0, 50, 30),
        CGRect(200, 0, 50, 30), CGRect(800, 0, 50, 30)},
       0.8},
      // 30 % of the bar is compared, wider is not.
      {"300 wide", {CGRect(450, 0, 300, 30)}, 1},
      {"301 wide, with one that fits", {CGRect(450, 0, 301, 30), CGRect(100, 0, 50, 30)}, 1},
      {"only too wide", {CGRect(450, 0, 301, 30)}, 0},
      // 8 points are compared, narrower are not.
      {"8 wide", {CGRect(104, 0, 8, 30), CGRect(800, 0, 50, 30)}, 0.5},
      {"7.5 wide", {CGRect(104, 0, 7.5, 30), CGRect(800, 0, 50, 30)}, 0},
      // Clipped to the picture first: what is left of it is too narrow.
      {"off the left end", {CGRect(-45, 0, 50, 30)}, 0},
      {"off the right end", {CGRect(996, 0, 50, 30)}, 0},
      {"none", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(FrameFit(lit, c.frames, 2, 1000), c.fit);
  }
}

TEST(FrameFit, RoundsColumnsToTheNearestHalvesAwayFromZero) {
  // At one pixel a point: [2.5, 10.4) spans columns 3 ... 10, 7 of them, too narrow;
  // [2.4, 10.3) spans 2 ... 10, 8 of them, and is compared (and fits the lit columns).
  const std::string lit = Profile(100, {{2, 10}});
  EXPECT_DOUBLE_EQ(FrameFit(lit, {CGRect(2.5, 0, 7.9, 30)}, 1, 100), 0);
  EXPECT_DOUBLE_EQ(FrameFit(lit, {CGRect(2.4, 0, 7.9, 30)}, 1, 100), 1);
}

TEST(FrameFit, OnlyTheColumnsTheFrameCoversCount) {
  // At one pixel a point. Lit columns centred 2.5 points off the frame's centre do not
  // fit; a lit column just outside the frame (one past its end, one before its start)
  // would pull them within two points but is not the frame's, the frame's own last or
  // first column is.
  struct Case {
    const char* name;
    CGRect frame;
    std::vector<std::pair<int, int>> lit;
    double fit;
  };
  const std::vector<Case> cases = {
      {"[0, 10), lit 0 ... 4", CGRect(0, 0, 10, 30), {{0, 5}}, 0},
      {"[0, 10), lit 0 ... 4 and 10", CGRect(0, 0, 10, 30), {{0, 5}, {10, 11}}, 0},
      {"[0, 10), lit 0 ... 4 and 9", CGRect(0, 0, 10, 30), {{0, 5}, {9, 10}}, 1},
      {"[5, 15), lit 10 ... 14 and 4", CGRect(5, 0, 10, 30), {{4, 5}, {10, 15}}, 0},
      {"[5, 15), lit 10 ... 14 and 5", CGRect(5, 0, 10, 30), {{5, 6}, {10, 15}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(FrameFit(Profile(100, c.lit), {c.frame}, 1, 100), c.fit);
  }
}

TEST(ForeignBars, AFullWidthBarThatFitsWellGivesTheCoverItsFrames) {
  struct Case {
    int drawn, blanks;
    const char* fit;
    bool chosen;
  };
  for (const Case& c : {Case{4, 1, "0.80", true}, Case{2, 3, "0.40", false}}) {
    SCOPED_TRACE(c.fit);
    std::vector<std::pair<double, double>> buttons;
    for (int i = 0; i < c.drawn; ++i)
      buttons.emplace_back(20 + 110 * i, 90);
    FittingRig rig(Overlay("overlay", buttons, c.blanks));
    auto d = rig.delegate();
    ASSERT_EQ(d->surface, kSurfaceCover);
    EXPECT_TRUE(rig.logHas("full-width bar of com.example.overlay: " +
                           std::to_string(c.drawn + c.blanks) + " frames, fit " + c.fit));
    ASSERT_TRUE(d->buttonFrames);
    // Chosen: the application's own frames, blanks included; else the rough frames
    // read from the picture stay, one a button.
    EXPECT_EQ(d->buttonFrames->size(),
              static_cast<std::size_t>(c.chosen ? c.drawn + c.blanks : c.drawn));
    if (c.chosen) {
      EXPECT_EQ((*d->buttonFrames)[0], CGRect(20, 0, 90, 30));
    }
    // The applications with full-width bars under the cover, for its verification.
    ASSERT_TRUE(d->coverBarApps);
    EXPECT_EQ(d->coverBarApps->size(), 1u);
  }
}

TEST(ForeignBars, OfTwoEqualFitsTheLaterApplicationIsChosen) {
  // Both fit the picture of the front one fully; B's buttons are 2 points narrower on
  // each side.
  const std::string a = Overlay("a", {{20, 90}, {130, 90}});
  const std::string b = Overlay("b", {{22, 86}, {132, 86}});
  struct Case {
    std::string apps;
    double firstX;
  };
  for (const Case& c : {Case{a + "," + b, 22}, Case{b + "," + a, 20}}) {
    FittingRig rig(c.apps);
    EXPECT_TRUE(rig.logHas("full-width bar of com.example.a: 2 frames, fit 1.00"));
    EXPECT_TRUE(rig.logHas("full-width bar of com.example.b: 2 frames, fit 1.00"));
    ASSERT_TRUE(rig.delegate()->buttonFrames);
    EXPECT_EQ((*rig.delegate()->buttonFrames)[0].minX(), c.firstX);
  }
}

TEST(ForeignBars, TheFinderIsACandidateOnlyInFront) {
  const std::string finder = R"({"name": "Finder", "bundleID": "com.apple.finder",
      "modalPresented": true, "modalBar": {"children": [{"title": "Go", "frame": [20, 90]}]}})";
  for (bool front : {false, true}) {
    SCOPED_TRACE(front);
    FittingRig rig(WorldWith(finder, front ? R"({"frontmost": true})" : R"({"frontmost": false})"));
    EXPECT_EQ(rig.logHas("full-width bar of com.apple.finder"), front);
  }
}

TEST(ForeignBars, TheEightMostRecentBackgroundApplicationsWithFullWidthBarsAreRemembered) {
  struct Case {
    int apps;
    const char* stored;
    std::vector<std::string> remembered;
  };
  const std::vector<Case> cases = {
      {9,
       R"(["com.example.gone"])",
       {"com.example.app1", "com.example.app2", "com.example.app3", "com.example.app4",
        "com.example.app5", "com.example.app6", "com.example.app7", "com.example.app8"}},
      // New ones first, then the stored ones, each once.
      {2,
       R"(["com.example.app2", "com.example.gone"])",
       {"com.example.app1", "com.example.app2", "com.example.gone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apps);
    std::string apps;
    for (int i = 1; i <= c.apps; ++i)
      apps += (i > 1 ? "," : "") + Overlay("app" + std::to_string(i), {{20, 90}});
    FittingRig rig(apps, R"({"defaults": {"BackgroundBarApps": )" + std::string(c.stored) + "}}");
    EXPECT_EQ(Background(), c.remembered);
  }
}
