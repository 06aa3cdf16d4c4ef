// The program's login item: the world says what state it is in and how the system
// answers registering and unregistering.
#include "platform/LoginItem.h"
#include "world/World.h"

using sim::World;

namespace {
// Plays the system's part in login-item requests: the texts onRegister and onUnregister in the
// world's loginItem record pick the outcome. A successful change is written back to that record,
// where status() reads it, and each outcome adds a transcript line. The methods keep nothing in
// the service object, so one static instance serves whichever World is current.
const char* StatusName(SMAppServiceStatus s) {
  switch (s) {
    case SMAppServiceStatus::NotRegistered:
      return "not registered";
    case SMAppServiceStatus::Enabled:
      return "enabled";
    case SMAppServiceStatus::RequiresApproval:
      return "requires approval";
    case SMAppServiceStatus::NotFound:
      return "not found";
  }
  return "unknown";
}
}  // namespace

SMAppService& SMAppService::mainAppService() {
  static SMAppService service;
  return service;
}

SMAppServiceStatus SMAppService::status() const {
  return World::current().loginItem.status;
}

bool SMAppService::registerAndReturnError(std::string* error) {
  World& w = World::current();
  auto& li = w.loginItem;
  // A failure leaves the status as it was; the error text is optional for the caller.
  if (li.onRegister == "fail") {
    if (error) *error = li.errorText;
    w.transcript.add("login item: registering failed");
    return false;
  }
  // This returns false although the status changes, so a caller must read status() to tell it from
  // a plain failure.
  if (li.onRegister == "requireApproval") {
    li.status = SMAppServiceStatus::RequiresApproval;
    if (error) *error = "Operation not permitted";
    w.transcript.add("login item: registered, requires approval");
    return false;
  }
  // Any other onRegister text means success, whatever the status was before.
  li.status = SMAppServiceStatus::Enabled;
  // Appended rather than `std::string(...) + ...`, which g++ 12 warns about wrongly
  // when it inlines the concatenation (-Warray-bounds, -Wrestrict).
  std::string line = "login item: registered, ";
  line += StatusName(li.status);
  w.transcript.add(line);
  return true;
}

bool SMAppService::unregisterAndReturnError(std::string* error) {
  World& w = World::current();
  auto& li = w.loginItem;
  if (li.onUnregister == "fail") {
    if (error) *error = li.errorText;
    w.transcript.add("login item: unregistering failed");
    return false;
  }
  li.status = SMAppServiceStatus::NotRegistered;
  w.transcript.add("login item: unregistered");
  return true;
}

void SMAppService::openSystemSettingsLoginItems() {
  World::current().transcript.add("opened the system settings at the login items");
}
