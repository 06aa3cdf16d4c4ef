// Notification centers: in-process, the workspace's, and the distributed one that
// links the program with the simulated applications.
#include <algorithm>

#include "platform/Dispatch.h"
#include "platform/Notifications.h"
#include "world/World.h"

using sim::World;

namespace {

// Delivers notifications to the observers the program adds. The default and workspace centers are
// made on first use, belong to the running program's record and call matching blocks before the
// post returns. The distributed center keeps its observers in that record instead of in itself,
// and passes posts on to the World. In both kinds the token is the observer object, found by
// address on removal and marked as removed.
class SimCenter : public NSNotificationCenter {
 public:
  // `counts`, when given, keeps how many observers each notification has.
  explicit SimCenter(std::map<std::string, int>* counts = nullptr) : counts_(counts) {}

  struct Observer {
    std::string name;
    NotificationBlock block;
    bool removed = false;
  };

  ObserverToken addObserver(const std::string& name, NotificationBlock block) override {
    auto o = std::make_shared<Observer>(Observer{name, std::move(block), false});
    observers_.push_back(o);
    if (counts_) ++(*counts_)[name];
    return o;
  }

  void removeObserver(const ObserverToken& token) override {
    auto it = std::find_if(observers_.begin(), observers_.end(),
                           [&](const auto& o) { return o.get() == token.get(); });
    // Leaving here on an unknown token also keeps a second removal from lowering the count again.
    if (it == observers_.end()) return;
    (*it)->removed = true;
    // A name whose count falls to 0 is erased, so the map lists only names that still have
    // observers: 2 becomes 1 and stays, 1 becomes 0 and goes.
    if (counts_ && --(*counts_)[(*it)->name] == 0) counts_->erase((*it)->name);
    observers_.erase(it);
  }

  void postNotification(const NSNotification& note) override {
    RequireMainThread("NSNotificationCenter.post");
    auto observers = observers_;  // observers may come and go while they are told
    // The copy still holds an observer that an earlier block has just removed, so the flag is what
    // keeps it from being called. One added during the post waits for the next post. An empty name
    // hears every notification.
    for (auto& o : observers)
      if (!o->removed && (o->name.empty() || o->name == note.name)) o->block(note);
  }

 private:
  std::vector<std::shared_ptr<Observer>> observers_;
  // Not owned: the map must outlive the center. Null means nothing is counted.
  std::map<std::string, int>* counts_;
};

class SimDistributedCenter : public NSDistributedNotificationCenter {
 public:
  ObserverToken addObserver(const std::string& name, std::optional<std::string> object,
                            NSNotificationSuspensionBehavior, NotificationBlock block) override {
    auto o = std::make_shared<sim::DistributedObserver>();
    o->name = name;
    // The object is only stored here; an absent one stays distinct from an empty string.
    o->object = std::move(object);
    // The wrapper turns the plain name and object strings back into the NSNotification that the
    // program's block takes.
    o->block = [block = std::move(block)](const std::string& n, const std::string& obj) {
      NSNotification note;
      note.name = n;
      note.object = obj;
      block(note);
    };
    World::current().program().distributedObservers.push_back(o);
    return o;
  }

  void removeObserver(const ObserverToken& token) override {
    auto& list = World::current().program().distributedObservers;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& o) { return o.get() == token.get(); });
    if (it == list.end()) return;
    (*it)->removed = true;
    list.erase(it);
  }

  void postNotificationName(const std::string& name, const std::string& object, bool) override {
    World::current().postDistributed(name, object, "Mirelo");
  }
};

}  // namespace

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
  auto& process = World::current().program();
  auto& center = process.notificationCenter;
  // The counts live in the same process record as the center, so tallies and observers belong to
  // one program.
  if (!center) center = std::make_unique<SimCenter>(&process.notificationObservers);
  return *center;
}

NSNotificationCenter& SimWorkspaceCenter() {
  auto& process = World::current().program();
  auto& center = process.workspaceCenter;
  if (!center) center = std::make_unique<SimCenter>(&process.workspaceObservers);
  return *center;
}

NSDistributedNotificationCenter& NSDistributedNotificationCenter::defaultCenter() {
  auto& center = World::current().program().distributedCenter;
  if (!center) center = std::make_unique<SimDistributedCenter>();
  return *center;
}
