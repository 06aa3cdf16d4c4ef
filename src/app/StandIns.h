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
    StandIn{"src/barreading", "Pending.cpp",
            "no fitting of other applications' bars: a cover keeps the rough frames read from "
            "its picture"},
    StandIn{"src/arbitration", "Pending.cpp",
            "no bar apps or roles, no arrangement of the bars or shield, no pointer handshake "
            "with cooperating applications, no typing candidates, no finger operation"},
    StandIn{"src/dock/host", "DockHost.h",
            "the Dock shows only in a run started with \"--dock\" (nothing else wants it yet), "
            "with its settings' defaults; the pointer does not reach it; no settings window, no "
            "Dock menu or setup offers"},
    StandIn{"src/diagnostics", "Pending.cpp", "no diagnostic commands: every run is a regular one"},
};
