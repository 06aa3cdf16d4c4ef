// The cover over another application's full-width bar: a picture of the bar with the
// pointer on it, rough button frames read from the picture, clicks that reach the bar
// beneath, and the stable picture awaited after a touch.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "barreading/BarPicture.h"
#include "barreading/Verification.h"
#include "platform/Dispatch.h"
#include "pointer/CursorView.h"
#include "support/Rig.h"

using testing_support::Rig;
using testing_support::RigOptions;
using testing_support::WorldWith;

namespace {

// The demo world and an accessory application "Overlay" whose bar covers the whole
// Touch Bar when it is presented: full-height buttons B1, B2... at these (x, width), the
// button `animating` (1-based; 0: none) sweeping for a second after each press, and a
// line of text. `world` adds to the world (costs, the capture tool...).
std::string OverlayWorld(const std::vector<std::pair<double, double>>& buttons, int animating = 0,
                         const std::string& world = "{}") {
  std::string children;
  int i = 0;
  for (auto [x, width] : buttons) {
    ++i;
    children += R"({"title": "B)" + std::to_string(i) + R"(", "frame": [)" + std::to_string(x) +
                ", 0, " + std::to_string(width) + ", 30]" +
                (i == animating ? R"(, "animates": 1)" : "") + "},";
  }
  return WorldWith(
      R"({"apps": [)" + testing_support::kDemoApp + R"(,
      {"name": "Overlay", "bundleID": "com.example.overlay", "policy": "accessory",
       "modalBar": {"children": [)" +
          children + R"({"kind": "staticText", "title": "Ready", "frame": [900, 0, 100, 30]}]}}]})",
      world);
}

// Mirelo on the overlay's world, the overlay's bar presented.
struct OverlayRig : Rig {
  explicit OverlayRig(const std::vector<std::pair<double, double>>& buttons, int animating = 0,
                      const std::string& world = "{}")
      : Rig(OverlayWorld(buttons, animating, world)) {
    step(R"({"present": "Overlay"})");
  }
};

// Pixels of an animating button's light band (grey 0.6) in row 2 between two bar x.
int BandPixels(const NSBitmapImageRep& picture, double fromX, double toX) {
  int n = 0;
  const std::uint8_t* row = picture.bitmapData() + 2 * picture.bytesPerRow();
  for (int x = static_cast<int>(2 * fromX); x < static_cast<int>(2 * toX); ++x) {
    const std::uint8_t* px = row + x * picture.samplesPerPixel();
    n += px[0] == 153 && px[1] == 153 && px[2] == 153;
  }
  return n;
}

int Count(const std::vector<std::string>& lines, const std::string& piece) {
  int n = 0;
  for (const auto& l : lines)
    n += l.find(piece) != std::string::npos;
  return n;
}

TEST(BarCover, EnteringOverAFullWidthBarShowsACoverWithFramesFromItsPicture) {
  // Four full-height buttons wide enough to be read from a picture, one too narrow.
  const std::vector<std::pair<double, double>> buttons{
      {10, 80}, {100, 80}, {190, 40}, {240, 12}, {400, 200}};
  OverlayRig p(buttons);
  // The frames the cover shows with, before the overlay's own replace them.
  std::optional<std::vector<CGRect>> rough;
  p.world().bar.observer = [&](const std::string& change) {
    if (change == "row activated" && !rough) rough = p.delegate()->buttonFrames;
  };
  p.enterAt(150);
  p.runFor(0.5);
  p.world().bar.observer = nullptr;
  auto d = p.delegate();
  ASSERT_EQ(d->surface, kSurfaceCover);
  EXPECT_TRUE(p.logHas("cover shown, 4 frames from the picture"));
  ASSERT_TRUE(rough);
  ASSERT_EQ(rough->size(), 4u);
  // Each frame is its button, give or take the rounded corners, full height.
  const std::vector<std::pair<double, double>> wide{buttons[0], buttons[1], buttons[2], buttons[4]};
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const CGRect f = (*rough)[i];
    EXPECT_NEAR(f.minX(), wide[i].first, 1) << i;
    EXPECT_NEAR(f.width(), wide[i].second, 2) << i;
    EXPECT_EQ(f.minY(), 0);
    EXPECT_EQ(f.height(), 30);
  }
  // Then the overlay's bar, found to fit the picture, gives its own frames: the five
  // buttons and the text, and no lists.
  ASSERT_TRUE(d->buttonFrames);
  ASSERT_EQ(d->buttonFrames->size(), 6u);
  EXPECT_EQ((*d->buttonFrames)[3], CGRect(240, 0, 12, 30));
  ASSERT_TRUE(d->scrollAreas);
  EXPECT_TRUE(d->scrollAreas->empty());
  EXPECT_EQ(d->coverScale, 2);
  EXPECT_EQ(d->coverProfile, ColumnProfile(*d->coverSnapshot));
  // The pointer over the second button frames it.
  ASSERT_TRUE(d->coverView);
  EXPECT_FALSE(d->coverView->highlight->isHidden());
  EXPECT_NEAR(d->coverView->highlight->frame().minX(), 100.5, 1);

  // On the bar: the cover's picture with the beacon, while the application's bar stays
  // up beneath it.
  auto bar = p.world().picture();
  EXPECT_TRUE(BeaconFound(bar.get()));
  EXPECT_TRUE(DFRPlacementIsVisible(kDFRPlacementWholeBar));
  // A button's middle looks as it does on the application's bar.
  EXPECT_EQ(bar->colorAt(2 * 50, 30), d->coverSnapshot->colorAt(2 * 50, 30));
}

TEST(BarCover, AClickOnTheCoverReachesTheButtonBeneathAndTheCoverComesBackStable) {
  OverlayRig p({{10, 80}, {100, 80}});
  p.enterAt(160);
  p.runFor(0.5);
  ASSERT_EQ(p.delegate()->surface, kSurfaceCover);
  const std::size_t before = p.transcript().lines().size();
  p.button(true, 0.03);
  p.button(false);
  p.runFor(1.5);

  // The touch went to the centre of the frame under the pointer, on the button.
  auto posted = p.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NEAR(posted[0].x, 140, 1);
  EXPECT_EQ(posted[0].target, "Overlay Button “B2”");
  EXPECT_TRUE(p.transcript().contains("Overlay: “B2” fired"));
  // No touch landed on one of Mirelo's own bars.
  for (const auto& r : p.world().bar.received)
    EXPECT_NE(r.target.rfind("Mirelo", 0), 0u) << "a touch landed on " << r.target;

  // After the touch the cover waits for two equal pictures in a row.
  std::vector<std::string> after(p.transcript().lines().begin() + before,
                                 p.transcript().lines().end());
  EXPECT_EQ(Count(after, "screencapture started"), 2);
  EXPECT_EQ(Count(p.logLines(), "cover shown, 2 frames from the picture"), 2);
  EXPECT_EQ(p.delegate()->surface, kSurfaceCover);
}

TEST(BarCover, ATouchDuringTheStablePictureWaitShowsNoCoverAndLogsNothing) {
  OverlayRig p({{10, 80}});
  p.enterAt(160);
  p.runFor(0.5);
  auto d = p.delegate();
  ASSERT_EQ(d->surface, kSurfaceCover);
  // A cover attempt right after a touch: one picture, then a wait for a second one.
  p.onMain([&] {
    d->hideSurface();
    d->lastTouch = CFAbsoluteTimeGetCurrent();
    d->prepareCover();
  });
  // While the second picture is taken a short touch begins and ends.
  p.runFor(0.25);
  p.onMain([&] {
    d->setTouchPending(true);
    d->setTouchPending(false);
  });
  EXPECT_TRUE(p.transcript().contains("screencapture was terminated"));
  EXPECT_FALSE(d->preparingCover);
  EXPECT_EQ(d->surface, kSurfaceNone);
  EXPECT_FALSE(p.logHas("could not capture the bar"));
  EXPECT_FALSE(d->captureFailing);
  EXPECT_EQ(Count(p.logLines(), "cover shown"), 1);
  // The tick tries again.
  p.runFor(0.5);
  EXPECT_EQ(d->surface, kSurfaceCover);
  EXPECT_EQ(Count(p.logLines(), "cover shown"), 2);
}

TEST(BarCover, AFailingCaptureIsLoggedOnceAndTriedAgainEverySecond) {
  for (auto fault : {sim::CaptureResult::Fails, sim::CaptureResult::Unreadable}) {
    SCOPED_TRACE(sim::CaptureResultName(fault));
    OverlayRig p({{10, 80}});
    p.step(std::string(R"({"capture": ")") + sim::CaptureResultName(fault) + "\"}");
    const std::size_t before = p.transcript().lines().size();
    p.enterAt(160);
    p.runFor(3.2);
    auto d = p.delegate();
    EXPECT_EQ(Count(p.logLines(), "could not capture the bar; retrying every second"), 1);
    EXPECT_TRUE(d->captureFailing);
    EXPECT_EQ(d->surface, kSurfaceNone);
    // One attempt on entering, then one a second (each capture takes 0.15 s, and the
    // tick comes every 0.15 s).
    std::vector<std::string> after(p.transcript().lines().begin() + before,
                                   p.transcript().lines().end());
    const auto starts = Count(after, "screencapture started");
    EXPECT_GE(starts, 3);
    EXPECT_LE(starts, 4);

    // The tool works again: the next attempt shows the cover, and a new failure is a
    // new series, logged again.
    p.step(R"({"capture": "picture"})");
    p.runFor(1.5);
    EXPECT_EQ(d->surface, kSurfaceCover);
    EXPECT_FALSE(d->captureFailing);
    p.step(std::string(R"({"capture": ")") + sim::CaptureResultName(fault) + "\"}");
    p.onMain([&] { d->hideSurface(); });
    p.runFor(0.5);
    EXPECT_EQ(Count(p.logLines(), "could not capture the bar; retrying every second"), 2);
    // The picture of the last success is deleted before each capture: a failing tool
    // leaves no file, the other one a file that is no picture.
    std::string file;
    p.onMain([&] { file = CapturePath(); });
    EXPECT_EQ(std::filesystem::exists(file), fault == sim::CaptureResult::Unreadable);
  }
}

TEST(BarCover, ASlowCaptureIsWaitedForWithoutASecondAttempt) {
  OverlayRig p({{10, 80}}, 0, R"({"costs": {"capture": 1}})");
  const std::size_t before = p.transcript().lines().size();
  p.enterAt(160);
  p.runFor(0.95);
  auto d = p.delegate();
  EXPECT_TRUE(d->preparingCover);
  EXPECT_EQ(d->surface, kSurfaceNone);
  p.runFor(0.1);
  EXPECT_EQ(d->surface, kSurfaceCover);
  std::vector<std::string> after(p.transcript().lines().begin() + before,
                                 p.transcript().lines().end());
  EXPECT_EQ(Count(after, "screencapture started"), 1);
}

// A picture that arrives when the cover is no longer wanted is dropped: each reason
// alone, arising while the (slow) capture runs, keeps the cover away.
TEST(BarCover, APictureArrivingWhenTheCoverIsNoLongerWantedIsDropped) {
  struct Case {
    const char* what;
    std::function<void(AppDelegate&)> change;  // on the main thread
    const char* step;                          // a script step instead, or ""
    bool shown;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](AppDelegate&) {}, "", true},
      {"the pointer gone", [](AppDelegate& d) { d.inBar = false; }, "", false},
      {"a press under way", [](AppDelegate& d) { d.pressing = true; }, "", false},
      {"a touch under way", [](AppDelegate& d) { d.touchPending = true; }, "", false},
      {"another surface shown", [](AppDelegate& d) { d.surface = kSurfaceLive; }, "", false},
      {"the bar settling", [](AppDelegate& d) { d.settleUntil = CFAbsoluteTimeGetCurrent() + 5; },
       "", false},
      {"the whole-bar placement gone", [](AppDelegate&) {}, R"({"dismiss": "Overlay"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture takes a second; the change comes a tenth of a second before its end.
    // The states are set by hand, one at a time, which breaks the promises that tie
    // them to others: the invariants are checked at the end only, after they are undone.
    Rig p(RigOptions{.world = OverlayWorld({{10, 80}}, 0, R"({"costs": {"capture": 1}})"),
                     .checkEveryItem = false});
    p.step(R"({"present": "Overlay"})");
    p.enterAt(160);
    auto d = p.delegate();
    p.runFor(0.9);
    ASSERT_TRUE(d->preparingCover);
    struct {
      bool inBar, pressing, touchPending;
      int surface;
      double settleUntil;
    } before{};
    p.onMain([&] {
      before.inBar = d->inBar, before.pressing = d->pressing;
      before.touchPending = d->touchPending, before.surface = d->surface;
      before.settleUntil = d->settleUntil;
    });
    if (*c.step)
      p.step(c.step);
    else
      p.onMain([&] { c.change(*d); });
    p.runFor(0.3);
    EXPECT_FALSE(d->preparingCover);
    EXPECT_EQ(Count(p.logLines(), "cover shown"), c.shown ? 1 : 0);
    EXPECT_EQ(d->surface == kSurfaceCover, c.shown);
    EXPECT_EQ(d->coverProfile.empty(), !c.shown);
    if (!*c.step && !c.shown)
      p.onMain([&] {
        d->inBar = before.inBar, d->pressing = before.pressing;
        d->touchPending = before.touchPending, d->surface = before.surface;
        d->settleUntil = before.settleUntil;
      });
  }
}

TEST(BarCover, AfterATouchTheCoverWaitsUntilTheBarStopsAnimating) {
  // B2 sweeps for a second after each press.
  OverlayRig p({{10, 80}, {100, 80}}, 2);
  p.enterAt(140);
  p.runFor(0.5);
  auto d = p.delegate();
  ASSERT_EQ(d->surface, kSurfaceCover);
  const std::size_t before = p.transcript().lines().size();
  p.button(true, 0.03);
  p.button(false);
  p.runFor(3);
  ASSERT_TRUE(p.transcript().contains("Overlay: “B2” fired"));
  const double fired = std::stod(p.transcript().matching("Overlay: “B2” fired")[0]);
  std::vector<std::string> after(p.transcript().lines().begin() + before,
                                 p.transcript().lines().end());
  // Captures 0.2 s apart until two in a row are the same, after the animation ended.
  EXPECT_GE(Count(after, "screencapture started"), 4);
  ASSERT_EQ(Count(p.logLines(), "cover shown"), 2);
  EXPECT_EQ(d->surface, kSurfaceCover);
  EXPECT_GT(d->surfaceShownTime - 788950800.0, fired + 1);
  // The picture shown is the button at rest: no band across it.
  EXPECT_EQ(BandPixels(*d->coverSnapshot, 100, 180), 0);
}

// Two captures asked for at once (by two background jobs) take turns, so that a touch
// stops the one that runs and the other never starts under the finger.
TEST(BarCapture, CapturesTakeTurnsAndATouchStopsThemBoth) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "a press during the first" : "no touch");
    Rig p(
        testing_support::WorldWith(testing_support::kDemoWorld, R"({"costs": {"capture": 0.3}})"));
    p.enterAt(170);
    const std::size_t before = p.world().captureRuns.size();
    std::shared_ptr<NSBitmapImageRep> first, second;
    bool firstDone = false, secondDone = false;
    p.onMain([&] {
      DispatchGlobalAsync(DispatchQoS::UserInitiated, [&] {
        first = CaptureBar();
        firstDone = true;
      });
      DispatchGlobalAsync(DispatchQoS::UserInitiated, [&] {
        second = CaptureBar();
        secondDone = true;
      });
    });
    if (touch) {
      p.runFor(0.05);
      p.button(true, 0.2);  // the finger goes down 60 ms after the press
      p.button(false);
    }
    p.runFor(1);
    ASSERT_TRUE(firstDone && secondDone);
    const auto& runs = p.world().captureRuns;
    ASSERT_GE(runs.size(), before + 1);
    if (touch) {
      EXPECT_FALSE(first);
      EXPECT_FALSE(second);
      EXPECT_EQ(runs.size(), before + 1) << "the waiting capture did not start";
      EXPECT_FALSE(runs[before].picture);
    } else {
      EXPECT_TRUE(first);
      EXPECT_TRUE(second);
      ASSERT_EQ(runs.size(), before + 2);
      EXPECT_GE(runs[before + 1].started, runs[before].ended);
    }
    for (std::size_t i = before; i < runs.size(); ++i)
      EXPECT_FALSE(runs[i].underPostedFinger) << i;
  }
}

}  // namespace
