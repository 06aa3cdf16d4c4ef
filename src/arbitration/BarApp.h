// A running application that presents a bar of its own on the Touch Bar.
#pragma once

#include <string>

#include "platform/Accessibility.h"
#include "platform/Process.h"

struct BarApp {
  std::string key;   // the bundle identifier, or the executable's file name
  std::string name;  // display name
  ProcessID pid = 0;
  bool regular = false;       // has a Dock icon
  bool barUp = false;         // shows a bar of its own now
  AXUIElementRef trayButton;  // a button of its Control Strip tray item
  std::string contents;       // a description of its bar's elements
};
