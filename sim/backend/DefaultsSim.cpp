// The program's user defaults, kept in a JSON file in the simulated home folder so
// settings survive runs (the values live in the program's process object); other
// applications' preferences come from the world.
#include "platform/Dispatch.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "world/PlistJson.h"
#include "world/World.h"

using sim::World;

namespace {

// The process's defaults, read from the stored file when it first uses them.
sim::ProgramDefaults& Store() {
  World& world = World::current();
  sim::ProgramDefaults& d = world.program().defaults;
  if (!d.loaded) d.load(world.defaultsPath());
  return d;
}

class SimUserDefaults : public NSUserDefaults {
 public:
  void registerDefaults(const PlistDict& defaults) override {
    auto& registered = Store().registered;
    for (const auto& [k, v] : defaults)
      registered[k] = v;
  }

  std::optional<PlistValue> objectForKey(const std::string& key) const override {
    const sim::ProgramDefaults& d = Store();
    if (auto it = d.stored.find(key); it != d.stored.end()) return it->second;
    if (auto it = d.registered.find(key); it != d.registered.end()) return it->second;
    return std::nullopt;
  }

  void setObject(const PlistValue& value, const std::string& key) override {
    Store().stored[key] = value;
    changed(key + " = " + sim::PlistText(value));
  }

  void removeObjectForKey(const std::string& key) override {
    if (Store().stored.erase(key)) changed(key + " removed");
  }

  bool synchronize() override { return Store().save(World::current().defaultsPath()); }

 private:
  static void changed(const std::string& what) {
    World& world = World::current();
    Store().save(world.defaultsPath());
    world.transcript.add("defaults: " + what);
    DispatchMainAsync([] {
      NSNotification note;
      note.name = NSUserDefaultsDidChangeNotification;
      NSNotificationCenter::defaultCenter().postNotification(note);
    });
  }
};

}  // namespace

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
  auto& object = World::current().program().userDefaults;
  if (!object) object = std::make_unique<SimUserDefaults>();
  return *object;
}

std::optional<PlistValue> CFPreferencesCopyAppValue(const std::string& key,
                                                    const std::string& applicationID) {
  return World::current().CFPreferencesValue(applicationID, key);
}

bool CFPreferencesAppSynchronize(const std::string&) {
  return true;
}
