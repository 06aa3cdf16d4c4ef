// The distributed notifications between the program and cooperating applications: the
// operating state it posts, and the hold they answer with.
#include "platform/Notifications.h"

#include "app/AppDelegate.h"

namespace {
// While operating, the state is posted again once the last post is older than this
// (the role tick asks every second).
constexpr double kOperatingRepostAfter = 5;
}  // namespace

void AppDelegate::postOperating(bool operating) {
  double now = CFAbsoluteTimeGetCurrent();
  if (postedOperating && *postedOperating == operating &&
      !(operating && now - lastOperatingPost > kOperatingRepostAfter))
    return;
  NSDistributedNotificationCenter::defaultCenter().postNotificationName(
      "local.mirelo.operating", operating ? "1" : "0", true);
  postedOperating = operating;
  lastOperatingPost = now;
}

void AppDelegate::holdChanged(const NSNotification& notification) {
  infoHold = notification.object == "1";
}
