// Notification centers on the null machine: observers are not kept and nothing is
// delivered.
#include "platform/Notifications.h"

namespace {

// Two centers that accept each call and do nothing, reached through the defaultCenter functions
// below. Adding an observer drops its block and returns a null token, so removal has nothing to
// undo and a post reaches nobody.
class NullCenter : public NSNotificationCenter {
 public:
  ObserverToken addObserver(const std::string&, NotificationBlock) override { return nullptr; }
  void removeObserver(const ObserverToken&) override {}
  void postNotification(const NSNotification&) override {}
};

class NullDistributedCenter : public NSDistributedNotificationCenter {
 public:
  ObserverToken addObserver(const std::string&, std::optional<std::string>,
                            NSNotificationSuspensionBehavior, NotificationBlock) override {
    return nullptr;
  }
  void removeObserver(const ObserverToken&) override {}
  void postNotificationName(const std::string&, const std::string&, bool) override {}
};

}  // namespace

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
  // Made on the first call and kept until the program exits, so the returned reference stays valid
  // and callers share one object.
  static NullCenter center;
  return center;
}

NSDistributedNotificationCenter& NSDistributedNotificationCenter::defaultCenter() {
  static NullDistributedCenter center;
  return center;
}
