// Not built yet: no bar app is found or inspected, nothing is arranged, no pointer
// handshake happens, typing is never noticed and no finger operation begins.
#include "app/AppDelegate.h"

void AppDelegate::scanForBarApps() {}
void AppDelegate::checkRoles() {}
void AppDelegate::menuNeedsUpdate(NSMenu&) {}
void AppDelegate::arrangeBars() {}
void AppDelegate::barsForOperating() {}
bool AppDelegate::upAmongInfoApps() {
  return false;
}
bool AppDelegate::onlyInfoBarsUp() {
  return false;
}
void AppDelegate::postPointer(bool) {}
void AppDelegate::postPointerGone() {}
void AppDelegate::probeInfoBar() {}
bool AppDelegate::isTyping() {
  return false;
}
void AppDelegate::keyPressed(const NSEvent&) {}
void AppDelegate::pressElementAtBarX(double) {}
void AppDelegate::fingerOnShieldAt(double) {}
void AppDelegate::beginFingerOperation() {}
