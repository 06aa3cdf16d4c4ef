/*
 * Reads the Touch Bar agent's setting and runs a tool, blocking until it exits.
 */
#include "dock/model/TouchBarMode.h"

#include "platform/Task.h"
#include "platform/UserDefaults.h"

bool TouchBarMode::showsOnlyFunctionKeys() {
  // Synchronising first lets the read see a change another process has made.
  CFPreferencesAppSynchronize(kAgentDomain);
  auto value = CFPreferencesCopyAppValue(kPresentationModeKey, kAgentDomain);
  const std::string* mode = value ? value->string() : nullptr;
  // A missing or non-string value counts as false.
  return mode && *mode == kFunctionKeysMode;
}

bool TouchBarMode::run(const std::string& path, const std::vector<std::string>& arguments) {
  NSTask task;
  task.launchPath = path;
  task.arguments = arguments;
  if (!task.launch()) return false;
  task.waitUntilExit();
  return task.terminationStatus() == 0;
}
