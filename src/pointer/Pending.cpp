// The least pointer behaviour that lets the application start and quit: the pointer
// never enters the bar yet, and the pointer's own surface is the live bar only.
#include "app/AppDelegate.h"
#include "arbitration/ShieldView.h"
#include "dock/host/DockHost.h"
#include "pointer/CursorView.h"

// Finds no screen at all, so callers have to accept null.
std::shared_ptr<NSScreen> AppDelegate::builtInScreen() { return nullptr; }
void AppDelegate::getScreenMM(double& screenMM, double& barLeftMM, double& barMM) {
  // The bar's width is reported as 0, so a caller must not divide by barMM.
  screenMM = 286, barLeftMM = 0, barMM = 0;
}
double AppDelegate::barXBelowScreenX(double) { return 0; }
// The offset shifts the touch from the pointer, halfway up the bar: barX 100 with offset 5 gives x
// 105.
CGPoint AppDelegate::touchPoint() { return {barX + touchOffsetX, barRect.size.height * 0.5}; }
bool AppDelegate::isOnControlStrip(double) { return false; }

void AppDelegate::mouseMovedBy(const NSEvent&) {}
// Hands back the same event, so nothing is swallowed or altered.
std::shared_ptr<NSEvent> AppDelegate::localEvent(const std::shared_ptr<NSEvent>& event) {
  return event;
}
// Stores x as given, without clamping it to the bar's width.
void AppDelegate::enterBarAtX(double x) {
  inBar = true;
  barX = x;
}
// Clears only the flag; barX keeps its last value.
void AppDelegate::leaveBar() { inBar = false; }
void AppDelegate::moveCursorToBarX(double x) { barX = x; }
bool AppDelegate::wheelInUse() { return false; }
void AppDelegate::returnWanderedCursor() {}

void AppDelegate::pressTouch() {}
void AppDelegate::releaseTouch() {}
void AppDelegate::tapAndFinish() {}
void AppDelegate::beginDrag() {}
void AppDelegate::endDrag() {}
void AppDelegate::touchFinished() {}
void AppDelegate::touchFinishedSettlingFor(double) {}
// Changes only the flag; no touch is posted or counted here.
void AppDelegate::setTouchPending(bool pending) { touchPending = pending; }
double AppDelegate::offsetToButtonCentreAt(double) { return 0; }
void AppDelegate::updateCursor() {}

void AppDelegate::showLive() {}
void AppDelegate::showCoverWithSnapshot(const std::shared_ptr<NSBitmapImageRep>&) {}
void AppDelegate::showDock() {}
void AppDelegate::hideSurface() {}
// The show methods above leave the surface as it is, so there is no change to count.
void AppDelegate::surfaceChanged() {}
void AppDelegate::makeLiveViewTransparent() {}

std::shared_ptr<NSTouchBarItem> AppDelegate::touchBarMakeItemForIdentifier(
    NSTouchBar& bar, const std::string& identifier) {
  auto item = std::make_shared<NSCustomTouchBarItem>(identifier);
  // The bar is recognised by its address, not by the identifier; any bar other than shieldBar gets
  // the live view.
  if (&bar == shieldBar.get()) item->setView(shieldView);
  else item->setView(liveView);
  return item;
}
