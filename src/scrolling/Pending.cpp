// Not built yet: the wheel scrolls nothing, and there is never a scroll to end.
#include "app/AppDelegate.h"

bool AppDelegate::canScrollAtBarX(double) {
  return false;
}
void AppDelegate::endScroll() {}
