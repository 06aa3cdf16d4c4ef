// Wheel scrolling is not built yet: the wheel scrolls nothing, but a wheel turn on
// the bar still counts as the wheel being in use.
#include "app/AppDelegate.h"

bool AppDelegate::canScrollAtBarX(double) {
  return false;
}
void AppDelegate::scrollBy(double) {
  lastWheel = CFAbsoluteTimeGetCurrent();
}
void AppDelegate::endScroll() {}
