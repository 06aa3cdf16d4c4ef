// World files: the simulated MacBook Pro a run starts from (screens, the bar, other
// applications and their bars, preferences, the program's stored settings...),
// read and checked in full before anything runs. docs/scenarios.md has the format.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "scenario/JsonReader.h"
#include "world/World.h"

namespace sim {
class Machine;
}

namespace sim::scenario {

// An application as the file describes it. Its paths are as written: relative to
// the simulated home unless absolute.
struct AppSpec {
  SimApp app;  // no pid yet
  bool frontmost = false;
  bool frontmostGiven = false;
  std::string where;  // its JSON path, for messages
};

// The system Dock as the file describes it. Pinned tiles and badges name the world's
// applications, or give paths (relative to the home unless absolute).
struct DockSpec {
  DockSettings settings;                            // pinned paths and badge paths as written
  std::map<std::string, std::string> badgesByName;  // application name: badge
};

struct WorldSpec {
  std::string file;
  std::vector<Screen> screens;
  std::optional<CGPoint> pointer;

  BarSettings bar;
  bool barAsleep = false;  // the bar starts asleep

  bool trusted = true;
  // Command-line tools (by path) that fail: they exit with status 1 and do nothing.
  std::set<std::string> failingTools;
  Costs costs;
  CaptureResult capture = CaptureResult::Picture;
  LoginItemWorld loginItem;
  std::map<std::string, PlistDict> preferences;  // "${HOME}" not yet replaced
  PlistDict defaults;                            // the program's stored user defaults
  std::map<std::string, std::string> environment;
  std::string language = "zh-Hans";        // the user's language, a language tag
  std::vector<AppSpec> apps;               // running, in launch order
  std::vector<AppSpec> installed;          // installed, not running
  std::optional<DockSpec> dock;            // none: the machine has no system Dock
  std::optional<InputMethod> inputMethod;  // none: typing composes nothing
  // Symbolic links to make: link path and target, as written.
  std::vector<std::pair<std::string, std::string>> links;

  // Any application of the file by name (running or installed).
  const AppSpec* appNamed(const std::string& name) const;
};

// Checks a world document and reads it; throws ScenarioError naming `file` and the
// JSON path of the first problem.
WorldSpec ParseWorld(const nlohmann::json& document, const std::string& file);
// The same from a document's text.
WorldSpec ParseWorldText(const std::string& text, const std::string& file);
WorldSpec LoadWorld(const std::filesystem::path& path);

// Reads one application object (also used by scripts that launch a new one); its
// bars' default frames come from the world's bar. `running`: a running application
// (may be hidden, frontmost, presenting its modal bar).
AppSpec ParseApp(const Node& node, const WorldSpec& world, bool running);

// A copy of an application ready to run on a machine with this home folder: paths
// made absolute, element trees copied (so two launches do not share state).
SimAppPtr MakeApp(const AppSpec& entry, const std::filesystem::path& home);
// A path of the file made absolute: relative paths lie in the home.
std::string InHome(const std::string& path, const std::filesystem::path& home);
ElementPtr CloneElement(const ElementPtr& element);
// A property-list value from JSON; null (anywhere inside) is refused.
PlistValue ReadPlist(const Node& node);
// Replaces "${HOME}" in every string of a value.
PlistValue ExpandHome(const PlistValue& value, const std::string& home);

// Sets up a machine's world before the program launches: everything the file says,
// and the program's stored defaults merged into its defaults file in the home.
void ApplyWorld(const WorldSpec& entry, Machine& machine);

}  // namespace sim::scenario
