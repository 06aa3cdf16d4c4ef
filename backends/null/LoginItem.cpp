// The login item on the null machine: never registered, and registering fails.
#include "platform/LoginItem.h"

SMAppService& SMAppService::mainAppService() {
  static SMAppService service;
  return service;
}

SMAppServiceStatus SMAppService::status() const {
  return SMAppServiceStatus::NotRegistered;
}

bool SMAppService::registerAndReturnError(std::string*) {
  return false;
}

bool SMAppService::unregisterAndReturnError(std::string*) {
  return false;
}

void SMAppService::openSystemSettingsLoginItems() {}
