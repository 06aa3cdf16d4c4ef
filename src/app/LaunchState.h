// What the start builds and keeps for the life of the process: the enable switch, the
// bar's rectangle at start, the program's bar and pointer views, the cover row, the
// Dock host, the status item with its menu items, the role timer and the monitors.
#pragma once

#include <memory>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/Notifications.h"
#include "platform/TouchBar.h"

class CursorView;
class DockHost;

struct LaunchState {
  // Pointer operation is switched on (the "启用" item).
  bool enabled = false;
  // A diagnostic command was given; the last steps of the start are skipped.
  bool debugRun = false;
  // The Touch Bar's rectangle as reported at start; only its size is used.
  CGRect barRect;
  // The live surface's bar and pointer view, and the cover's view with its row.
  std::shared_ptr<NSTouchBar> touchBar;
  std::shared_ptr<CursorView> liveView;
  std::shared_ptr<CursorView> coverView;
  std::shared_ptr<NSFunctionRow> coverRow;
  std::shared_ptr<DockHost> dock;
  std::shared_ptr<NSStatusItem> statusItem;
  std::shared_ptr<NSMenuItem> enabledItem;
  std::shared_ptr<NSTimer> roleTimer;
  // The event monitors and observers installed at start, kept for the life of the process.
  std::vector<ObserverToken> monitors;
  // The "登录时自动启动" item, whose check mark shows the login item's status.
  std::shared_ptr<NSMenuItem> loginItem;

  void reset() { *this = LaunchState(); }
};
