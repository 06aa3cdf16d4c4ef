// Drawing the main screen: the screen renderer turns what the built-in screen shows (a
// screen scene, gathered from the world) into a picture, beside the bar's compositor
// and with the same helpers: the desktop, the menu bar with the front application's
// name and the status items, other applications' windows, the system Dock, the
// program's windows and panels, alerts, an opened menu and the cursor.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Screens.h"
#include "platform/Window.h"

namespace sim {

// The menu bar's height, in points, at the top of the primary screen.
constexpr double kMenuBarHeight = 24;

// One item of an opened menu, as it shows.
struct ScreenMenuItem {
  std::string title;
  bool separator = false;
  bool enabled = true;
  bool submenu = false;      // it opens a submenu (an arrow at its right)
  bool highlighted = false;  // its submenu is open beside it
  int state = 0;             // 0 off, 1 on (a check mark), else mixed (a dash)
};

// An opened menu: the status menu under its item, or a submenu beside the item it
// hangs from (the renderer places submenus).
struct ScreenMenu {
  std::vector<ScreenMenuItem> items;
};

// A window of another application: its frame (global points, y up) and title.
struct ScreenAppWindow {
  CGRect frame;
  std::string title;
  bool active = false;  // its application is the front one
};

// A tile of the system Dock, where Accessibility puts it (global points, y up).
struct ScreenDockTile {
  enum class Kind { App, Folder, Trash, Separator };
  Kind kind = Kind::App;
  CGRect frame;
  std::string title;
  bool running = false;
  std::optional<std::string> badge;
  std::shared_ptr<NSImage> icon;  // App and Trash
};

// The menu the system Dock shows for a tile, when it shows.
struct ScreenDockMenu {
  CGRect frame;  // global points, y up
  std::string title;
};

// An alert the program holds open, waiting for its answer.
struct ScreenAlert {
  std::string message;
  std::string informative;
  std::vector<std::string> buttons;  // the first is the default one
};

// One of the program's status items in the menu bar.
struct ScreenStatusItem {
  std::shared_ptr<NSImage> image;
  double length = -1;  // points; negative: as wide as its image needs
};

struct ScreenScene {
  CGRect frame{0, 0, 1440, 900};              // the screen drawn, in global points
  bool menuBar = true;                        // the primary screen has the menu bar
  std::string frontApp;                       // the front application's name
  std::vector<ScreenStatusItem> statusItems;  // the program's, left to right
  std::string clock;                          // the clock at the menu bar's right end
  std::vector<ScreenAppWindow> appWindows;    // back to front
  std::vector<ScreenDockTile> dockTiles;      // empty: no Dock on this screen
  std::optional<ScreenDockMenu> dockMenu;
  // The program's visible windows and panels, back to front (by level, then order).
  std::vector<std::shared_ptr<const NSWindow>> programWindows;
  bool outlinePanels = false;       // draw each of the program's windows' outline
  std::vector<ScreenAlert> alerts;  // back to front
  // The opened menu (first) under the program's first status item, and its open
  // submenus, each beside its highlighted item.
  std::vector<ScreenMenu> menus;
  std::shared_ptr<NSCursor> cursor;  // none: hidden
  CGPoint pointer;                   // where the cursor's hot spot is (global points)
  double mediaTime = 0;              // the moment drawn (animations)
};

// Draws a screen scene: an RGBA picture (alpha last, opaque) at `pixelsPerPoint`.
std::shared_ptr<NSBitmapImageRep> DrawScreenScene(const ScreenScene& scene,
                                                  double pixelsPerPoint = 2);

// The screen with the bar beneath it, centred, on the laptop's dark body (none: the
// bar's place is empty), both at `pixelsPerPoint`.
std::shared_ptr<NSBitmapImageRep> ScreenAboveBar(const NSBitmapImageRep& screen,
                                                 const NSBitmapImageRep* bar,
                                                 double pixelsPerPoint = 2);
// A picture (RGBA, alpha last) at half its scale: each pixel the mean of four.
std::shared_ptr<NSBitmapImageRep> HalfScale(const NSBitmapImageRep& picture);

// The opened menus as the renderer places them (global points, y up): each menu's
// frame and its items' rows, the status menu first.
struct PlacedMenu {
  CGRect frame;
  std::vector<CGRect> rows;  // one per item
};
std::vector<PlacedMenu> PlaceMenus(const ScreenScene& scene);
// The frame of the program's status item `index` in the menu bar; empty when none.
CGRect StatusItemFrame(const ScreenScene& scene, std::size_t index);
// The frame of held alert `index` (global points, y up).
CGRect AlertFrame(const ScreenScene& scene, std::size_t index);

// Draws one of the program's windows with its views and layers on a Cairo context
// whose user space is global screen points, y up (the compositor's window painter).
void DrawProgramWindow(cairo_t* cr, const NSWindow& window, double mediaTime);

}  // namespace sim
