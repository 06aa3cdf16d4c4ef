// The cover over another application's full-width bar: a picture of the bar with the
// pointer on it, rough button frames read from the picture, clicks that reach the bar
// beneath, and the stable picture awaited after a touch.
#include <gtest/gtest.h>

#include <filesystem>

#include "barreading/BarPicture.h"
#include "barreading/Verification.h"
#include "pointer/CursorView.h"
#include "support/Rig.h"

using testing_support::kDemoWorld;
using testing_support::Rig;

namespace {

// An accessory application "Overlay" whose bar covers the whole Touch Bar when it is
// presented: full-height buttons at these (x, width), and a line of text.
sim::SimAppPtr AddOverlay(sim::World& w, std::vector<std::pair<double, double>> buttons) {
  auto app = std::make_shared<sim::SimApp>();
  app->name = "Overlay";
  app->bundleID = "com.example.overlay";
  app->policy = NSApplicationActivationPolicy::Accessory;
  auto top = std::make_shared<sim::Element>();
  top->kind = sim::ElementKind::TopLevel;
  top->frame = CGRect(0, 0, w.bar.size.width, w.bar.size.height);
  int i = 0;
  for (auto [x, width] : buttons) {
    auto b = std::make_shared<sim::Element>();
    b->kind = sim::ElementKind::Button;
    b->name = b->title = "B" + std::to_string(++i);
    b->frame = CGRect(x, 0, width, w.bar.size.height);
    b->actions = {"AXPress"};
    top->children.push_back(b);
  }
  auto text = std::make_shared<sim::Element>();
  text->kind = sim::ElementKind::StaticText;
  text->title = "Ready";
  text->frame = CGRect(900, 0, 100, w.bar.size.height);
  top->children.push_back(text);
  app->modalBar = top;
  w.launch(app, false);
  return app;
}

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
  Rig p(kDemoWorld);
  // Four full-height buttons wide enough to be read from a picture, one too narrow.
  const std::vector<std::pair<double, double>> buttons{
      {10, 80}, {100, 80}, {190, 40}, {240, 12}, {400, 200}};
  auto overlay = AddOverlay(p.world(), buttons);
  p.onMain([&] { p.world().bar.presentAppBar(overlay); });
  p.enterAt(150);
  p.runFor(0.5);
  auto d = p.delegate();
  ASSERT_EQ(d->surface, kSurfaceCover);
  EXPECT_TRUE(p.logHas("cover shown, 4 frames from the picture"));
  ASSERT_TRUE(d->buttonFrames);
  ASSERT_EQ(d->buttonFrames->size(), 4u);
  // Each frame is its button, give or take the rounded corners, full height.
  const std::vector<std::pair<double, double>> wide{buttons[0], buttons[1], buttons[2], buttons[4]};
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const CGRect f = (*d->buttonFrames)[i];
    EXPECT_NEAR(f.minX(), wide[i].first, 1) << i;
    EXPECT_NEAR(f.width(), wide[i].second, 2) << i;
    EXPECT_EQ(f.minY(), 0);
    EXPECT_EQ(f.height(), 30);
  }
  EXPECT_FALSE(d->scrollAreas);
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
  Rig p(kDemoWorld);
  auto overlay = AddOverlay(p.world(), {{10, 80}, {100, 80}});
  p.onMain([&] { p.world().bar.presentAppBar(overlay); });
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
  Rig p(kDemoWorld);
  auto overlay = AddOverlay(p.world(), {{10, 80}});
  p.onMain([&] { p.world().bar.presentAppBar(overlay); });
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
    Rig p(kDemoWorld);
    auto overlay = AddOverlay(p.world(), {{10, 80}});
    p.onMain([&] {
      p.world().bar.presentAppBar(overlay);
      p.world().setCaptureResult(fault);
    });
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
    p.onMain([&] { p.world().setCaptureResult(sim::CaptureResult::Picture); });
    p.runFor(1.5);
    EXPECT_EQ(d->surface, kSurfaceCover);
    EXPECT_FALSE(d->captureFailing);
    p.onMain([&] {
      p.world().setCaptureResult(fault);
      d->hideSurface();
    });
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
  Rig p(kDemoWorld);
  auto overlay = AddOverlay(p.world(), {{10, 80}});
  p.world().costs.capture = 1;
  p.onMain([&] { p.world().bar.presentAppBar(overlay); });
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

TEST(BarCover, AfterATouchTheCoverWaitsUntilTheBarStopsAnimating) {
  Rig p(kDemoWorld);
  auto overlay = AddOverlay(p.world(), {{10, 80}, {100, 80}});
  // The button sweeps for a second after each press.
  overlay->modalBar->children[1]->animates = 1;
  p.onMain([&] { p.world().bar.presentAppBar(overlay); });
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

}  // namespace
