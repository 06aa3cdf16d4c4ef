// What the Touch Bar shows while the pointer is away: the shield over operate bars and
// the Dock's place among the bars.
#include "app/AppDelegate.h"
#include "dock/host/DockHost.h"

void AppDelegate::hideShield() {
  if (shieldUp && shieldBar) NSTouchBar::dismissSystemModalTouchBar(shieldBar);
  shieldUp = false;
}

bool AppDelegate::dockInFront() {
  return dock && dock->isInFront() && !dockCovered;
}

void AppDelegate::dockChanged() {
  dockCovered = false;
}
