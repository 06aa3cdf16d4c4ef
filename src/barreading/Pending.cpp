// The cover and the verification are not built yet: no cover is made and the
// surface is never verified. The refresh tick only puts the live surface up when
// nothing shows and no touch is under way, so that the pointer can be seen.
#include "app/AppDelegate.h"
#include "barreading/BarWakefulness.h"

void AppDelegate::prepareCover() {}
void AppDelegate::refresh() {
  if (!inBar || pressing || touchPending) return;
  if (CFAbsoluteTimeGetCurrent() < settleUntil) return;
  if (surface == kSurfaceNone) showLive();
}
void AppDelegate::checkBarAwake() {}
void AppDelegate::verifySurface() {}

std::string BarWakefulness() {
  return "bar state not read yet";
}
