// The arbitration between other applications' bars is not built yet: no bar app is
// found or inspected, nothing is arranged, no handshake happens and typing is never
// noticed. The shield can still be taken down and the operating state is posted.
#include "app/AppDelegate.h"
#include "app/Log.h"
#include "dock/host/DockHost.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"

void AppDelegate::scanForBarApps() {}
void AppDelegate::checkRoles() {}
void AppDelegate::menuNeedsUpdate(NSMenu&) {}
void AppDelegate::arrangeBars() {}
void AppDelegate::barsForOperating() {}
void AppDelegate::dockChanged() {
  dockCovered = false;
}
bool AppDelegate::dockInFront() {
  return dock && dock->isInFront() && !dockCovered;
}
bool AppDelegate::upAmongInfoApps() {
  return false;
}
bool AppDelegate::onlyInfoBarsUp() {
  return false;
}
void AppDelegate::postPointer(bool) {}
void AppDelegate::postPointerGone() {}
void AppDelegate::probeInfoBar() {}
void AppDelegate::holdChanged(const NSNotification& notification) {
  infoHold = notification.object == "1";
}
bool AppDelegate::isTyping() {
  return false;
}
void AppDelegate::keyPressed(const NSEvent&) {}
void AppDelegate::pressElementAtBarX(double) {}
void AppDelegate::fingerOnShieldAt(double) {}
void AppDelegate::beginFingerOperation() {}
void AppDelegate::endFingerOperation() {
  fingerOperateUntil = 0;
}

void AppDelegate::toggleCandidates(NSMenuItem*) {
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  bool shows = !defaults.boolForKey("ShowCandidatesWhileTyping");
  defaults.setBool(shows, "ShowCandidatesWhileTyping");
  if (candidatesItem)
    candidatesItem->setState(shows ? NSControlStateValueOn : NSControlStateValueOff);
  if (!shows) lastTyping = 0;
}

void AppDelegate::hideShield() {
  if (shieldUp && shieldBar) NSTouchBar::dismissSystemModalTouchBar(shieldBar);
  shieldUp = false;
}

void AppDelegate::postOperating(bool operating) {
  double now = CFAbsoluteTimeGetCurrent();
  if (postedOperating && *postedOperating == operating &&
      !(operating && now - lastOperatingPost > 5))
    return;
  NSDistributedNotificationCenter::defaultCenter().postNotificationName(
      "local.mirelo.operating", operating ? "1" : "0", true);
  postedOperating = operating;
  lastOperatingPost = now;
}
