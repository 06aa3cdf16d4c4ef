// The subsystems that are still stand-ins: the file in each that does the least that
// lets the rest of the program run, and what is missing there. README.md and
// docs/architecture.md show this list; a test keeps them in step with it.
#pragma once

#include <array>
#include <string_view>

struct StandIn {
  std::string_view folder;   // the subsystem's folder
  std::string_view file;     // its stand-in, in that folder
  std::string_view missing;  // what the subsystem does not do yet
};

inline constexpr std::array kStandIns = {
    StandIn{"src/dock/bar", "DockSettingsWindow.h",
            "no Dock settings window: the Dock menu's settings item makes it and asks it to "
            "show, and nothing shows"},
};
