// The wheel distances that reach the bar. Each one is noted, so that the wheel counts
// as in use for a while after it.
#include "app/AppDelegate.h"

void AppDelegate::scrollBy(double) {
  lastWheel = CFAbsoluteTimeGetCurrent();
}
