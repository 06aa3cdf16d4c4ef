// Wheel scrolling is not built yet: the wheel scrolls nothing.
#include "app/AppDelegate.h"

bool AppDelegate::canScrollAtBarX(double) { return false; }
void AppDelegate::scrollBy(double) {}
void AppDelegate::endScroll() {}
