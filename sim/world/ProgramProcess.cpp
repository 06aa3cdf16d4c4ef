#include "world/ProgramProcess.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "world/PlistJson.h"

namespace sim {

void ProgramDefaults::load(const std::filesystem::path& file) {
  loaded = true;
  stored.clear();
  std::ifstream in(file);
  if (!in) return;
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object()) return;
  for (auto it = json.begin(); it != json.end(); ++it)
    stored[it.key()] = PlistFromJson(it.value());
}

bool ProgramDefaults::save(const std::filesystem::path& file) const {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [k, v] : stored)
    json[k] = PlistToJson(v);
  std::ofstream out(file, std::ios::trunc);
  if (!out) return false;
  out << json.dump(2) << "\n";
  return static_cast<bool>(out);
}

ProgramProcess::ProgramProcess(ProcessID pid_, std::string bundleID_, std::string bundlePath_,
                               std::vector<std::string> arguments_,
                               std::map<std::string, std::string> environment_)
    : pid(pid_),
      bundleID(std::move(bundleID_)),
      bundlePath(std::move(bundlePath_)),
      arguments(std::move(arguments_)),
      environment(std::move(environment_)) {}

ProgramProcess::~ProgramProcess() {
  dropApplication();
  dropRegistrations();
}

void ProgramProcess::dropApplication() {
  // Moved out before it goes, so that nothing reaches it half destroyed.
  auto app = std::move(application);
  app.reset();
}

void ProgramProcess::dropRegistrations() {
  // Each member is emptied before what it held goes: a going object may reach the
  // process on its way out, and finds it whole. What such an object makes again (a
  // center asked for once more) goes in the next round.
  for (;;) {
    auto center = std::move(notificationCenter);
    auto wsCenter = std::move(workspaceCenter);
    auto distributed = std::move(distributedCenter);
    auto defaultsObject = std::move(userDefaults);
    auto ws = std::move(workspace);
    auto goneMonitors = std::exchange(monitors, {});
    auto goneDistributed = std::exchange(distributedObservers, {});
    auto goneRunning = std::exchange(runningObservers, {});
    menuChoices.clear();
    alertAnswers.clear();
    auto goneMenu = std::exchange(openMenu, nullptr);
    openSubmenus.clear();
    heldAlerts.clear();
    const bool any = goneMenu || center || wsCenter || distributed || defaultsObject || ws ||
                     !goneMonitors.empty() || !goneDistributed.empty() || !goneRunning.empty();
    if (!any) break;
  }
  notificationObservers.clear();
  workspaceObservers.clear();
  windows.clear();
  statusItems.clear();
}

}  // namespace sim
