// The program's registration as an item the system starts at login.
#pragma once

#include <string>

enum class SMAppServiceStatus : long {
  NotRegistered = 0,
  Enabled = 1,
  RequiresApproval = 2,
  NotFound = 3,
};

class SMAppService {
 public:
  // The service of the main application itself.
  static SMAppService& mainAppService();
  SMAppServiceStatus status() const;
  // Both return false and the error's localized description when they fail.
  bool registerAndReturnError(std::string* error);
  bool unregisterAndReturnError(std::string* error);
  // Opens the system settings at the login-items page.
  static void openSystemSettingsLoginItems();
};
