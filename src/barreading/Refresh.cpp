// The refresh tick while the pointer is on the bar, and the bar's wakefulness text for
// log lines. The tick puts the live surface up when nothing shows, no touch is under
// way and the bar has settled, so that the pointer can be seen; the cover, the
// verification and the sleep watch are not built yet, so the bar's state is not read.
#include "app/AppDelegate.h"
#include "barreading/BarWakefulness.h"

void AppDelegate::refresh() {
  if (!inBar || pressing || touchPending) return;
  if (CFAbsoluteTimeGetCurrent() < settleUntil) return;
  if (surface == kSurfaceNone) showLive();
}

std::string BarWakefulness() {
  return "bar state not read yet";
}
