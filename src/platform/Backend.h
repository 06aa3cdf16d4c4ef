// The calls the platform's shared types (windows, layers, labels, menus, status items)
// make into the backend that runs them: the window server, the display and the menu
// bar. A backend implements this interface and registers it when its machine starts;
// the program never calls it.
#pragma once

#include <string>

#include "platform/Geometry.h"

class NSMenu;
class NSStatusItem;
class NSView;
class NSWindow;

class PlatformBackend {
 public:
  virtual ~PlatformBackend() = default;

  // Called by CATransaction::flush, on the main thread, when the layer trees changed in
  // a way that must reach the display now.
  virtual void layersFlushed() = 0;

  // Called by NSWindow::orderFrontRegardless, on the main thread, after the window is
  // marked visible: the window comes to the front whatever application is active.
  virtual void windowOrderedFront(NSWindow& window) = 0;
  // Called by NSWindow::orderOut, on the main thread, when a visible window is hidden.
  virtual void windowOrderedOut(NSWindow& window) = 0;
  // Called by the window's destructor, on any thread and possibly after the machine has
  // stopped: the backend forgets the window.
  virtual void windowDestroyed(NSWindow& window) = 0;

  // Called by NSStatusBar::statusItemWithLength, on the main thread, when a status item
  // is created in the menu bar.
  virtual void statusItemAdded(NSStatusItem& item) = 0;
  // Called by the status item's destructor, possibly after the machine has stopped.
  virtual void statusItemRemoved(NSStatusItem& item) = 0;

  // Called by labels when they size themselves, on any thread: the size of a line of
  // text in the system font.
  virtual CGSize measureText(const std::string& text, double fontSize, bool bold) = 0;

  // Called by NSMenuItem::perform, on the main thread, for an item that sends
  // "terminate:" to the application: the user quits from the menu.
  virtual void applicationTerminate() = 0;

  // Called by NSMenu::popUpMenuPositioningItem, on the main thread: the menu opens at a
  // point of a view (of the screen without one), and the user's choice is made before
  // this returns. True when an item was chosen.
  virtual bool popUpMenu(NSMenu& menu, CGPoint location, NSView* inView) = 0;
};

// Makes `backend` the one the shared types call; null for none. A backend calls this
// when its machine starts and again (with what was there before) when it stops. Without
// a backend the shared types are plain data: their calls into it are skipped, a text
// measures zero and a menu closes without a choice.
void RegisterPlatformBackend(PlatformBackend* backend);
// The backend registered now, null when there is none.
PlatformBackend* RegisteredPlatformBackend();
