// The verification of the shown surface about once a second: a picture of the bar
// must show the beacon of the live surface or the Dock, and the bars under a cover
// must stay those that were under it when it was shown.
#include "barreading/Verification.h"

#include <algorithm>
#include <set>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "barreading/BarPicture.h"
#include "barreading/FrameCollection.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace {

// The beacon's pixel: one pixel in from the left, in the second row from the bottom.
constexpr int kBeaconX = 1;
constexpr int kBeaconRowFromBottom = 2;
// The beacon's green lies in this range and exceeds red and blue this many times over.
constexpr double kBeaconLeastGreen = 0.04;
constexpr double kBeaconMostGreen = 0.25;
constexpr double kBeaconGreenOver = 2;

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

}  // namespace

bool BeaconFound(const NSBitmapImageRep* picture) {
  if (!picture || picture->samplesPerPixel() < 3 || picture->pixelsHigh() < 4 ||
      picture->pixelsWide() <= kBeaconX)
    return false;
  const int y = picture->pixelsHigh() - kBeaconRowFromBottom;
  const int colour = picture->hasAlpha() && picture->alphaFirst() ? 1 : 0;
  const std::uint8_t* p = picture->bitmapData() +
                          static_cast<std::ptrdiff_t>(y) * picture->bytesPerRow() +
                          kBeaconX * picture->samplesPerPixel() + colour;
  const double most = (1 << picture->bitsPerSample()) - 1;
  const double red = p[0] / most, green = p[1] / most, blue = p[2] / most;
  return kBeaconLeastGreen < green && green < kBeaconMostGreen &&
         green > kBeaconGreenOver * std::max(red, blue);
}

std::vector<ProcessID> AppDelegate::watchedBarApps() {
  std::vector<ProcessID> pids;
  auto add = [&](ProcessID pid) {
    if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
  };
  NSWorkspace& workspace = NSWorkspace::shared();
  if (auto front = workspace.frontmostApplication()) add(front->processIdentifier());
  auto background = NSUserDefaults::standardUserDefaults().arrayForKey("BackgroundBarApps");
  if (!background) return pids;
  const auto running = workspace.runningApplications();
  for (const PlistValue& entry : *background) {
    auto id = entry.string();
    if (!id) continue;
    for (const auto& app : running)
      if (app->bundleIdentifier() == *id) add(app->processIdentifier());
  }
  return pids;
}

void AppDelegate::verifySurface() {
  if (verifying) return;
  verifying = true;
  lastVerify = Now();
  const int shown = surface;
  const std::uint64_t generation = surfaceGeneration;
  const double width = barRect.size.width, height = barRect.size.height;
  const std::vector<ProcessID> watched = watchedBarApps();
  const std::optional<std::set<ProcessID>> underCover = coverBarApps;
  const bool seen = beaconSeen;
  const std::uint32_t touches = gTouchCount;
  auto weak = weakSelf();
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [=] {
    bool found = false;
    std::string message;
    if (shown == kSurfaceLive || shown == kSurfaceDock) {
      auto picture = CaptureBar();
      found = BeaconFound(picture.get());
      // A sleeping bar is dark in its picture: it says nothing about what is in front.
      const bool asleep = (DFRGetStatus() & kDFRStatusAsleep) != 0;
      if (picture && !found && !asleep) {
        if (shown == kSurfaceDock)
          message = "the Dock is covered by another bar";
        else if (seen)
          message = "cursor is covered";
      }
    } else if (shown == kSurfaceCover && underCover) {
      std::set<ProcessID> expected, actual;
      for (ProcessID pid : watched) {
        if (underCover->count(pid)) expected.insert(pid);
        std::vector<CGRect> lists;
        if (!BarButtonFrames(pid, lists, width, height, width - 1, width + 1).empty())
          actual.insert(pid);
      }
      if (expected != actual) message = "the bars under the cover changed";
    }
    DispatchMainAsync([weak, shown, generation, touches, found, message] {
      auto self = weak.lock();
      if (!self) return;
      self->verifying = false;
      // A result read across a surface change or a touch says nothing about the bar now.
      if (self->surfaceGeneration != generation || self->pressing || self->touchPending ||
          gTouchCount != touches)
        return;
      if (shown == kSurfaceLive && !self->beaconSeen)
        Log(found ? "beacon confirmed" : "beacon not found in the picture");
      if (found) self->beaconSeen = true;
      if (message.empty()) return;
      Log("%@, choosing the surface again", message);
      if (shown == kSurfaceDock) self->dockCovered = true;
      if (shown == kSurfaceCover) self->dockCovered = false;
      self->hideSurface();
    });
  });
}
