// The login item: the program registered as an item the system starts at login,
// switched from the status menu or from the command line.
#include "platform/LoginItem.h"

#include <algorithm>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "platform/Application.h"
#include "platform/Process.h"

namespace {

std::string StatusName(SMAppServiceStatus status) {
  switch (status) {
    case SMAppServiceStatus::NotRegistered:
      return "not registered";
    case SMAppServiceStatus::Enabled:
      return "enabled";
    case SMAppServiceStatus::RequiresApproval:
      return "requires approval";
    case SMAppServiceStatus::NotFound:
      return "not found";
  }
  return std::to_string(static_cast<long>(status));
}

}  // namespace

// Without the switch this returns and the start goes on; with it the process ends here. A word
// other than "on" or "off" changes nothing and only logs the status, as does the switch standing
// last.
void AppDelegate::runLoginItemCommand(const std::vector<std::string>& arguments) {
  auto it = std::find(arguments.begin(), arguments.end(), "--login-item");
  if (it == arguments.end()) return;
  std::string command = it + 1 != arguments.end() ? *(it + 1) : "status";
  SMAppService& service = SMAppService::mainAppService();
  std::string error;
  bool failed = false;
  if (command == "on")
    failed = !service.registerAndReturnError(&error);
  else if (command == "off")
    failed = !service.unregisterAndReturnError(&error);
  // The status is read after the change, so the line shows its outcome. A failure appears only
  // here: the exit code is 0 either way.
  Log("login item %@ for %@: %@%@", command, MainBundlePath(), StatusName(service.status()),
      failed ? ", error: " + error : std::string());
  ExitProcess(0);
}

// Only Enabled counts as on. An item in RequiresApproval is therefore registered again, not
// removed, and if it still awaits approval the system's login item settings open.
void AppDelegate::toggleLaunchAtLogin(NSMenuItem*) {
  SMAppService& service = SMAppService::mainAppService();
  bool wasEnabled = service.status() == SMAppServiceStatus::Enabled;
  std::string error;
  bool ok = wasEnabled ? service.unregisterAndReturnError(&error)
                       : service.registerAndReturnError(&error);
  if (!ok) {
    Log("launch at login could not be %@: %@", wasEnabled ? "turned off" : "turned on", error);
    NSAlert alert;
    alert.messageText = error;
    alert.runModal();
  }
  if (service.status() == SMAppServiceStatus::RequiresApproval)
    SMAppService::openSystemSettingsLoginItems();
  // The mark follows the status read back from the system, not the change asked for, so after a
  // failed call it still shows the actual state.
  if (loginItem)
    loginItem->setState(service.status() == SMAppServiceStatus::Enabled ? NSControlStateValueOn
                                                                        : NSControlStateValueOff);
}
