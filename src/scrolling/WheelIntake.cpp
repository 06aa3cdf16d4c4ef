// The wheel distances that reach the bar: whether the wheel is meant for a list at the
// pointer, the start of a scroll (the list's application, its position, the first
// finger), and the distance the finger still has to stroke. With the Dock shown the
// wheel scrolls the Dock instead.
#include <algorithm>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "barreading/BarWakefulness.h"
#include "dock/host/DockHost.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "scrolling/ListMeasures.h"

namespace {

// The most distance left to stroke, either way: a long fast wheel does not run on for
// long after it stopped.
constexpr double kMostPending = 2000;
// A refused wheel is logged once for a burst: again only after this long without one.
constexpr double kRefusalQuietFor = 1.0;
// The list's position at the start of a scroll blocks the main thread at most this long.
constexpr float kStartMeasureTimeout = 0.05f;
// The surface needs this long to leave the bar before the first finger lands; with
// nothing shown the finger lands sooner.
constexpr int kLandingAfterSurfaceMs = 60;
constexpr int kLandingAfterNothingMs = 20;
// The finger is driven 120 times a second.
constexpr double kFingerTick = 1.0 / 120;

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

// "ScrollGain" multiplies every wheel distance; absent or 0 means 1.
double ScrollGain() {
  const double gain = NSUserDefaults::standardUserDefaults().doubleForKey("ScrollGain");
  return gain == 0 ? 1.0 : gain;
}

}  // namespace

bool AppDelegate::canScrollAtBarX(double x) {
  if (scrollAreas)
    for (const CGRect& r : *scrollAreas)
      if (r.minX() <= x && x < r.minX() + r.width()) return true;
  if (buttonFrames)
    for (const CGRect& r : *buttonFrames)
      if (r.minX() <= x && x < r.maxX()) return false;
  // Empty space counts as a list.
  return true;
}

void AppDelegate::scrollBy(double distance) {
  // A press is under way until its finger lifts, also the tap of a quick click.
  if (distance == 0 || pressing || tapInFlight()) return;
  const double now = Now();
  lastActivity = now;

  // The Dock's bar came to the front before the refresh showed its surface: strokes
  // posted now would land on the Dock's own bar, so the wheel scrolls the Dock.
  if (surface != kSurfaceDock && !scrolling && dockInFront()) showDock();
  if (surface == kSurfaceDock && !scrolling) {
    lastWheel = now;
    if (dock) dock->scrollBy(distance * ScrollGain());
    updateCursor();
    return;
  }

  // The shield stays up while the pointer is on the bar only while typing or while an
  // info bar is kept (or its application's answer awaited); it takes every touch for
  // itself, so a stroke would land on it, not on a list.
  if (!scrolling && shieldUp) {
    if (now - lastWheel > kRefusalQuietFor) Log("wheel ignored at x=%.0f: the shield is up", barX);
    lastWheel = now;
    return;
  }

  if (!scrolling && !canScrollAtBarX(barX)) {
    if (now - lastWheel > kRefusalQuietFor)
      Log("wheel ignored at x=%.0f: a button, not a list", barX);
    lastWheel = now;
    return;
  }
  lastWheel = now;

  if (!scrolling) {
    scrolling = true;
    setTouchPending(true);
    scrollTotal = scrollPending = 0;
    wheelEvents = 0;
    strokes = 0;
    scrollBegan = now;
    scrollNumber += 1;

    // The frontmost application's bar, unless the cover shows one other application's.
    ProcessID pid = 0;
    if (auto front = NSWorkspace::shared().frontmostApplication()) pid = front->processIdentifier();
    if (surface == kSurfaceCover && coverBarApps && coverBarApps->size() == 1 &&
        *coverBarApps->begin() != pid)
      pid = *coverBarApps->begin();
    scrolledApp = pid;
    strokeListStart = listPositionBefore = ListPosition(pid, kStartMeasureTimeout);
    ignoredStrokes = 0;
    strokeLog = " [" + BarWakefulness() + "]";
    cursorWhileScrolling = surface == kSurfaceLive && !isOnControlStrip(barX);
    strokeAreas = scrollAreas;

    const bool shown = surface != kSurfaceNone;
    hideSurface();
    landFingerAtX(barX, shown ? kLandingAfterSurfaceMs : kLandingAfterNothingMs);
    auto weak = weakSelf();
    fingerTimer = NSTimer::scheduledTimer(kFingerTick, true, [weak](NSTimer&) {
      if (auto self = weak.lock()) self->driveFinger();
    });
  }

  const double d = distance * ScrollGain();
  scrollPending = std::clamp(scrollPending + d, -kMostPending, kMostPending);
  scrollTotal += d;
  wheelEvents += 1;
  scrollDirection = d > 0 ? 1 : -1;
}
