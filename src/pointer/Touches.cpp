// Clicks become finger touches on the bar: the surface steps aside, the finger goes
// down 60 ms later under the pointer (at the centre of a button), follows the pointer
// while the button is held, and lifts with the button; a quick click becomes a tap of
// fixed length. After each touch the bar settles before anything is shown again.
#include "app/AppDelegate.h"
#include "app/Log.h"
#include "barreading/BarWakefulness.h"
#include "dock/host/DockHost.h"
#include "pointer/CursorView.h"

namespace {

// The surface needs this long to leave the bar before the finger goes down; a tap
// holds the finger down as long.
constexpr double kTouchDelay = 0.06;
// Buttons up to this width are touched in their centre; wider elements (sliders,
// lists) exactly under the pointer.
constexpr double kSnapWidth = 120;
// A drag shows the grabbing hand this long after the finger went down.
constexpr double kGrabbingDelay = 0.15;
// How long the bar settles after a touch.
constexpr double kSettleTime = 0.4;
// The refresh after the settling comes this much later.
constexpr double kAfterSettling = 0.01;

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

}  // namespace

double AppDelegate::offsetToButtonCentreAt(double x) {
  if (!buttonFrames) return 0;
  const CGRect* best = nullptr;
  for (const CGRect& r : *buttonFrames) {
    if (!(r.minX() <= x && x < r.maxX()) || r.width() > kSnapWidth) continue;
    if (!best || r.width() < best->width()) best = &r;
  }
  return best ? best->midX() - x : 0;
}

void AppDelegate::setTouchPending(bool pending) {
  touchPending = pending;
  gTouchInProgress.store(pending);
  // The Dock's bar coming to the front now would take the touch's finger.
  if (dock) dock->holdFront(pending);
  if (!pending) {
    // The touch is over: the live scan it put off runs now.
    scanAfterTouch();
    return;
  }
  gTouchCount.fetch_add(1);
  // No picture of the bar may be taken while a finger is on it.
  if (!gCaptureLock) return;
  std::lock_guard lock(*gCaptureLock);
  if (gCaptureTask && gCaptureTask->isRunning()) gCaptureTask->terminate();
}

void AppDelegate::pressTouch() {
  if (pressing) return;
  endScroll();
  // The Dock's bar came to the front before the refresh showed its surface: a touch
  // posted now would land on the Dock's own bar, so the press goes to the Dock.
  if (surface != kSurfaceDock && dockInFront()) showDock();
  const int shown = surface;
  pressing = true;

  if (shown == kSurfaceDock) {
    surfaceAtPress = kSurfaceDock;
    pressX = barX;
    Log("dock: button down at x=%.0f", barX);
    if (dock) dock->pointerDownAtBarX(barX);
    return;
  }

  setTouchPending(true);
  downSent = false;
  dragging = false;
  surfaceAtPress = shown;
  pressX = barX;
  touchOffsetX = offsetToButtonCentreAt(barX);
  hideSurface();

  const std::uint64_t press = ++pressNumber;
  const double offset = touchOffsetX;
  const std::uint64_t epoch = touchEpoch;
  auto weak = weakSelf();
  after(kTouchDelay, [weak, press, offset, epoch] {
    auto self = weak.lock();
    if (!self || self->touchEpoch != epoch) return;
    // An earlier tap's finger is still down: this press's goes down at its up.
    if (self->tapFingerDown) {
      self->waitingPresses.emplace_back(press, offset);
      return;
    }
    self->touchDownFor(press, offset);
  });
}

void AppDelegate::touchDownFor(std::uint64_t press, double offset) {
  const bool held = press == pressNumber && pressing;
  // The Dock's bar is in front now (the bar over it went away since the press, or the
  // surface that hid it stepped aside): a finger posted now would land on it, so the
  // press goes to the Dock instead. What the bar shows counts here, not what the last
  // picture of it said.
  if (dock && dock->isInFront()) {
    pressGoesToDock(press, held);
    return;
  }
  Log("post %@ at x=%.0f [%@]", held ? "touch down" : "tap", barX, BarWakefulness());
  if (held) {
    DFRFoundationPostEventWithMouseActivity(kDFRFingerDown, touchPoint());
    downSent = true;
    touchDownTime = Now();
  } else {
    tapAt(press, CGPoint{barX + offset, touchPoint().y});
  }
}

void AppDelegate::pressGoesToDock(std::uint64_t press, bool held) {
  Log("the Dock came to the front before the finger went down: the press goes to it");
  showDock();
  Log("dock: button down at x=%.0f", barX);
  if (dock) dock->pointerDownAtBarX(barX);
  if (held) {
    // The release goes to the Dock as well; no touch is pending any more.
    surfaceAtPress = kSurfaceDock;
    setTouchPending(false);
    return;
  }
  // A tap: released already.
  Log("dock: button up at x=%.0f", barX);
  if (dock) dock->pointerUpAtBarX(barX);
  if (tapsInFlight > 0) --tapsInFlight;
  // Only the last touch's finish clears the touch flags: a later press is under way.
  if (press == pressNumber) touchFinished();
}

void AppDelegate::tapAndFinish() {
  tapAt(pressNumber, touchPoint());
}

void AppDelegate::tapAt(std::uint64_t press, CGPoint p) {
  tapFingerDown = true;
  tapPoint = p;
  DFRFoundationPostEventWithMouseActivity(kDFRFingerDown, p);
  const std::uint64_t epoch = touchEpoch;
  auto weak = weakSelf();
  after(kTouchDelay, [weak, press, p, epoch] {
    auto self = weak.lock();
    if (!self || self->touchEpoch != epoch) return;
    DFRFoundationPostEventWithMouseActivity(kDFRFingerUp, p);
    self->tapFingerDown = false;
    if (self->tapsInFlight > 0) --self->tapsInFlight;
    if (!self->waitingPresses.empty()) {
      // The next press's finger goes down now; its touch finishes for both.
      const auto [next, offset] = self->waitingPresses.front();
      self->waitingPresses.pop_front();
      self->touchDownFor(next, offset);
      return;
    }
    // Only the last touch's finish clears the touch flags: a later press is under way.
    if (press == self->pressNumber) self->touchFinished();
  });
}

bool AppDelegate::tapInFlight() const {
  return tapsInFlight > 0 || tapFingerDown;
}

void AppDelegate::dropTouchesInFlight() {
  if (!tapInFlight() && waitingPresses.empty()) return;
  // The delayed steps and ups still to come do nothing now.
  ++touchEpoch;
  if (tapFingerDown) {
    Log("leaving the bar: the finger of a tap lifted at x=%.0f", tapPoint.x);
    DFRFoundationPostEventWithMouseActivity(kDFRFingerUp, tapPoint);
    tapFingerDown = false;
    if (tapsInFlight > 0) --tapsInFlight;
  }
  if (tapsInFlight > 0)
    Log("leaving the bar: %d tap(s) dropped before their finger went down", tapsInFlight);
  tapsInFlight = 0;
  waitingPresses.clear();
}

void AppDelegate::releaseTouch() {
  if (!pressing) return;
  pressing = false;

  if (surfaceAtPress == kSurfaceDock) {
    Log("dock: button up at x=%.0f", barX);
    surfaceAtPress = kSurfaceNone;
    if (dockCursorView) dockCursorView->setGrabbing(false);
    lastActivity = Now();
    if (dock) dock->pointerUpAtBarX(barX);
    return;
  }

  // Released before the finger went down: the delayed step of the press posts a tap.
  if (!downSent) {
    ++tapsInFlight;
    return;
  }
  downSent = false;
  Log("post touch up at x=%.0f", barX);
  DFRFoundationPostEventWithMouseActivity(kDFRFingerUp, touchPoint());
  endDrag();
  touchFinished();
}

void AppDelegate::beginDrag() {
  dragging = true;
  Log("drag started at x=%.0f", pressX);
  const double wait = std::max(0.0, touchDownTime + kGrabbingDelay - Now());
  // The step belongs to this touch: a later touch's drag is not this one's business.
  const std::uint32_t touch = gTouchCount.load();
  auto weak = weakSelf();
  after(wait, [weak, touch] {
    auto self = weak.lock();
    if (!self || !self->dragging || gTouchCount.load() != touch) return;
    if (self->liveView && self->liveView->grabbing) return;
    if (self->surfaceAtPress == kSurfaceLive && !self->isOnControlStrip(self->pressX) &&
        !DFRPlacementIsVisible(kDFRPlacementWholeBar)) {
      if (self->liveView) self->liveView->setGrabbing(true);
      self->showLive();
    } else if (!self->debugRun) {
      if (auto hand = NSCursor::closedHandCursor()) hand->set();
      CGDisplayShowCursor(CGMainDisplayID());
      self->handOnScreen = true;
    }
  });
}

void AppDelegate::endDrag() {
  if (!dragging) return;
  dragging = false;
  if (liveView && liveView->grabbing) {
    hideSurface();
    liveView->setGrabbing(false);
  } else if (handOnScreen) {
    handOnScreen = false;
    CGDisplayHideCursor(CGMainDisplayID());
    if (auto arrow = NSCursor::arrowCursor()) arrow->set();
  }
}

void AppDelegate::touchFinished() {
  touchFinishedSettlingFor(kSettleTime);
}

void AppDelegate::touchFinishedSettlingFor(double seconds) {
  setTouchPending(false);
  lastActivity = lastTouch = Now();
  settleUntil = lastTouch + seconds;
  auto weak = weakSelf();
  after(seconds + kAfterSettling, [weak] {
    if (auto self = weak.lock()) self->refresh();
  });
}
