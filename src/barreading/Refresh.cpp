// The refresh tick while the pointer is on the bar: it watches the bar's sleep, leaves
// the bar after a while without activity, and chooses, shows and keeps checking the
// surface over the bar.
#include "app/AppDelegate.h"
#include "dock/host/DockHost.h"

namespace {

// Without pointer movement or touches for this long, the pointer leaves the bar.
constexpr double kIdleLeave = 8;
// A Dock that became wanted this recently is waited for instead of another surface.
constexpr double kDockWantedWait = 1;
// The live surface's buttons are read again this often, and a shown surface is
// verified this often.
constexpr double kRescanInterval = 0.5;
constexpr double kVerifyInterval = 1;

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

}  // namespace

void AppDelegate::refresh() {
  if (inBar) {
    returnWanderedCursor();
    checkBarAwake();
  }
  if (!inBar || pressing || touchPending) return;
  const double now = Now();
  if (!debugRun && now - lastActivity > kIdleLeave) {
    leaveBar();
    return;
  }
  if (now < settleUntil) return;

  switch (surface) {
    case kSurfaceNone:
      if (dockInFront()) {
        showDock();
      } else if (dock && dock->isWanted() && !dock->isYielding() && !dockCovered &&
                 now - dockWantedSince < kDockWantedWait) {
        // The Dock is on its way to the front.
      } else if (typingHover || !DFRPlacementIsVisible(kDFRPlacementWholeBar) ||
                 (onlyInfoBarsUp() && !infoHover)) {
        showLive();
      } else if (now >= coverRetryAfter) {
        prepareCover();
      }
      break;
    case kSurfaceLive:
      if (now - lastButtonScan > kRescanInterval) scanLiveButtons();
      if (now - lastVerify > kVerifyInterval) verifySurface();
      break;
    case kSurfaceCover:
      if (dockInFront())
        showDock();
      else if (!DFRPlacementIsVisible(kDFRPlacementWholeBar))
        showLive();
      else if (now - lastVerify > kVerifyInterval)
        verifySurface();
      break;
    case kSurfaceDock:
      if (dockInFront()) {
        updateCursor();
        if (now - lastVerify > kVerifyInterval) verifySurface();
      } else {
        hideSurface();
      }
      break;
    default:
      break;
  }
}
