// The program's user defaults, kept in a JSON file in the simulated home folder so
// settings survive runs; other applications' preferences come from the world.
#include <fstream>

#include "platform/Dispatch.h"
#include "platform/Notifications.h"
#include "platform/Process.h"
#include "platform/UserDefaults.h"
#include "world/PlistJson.h"
#include "world/SimProcess.h"
#include "world/World.h"

using sim::World;

namespace {

class SimUserDefaults : public NSUserDefaults {
 public:
  void registerDefaults(const PlistDict& defaults) override {
    bind();
    for (const auto& [k, v] : defaults)
      registered_[k] = v;
  }

  std::optional<PlistValue> objectForKey(const std::string& key) const override {
    const_cast<SimUserDefaults*>(this)->bind();
    if (auto it = stored_.find(key); it != stored_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
  }

  void setObject(const PlistValue& value, const std::string& key) override {
    bind();
    stored_[key] = value;
    changed(key + " = " + sim::PlistText(value));
  }

  void removeObjectForKey(const std::string& key) override {
    bind();
    if (stored_.erase(key)) changed(key + " removed");
  }

  bool synchronize() override {
    bind();
    return save();
  }

  // A new process starts with nothing registered and reads the stored file again.
  void reset() { boundTo_ = nullptr; }

 private:
  void bind() {
    World& world = World::current();
    if (boundTo_ == &world) return;
    boundTo_ = &world;
    registered_.clear();
    stored_.clear();
    std::ifstream in(world.defaultsPath());
    if (!in) return;
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return;
    for (auto it = json.begin(); it != json.end(); ++it)
      stored_[it.key()] = sim::PlistFromJson(it.value());
  }

  bool save() {
    World& world = World::current();
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [k, v] : stored_)
      json[k] = sim::PlistToJson(v);
    std::ofstream out(world.defaultsPath(), std::ios::trunc);
    if (!out) return false;
    out << json.dump(2) << "\n";
    return static_cast<bool>(out);
  }

  void changed(const std::string& what) {
    World& world = World::current();
    save();
    world.transcript.add("defaults: " + what);
    DispatchMainAsync([] {
      NSNotification note;
      note.name = NSUserDefaultsDidChangeNotification;
      NSNotificationCenter::defaultCenter().postNotification(note);
    });
  }

  World* boundTo_ = nullptr;
  PlistDict registered_;
  PlistDict stored_;
};

SimUserDefaults& Standard() {
  static SimUserDefaults defaults;
  return defaults;
}

const bool kDefaultsReset = OnProcessStart([] { Standard().reset(); });

}  // namespace

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
  (void)kDefaultsReset;
  return Standard();
}

std::optional<PlistValue> CFPreferencesCopyAppValue(const std::string& key,
                                                    const std::string& applicationID) {
  World& world = World::current();
  auto app = world.preferences.find(applicationID);
  if (app == world.preferences.end()) return std::nullopt;
  auto it = app->second.find(key);
  if (it == app->second.end()) return std::nullopt;
  return it->second;
}

bool CFPreferencesAppSynchronize(const std::string&) {
  return true;
}
