// The mouse events of both monitors: entering the bar by pushing against the bottom
// edge of the built-in screen, moving the pointer drawn on the bar, leaving it by
// moving up, and the clicks and wheel turns caught by the capture panel.
#include <algorithm>
#include <cmath>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "app/ProcessState.h"
#include "dock/host/DockHost.h"
#include "pointer/CapturePanel.h"
#include "pointer/CursorView.h"
#include "pointer/Pointer.h"

namespace {

// Downward mouse travel at the bottom edge that takes the pointer onto the bar.
constexpr double kEntryPush = 45;
// Height above the bottom of the built-in screen at which the pointer leaves the bar,
// and the higher one allowed while the wheel is in use.
constexpr double kLeaveHeight = 12;
constexpr double kWheelLeaveHeight = 80;
// A wheel distance this recent keeps the wheel in use.
constexpr double kWheelInUseFor = 1.2;
// Below this height a wandered cursor is left where it is.
constexpr double kWanderedLowEnough = 6;
// The capture panel: its height over the bottom of the screen, its window level and
// how it joins spaces (all spaces, stationary, full-screen auxiliary).
constexpr double kPanelHeight = 90;
constexpr std::int64_t kPanelLevel = 1000;
constexpr std::uint64_t kPanelCollectionBehavior = NSWindowCollectionBehaviorCanJoinAllSpaces |
                                                   NSWindowCollectionBehaviorStationary |
                                                   NSWindowCollectionBehaviorFullScreenAuxiliary;
// A Dock press becomes a grab beyond this distance.
constexpr double kDockGrabDistance = 10;
// A held touch becomes a drag beyond this distance.
constexpr double kDragDistance = 3;

// Wheel distances: points per notched line, the most lines one event counts, and the
// largest plausible distance, with how many implausible ones are logged.
constexpr double kPointsPerLine = 24;
constexpr std::int64_t kMostLines = 10;
constexpr double kMostDistance = 200;
constexpr int kReportedImplausible = 5;

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

}  // namespace

// ---- the wheel distance

double ScrollDistance(const NSEvent& event) {
  const bool horizontal = std::abs(event.scrollingDeltaX) > std::abs(event.scrollingDeltaY);
  double v = horizontal ? event.scrollingDeltaX : event.scrollingDeltaY;
  std::int64_t lines = 0;
  if (!event.hasPreciseScrollingDeltas) {
    lines = event.hasCGEvent ? event.cgIntegerValueField(horizontal ? kCGScrollWheelEventDeltaAxis2
                                                                    : kCGScrollWheelEventDeltaAxis1)
                             : 0;
    // v <= 0 counts as negative when the signs are compared.
    const bool disagree = (lines > 0) != (v > 0);
    if (!event.hasCGEvent || lines == 0 || disagree) lines = v > 0 ? 1 : v < 0 ? -1 : 0;
    v = static_cast<double>(std::clamp(lines, -kMostLines, kMostLines)) * kPointsPerLine;
  }
  if (!std::isfinite(v)) v = 0;
  if (std::abs(v) > kMostDistance) {
    if (gScrollDistanceReported < kReportedImplausible) {
      ++gScrollDistanceReported;
      Log("wheel event with an implausible distance: precise=%d scrollingDelta=(%g, %g) "
          "delta=(%g, %g) lines=%lld phase=%lu momentum=%lu",
          event.hasPreciseScrollingDeltas ? 1 : 0, event.scrollingDeltaX, event.scrollingDeltaY,
          event.deltaX, event.deltaY, static_cast<long long>(lines),
          static_cast<unsigned long>(event.phase), static_cast<unsigned long>(event.momentumPhase));
    }
    v = v > 0 ? kMostDistance : -kMostDistance;
  }
  return v;
}

// ---- movement

bool AppDelegate::wheelInUse() {
  return scrolling || Now() - lastWheel < kWheelInUseFor;
}

void AppDelegate::mouseMovedBy(const NSEvent& event) {
  if (!enabled || debugRun) return;
  const CGPoint p = NSEvent::mouseLocation();

  if (inBar) {
    lastActivity = Now();
    const double y = p.y - (screen ? screen->frame().minY() : 0);
    bool leave;
    if (wheelInUse()) {
      if (y > kLeaveHeight) cursorWandered = true;
      leave = y > kWheelLeaveHeight;
    } else {
      leave = y > kLeaveHeight;
    }
    // A held press, or a tap still on its way, keeps the pointer on the bar until its
    // finger lifts.
    if (leave && (pressing || tapInFlight())) leave = false;
    if (leave)
      leaveBar();
    else
      moveCursorToBarX(barXBelowScreenX(p.x));
    return;
  }

  if (fingerOperateUntil != 0 && Now() - fingerOperateBegan > 2) endFingerOperation();
  auto s = builtInScreen();
  bool onEdge = false;
  if (s) {
    const CGRect f = s->frame();
    onEdge = f.minX() <= p.x && p.x < f.minX() + f.width() && p.y <= f.minY() + 1 &&
             NSEvent::pressedMouseButtons() == 0;
  }
  if (!onEdge || event.deltaY < 0) {
    push = 0;
    return;
  }
  push += event.deltaY;
  if (push >= kEntryPush) {
    screen = s;
    enterBarAtX(barXBelowScreenX(p.x));
  }
}

void AppDelegate::moveCursorToBarX(double x) {
  barX = x;
  updateCursor();
  if (infoHover || awaitingHold) postPointer(false);
  if (pressing && surfaceAtPress == kSurfaceDock) {
    if (dock) dock->pointerDraggedToBarX(x);
    if (std::abs(x - pressX) > kDockGrabDistance && dockCursorView)
      dockCursorView->setGrabbing(true);
    return;
  }
  if (!downSent) return;
  DFRFoundationPostEventWithMouseActivity(kDFRFingerMoved, touchPoint());
  if (!dragging && std::abs(x - pressX) > kDragDistance) beginDrag();
  if (handOnScreen) {
    if (auto hand = NSCursor::closedHandCursor()) hand->set();
  }
}

// ---- entering and leaving

void AppDelegate::enterBarAtX(double x) {
  inBar = true;
  push = 0;
  barX = x;

  if (!debugRun) {
    CGDisplayHideCursor(CGMainDisplayID());
    if (capturePanel) capturePanel->orderOut();
    const CGRect f = screen ? screen->frame() : CGRect();
    auto panel = std::make_shared<CapturePanel>(CGRect(f.minX(), f.minY(), f.width(), kPanelHeight),
                                                NSWindowStyleMaskNonactivatingPanel,
                                                NSBackingStoreType::Buffered, false);
    panel->setLevel(kPanelLevel);
    panel->setOpaque(false);
    panel->setHasShadow(false);
    panel->setReleasedWhenClosed(false);
    panel->setCollectionBehavior(kPanelCollectionBehavior);
    panel->setHidesOnDeactivate(false);
    panel->setBackgroundColor(CGColor::white(0, 0.02));
    panel->setIgnoresMouseEvents(false);
    capturePanel = panel;
    capturePanel->orderFrontRegardless();
  }

  Log("enter bar at x=%.0f", x);
  coverRetryAfter = 0;
  lastTouch = 0;
  settleUntil = 0;
  captureFailing = false;
  buttonFrames.reset();

  if (!debugRun) {
    if (enabled && isTyping()) {
      typingHover = true;
      postOperating(true);
      Log("onto the bar while typing: keeping the regular bar");
    } else if (enabled && !upAmong(infoApps).empty()) {
      probeInfoBar();
    } else {
      barsForOperating();
    }
  }

  lastActivity = Now();
  refresh();
  // One tick at a time: a timer of an earlier stay on the bar must not run on.
  if (refreshTimer) refreshTimer->invalidate();
  auto weak = weakSelf();
  refreshTimer = NSTimer::scheduledTimer(0.15, true, [weak](NSTimer&) {
    if (auto self = weak.lock()) self->refresh();
  });
}

void AppDelegate::leaveBar() {
  if (pressing) releaseTouch();
  endScroll();
  // Moving up waits for a tap's up; the leaves that come here with one in flight
  // (switching off, quitting) cannot wait for it.
  dropTouchesInFlight();

  Log("leave bar");
  inBar = false;
  setTouchPending(false);
  cursorWandered = false;
  barAsleep = false;
  if (asleepNotice) asleepNotice->orderOut();
  push = 0;

  if (refreshTimer) {
    refreshTimer->invalidate();
    refreshTimer.reset();
  }
  hideSurface();
  if (capturePanel) capturePanel->orderOut();
  CGDisplayShowCursor(CGMainDisplayID());

  typingHover = false;
  infoHover = false;
  awaitingHold = false;
  dockCovered = false;
  probeGeneration += 1;
  postPointerGone();

  if (!debugRun) arrangeBars();
}

void AppDelegate::returnWanderedCursor() {
  if (!cursorWandered || wheelInUse()) return;
  cursorWandered = false;
  const CGPoint p = NSEvent::mouseLocation();
  const double minY = screen ? screen->frame().minY() : 0;
  if (p.y - minY <= kWanderedLowEnough) return;
  auto screens = NSScreen::screens();
  const double primaryHeight = screens.empty() ? 0 : screens.front()->frame().height();
  CGWarpMouseCursorPosition(CGPoint{p.x, primaryHeight - minY - 1});
  CGAssociateMouseAndMouseCursorPosition(true);
}

// ---- the events of the capture panel

std::shared_ptr<NSEvent> AppDelegate::localEvent(const std::shared_ptr<NSEvent>& event) {
  if (!event) return event;
  const bool onPanel = inBar && capturePanel && event->window.get() == capturePanel.get();
  switch (event->type) {
    case NSEventType::LeftMouseDown:
      if (!onPanel) break;
      // The shield stays up with the pointer on the bar while typing and while an info
      // bar is kept or its application's answer awaited; a touch would land on it, or
      // on a bar raised over it only for a while: the click presses through
      // accessibility instead.
      if (shieldUp)
        pressElementAtBarX(barX);
      else
        pressTouch();
      return nullptr;
    case NSEventType::LeftMouseUp:
      if (!inBar) break;
      releaseTouch();
      return nullptr;
    case NSEventType::RightMouseDown:
      if (!onPanel) break;
      if (surface == kSurfaceDock && !pressing && dock && dock->showMenuAtBarX(barX)) {
        Log("dock: menu at x=%.0f", barX);
        leaveBar();
      }
      return nullptr;
    case NSEventType::RightMouseUp:
      if (!onPanel) break;
      return nullptr;
    case NSEventType::MouseMoved:
    case NSEventType::LeftMouseDragged:
      mouseMovedBy(*event);
      return event;
    case NSEventType::ScrollWheel:
      if (!inBar) break;
      scrollBy(ScrollDistance(*event));
      return nullptr;
    default:
      break;
  }
  return event;
}
