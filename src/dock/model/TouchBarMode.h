// Whether the system shows only the function keys on the Touch Bar (then neither the
// Dock nor the pointer can appear there), and running the command-line tool that
// changes it.
#pragma once

#include <string>
#include <vector>

struct TouchBarMode {
  TouchBarMode() = delete;

  // The Touch Bar agent's preferences and the setting of what the bar shows.
  static constexpr const char* kAgentDomain = "com.apple.touchbar.agent";
  static constexpr const char* kPresentationModeKey = "PresentationModeGlobal";
  static constexpr const char* kFunctionKeysMode = "functionKeys";

  // True when the setting is the string "functionKeys"; read afresh on every call.
  static bool showsOnlyFunctionKeys();
  // Runs a tool with arguments and waits for it (on the calling thread): true when it
  // started and exited with status 0.
  static bool run(const std::string& path, const std::vector<std::string>& arguments);
};
