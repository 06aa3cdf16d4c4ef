// A running application that presents a bar of its own on the Touch Bar, and what is
// read about one: its identity, its display name and, through the Accessibility
// interface, whether its bar is up and which button of its tray item brings it up.
#pragma once

#include <optional>
#include <string>

#include "platform/Accessibility.h"
#include "platform/Process.h"

class NSRunningApplication;

struct BarApp {
  std::string key;   // the bundle identifier, or the executable's file name
  std::string name;  // display name
  ProcessID pid = 0;
  bool regular = false;       // has a Dock icon
  bool barUp = false;         // shows a bar of its own now
  AXUIElementRef trayButton;  // a button of its Control Strip tray item
  std::string contents;       // a description of its bar's elements
};

// The application's identity: its bundle identifier, or the file name of its
// executable when it has none; none without either.
std::optional<std::string> AppKey(const NSRunningApplication& app);

// The name the user knows the application by: the bundle its executable lies in (the
// first path component ending in ".app", without it), else its localized name, else
// its key.
std::string AppName(const NSRunningApplication& app);

// Reads the application's bar: `barUp` when a top-level element left of the tray
// region has children (their description goes to `contents`), `trayButton` from the
// first top-level element in the tray region (right of 0.6 of the bar's width) that
// has a button. True when the bar is up or a tray button was found. Any thread; each
// read waits at most a quarter of a second for the application.
bool InspectBarApp(BarApp& app, double barWidth);
