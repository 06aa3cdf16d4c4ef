// The world's settings and how the system reacts when they change: other
// applications' preferences (the bar's presentation mode among them), the Control
// Strip's restart, accessibility trust, the screen-capture tool's answer, and the
// program's own user defaults changed from outside.
#include "platform/Notifications.h"
#include "world/PlistJson.h"
#include "world/World.h"

namespace sim {

namespace {
// The system's presentation-mode setting.
constexpr const char* kTouchBarAgent = "com.apple.touchbar.agent";
constexpr const char* kPresentationModeKey = "PresentationModeGlobal";
}  // namespace

std::optional<PlistValue> World::CFPreferencesValue(const std::string& app,
                                                    const std::string& key) const {
  auto a = preferences.find(app);
  if (a == preferences.end()) return std::nullopt;
  auto it = a->second.find(key);
  if (it == a->second.end()) return std::nullopt;
  return it->second;
}

void World::storePreference(const std::string& app, const std::string& key,
                            const std::optional<PlistValue>& value) {
  if (value)
    preferences[app][key] = *value;
  else
    preferences[app].erase(key);
}

void World::setPreference(const std::string& app, const std::string& key,
                          const std::optional<PlistValue>& value) {
  storePreference(app, key, value);
  transcript.add("preference " + app + " " + key +
                 (value ? " = " + PlistText(*value) : std::string(" removed")));
  if (app == kTouchBarAgent && key == kPresentationModeKey) applyPresentationMode();
}

void World::setPresentationMode(PresentationMode mode) {
  storePreference(kTouchBarAgent, kPresentationModeKey, PlistValue(PresentationModeName(mode)));
  applyPresentationMode();
  transcript.add(std::string("the bar's presentation mode is now ") + PresentationModeName(mode));
}

void World::applyPresentationMode() {
  auto mode = CFPreferencesValue(kTouchBarAgent, kPresentationModeKey);
  bar.mode = ParsePresentationMode(mode && mode->string() ? *mode->string() : "");
  rebuildControlStrip();
  layoutCandidateBar();
  bar.noteOwner();
}

void World::restartControlStrip() {
  controlStrip->pid = newPid();
  controlStrip->handle.reset();
  bar.trayEmptied();
  applyPresentationMode();
  // A new process in the running list.
  runningListChanged();
}

void World::restartTouchBarAgent() {
  touchBarAgent->pid = newPid();
  touchBarAgent->handle.reset();
  transcript.add("the Touch Bar agent restarted (pid " + std::to_string(touchBarAgent->pid) + ")");
  applyPresentationMode();
}

void World::setTrusted(bool value) {
  trusted = value;
  transcript.add(value ? "Mirelo is trusted for accessibility"
                       : "Mirelo is no longer trusted for accessibility");
}

void World::setCaptureResult(CaptureResult result) {
  captureResult = result;
  switch (result) {
    case CaptureResult::Picture:
      transcript.add("the screen-capture tool takes pictures");
      break;
    case CaptureResult::Fails:
      transcript.add("the screen-capture tool fails");
      break;
    case CaptureResult::Unreadable:
      transcript.add("the screen-capture tool writes files that are no pictures");
      break;
  }
}

void World::changeProgramDefaults(const std::map<std::string, std::optional<PlistValue>>& changes) {
  // The stored values are shared with the running program (the system keeps them
  // for every process of the application): the program's copy changes with the file.
  ProgramProcess& p = program();
  ProgramDefaults fromFile;
  ProgramDefaults& store = p.defaults.loaded ? p.defaults : fromFile;
  if (!store.loaded) store.load(defaultsPath());
  for (const auto& [key, value] : changes) {
    if (value)
      store.stored[key] = *value;
    else
      store.stored.erase(key);
    transcript.add("defaults changed outside Mirelo: " + key +
                   (value ? " = " + PlistText(*value) : std::string(" removed")));
  }
  store.save(defaultsPath());
  if (!p.running()) return;
  kernel.atMain(kernel.now(), [] {
    NSNotification note;
    note.name = NSUserDefaultsDidChangeNotification;
    NSNotificationCenter::defaultCenter().postNotification(note);
  });
}

}  // namespace sim
