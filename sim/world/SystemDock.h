// The system Dock of the simulated machine: its process, its preferences as the Dock
// keeps them ("persistent-apps", "persistent-others", "trash-full") and its accessibility
// tree (a list of application items, folders, a separator and the trash, with their
// positions on the screen), built from the pinned tiles and the running applications
// and kept in step as applications launch and quit. Pressing an item opens what it
// stands for; asking for an item's menu opens one after a set number of checks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "world/Elements.h"

namespace sim {

class World;
struct SimApp;
using SimAppPtr = std::shared_ptr<SimApp>;

// The edge of the primary screen the Dock sits on.
enum class DockEdge { Bottom, Left, Right };

// A tile pinned in the Dock: an application, or a folder (a stack).
struct DockTile {
  enum class Kind { App, Folder };
  Kind kind = Kind::App;
  std::string path;      // the bundle's or folder's path on the machine
  std::string label;     // its name in the Dock
  std::string bundleID;  // an application's; empty: none
};

// The Dock as a world file gives it.
struct DockSettings {
  // The pinned tiles in order; Finder comes first in the Dock without being among them.
  std::vector<DockTile> pinned;
  DockEdge edge = DockEdge::Bottom;
  bool trashFull = false;
  // Badges by the bundle path of the application they are on.
  std::map<std::string, std::string> badges;
  // Checks of an item's children that still find no menu after the menu was asked for;
  // negative: the menu never shows.
  int menuAfterChecks = 0;
  // The side of a tile, in screen points.
  double tileSize = 48;
  // Its accessibility tree given whole (the children of its application element: lists
  // of items); none: built from the pinned tiles and the running applications.
  ElementPtr items;
};

class SystemDock {
 public:
  explicit SystemDock(World& world) : world_(world) {}

  // Finder's bundle, always the first item.
  static constexpr const char* kFinderPath = "/System/Library/CoreServices/Finder.app";
  static constexpr const char* kBundleID = "com.apple.dock";
  static constexpr const char* kBundlePath = "/System/Library/CoreServices/Dock.app";
  // Space between the tiles and the screen's edge, in points.
  static constexpr double kEdgeGap = 4;

  DockSettings settings;
  // The Dock's process; none on a machine without a Dock.
  SimAppPtr process;
  // Bundle paths of the running applications that are not pinned, in the Dock's order:
  // the order they launched in unless the user moved them.
  std::vector<std::string> runningOrder;

  bool running() const;
  // Starts the Dock with these settings: its process, its preferences and its items.
  void start(DockSettings settings);
  // How far the Dock reaches into the primary screen from its edge (0 without a Dock).
  double thickness() const;

  // The user's changes, each told in the transcript.
  // An application's badge (empty: none), by the application's bundle path.
  void setBadge(const std::string& bundlePath, const std::string& text);
  void setTrashFull(bool full);
  // The running, not pinned applications take this order (bundle paths; the others
  // follow in their order).
  void moveRunning(const std::vector<std::string>& order);

  // Builds the items again (after launches, quits and the changes above); a tree given
  // whole stays as it is.
  void rebuild();

  // Accessibility actions on an item, and a read of an item's children.
  void press(const Element& item);
  void showMenu(Element& item);
  void childrenRead(Element& item);

 private:
  void writePreferences();
  ElementPtr node(const std::string& key);
  void closeMenu();
  CGRect menuFrame(const CGRect& item) const;

  World& world_;
  // Items by what they stand for, kept across rebuilds so that elements stay the same.
  std::map<std::string, ElementPtr> nodes_;
  ElementPtr menuItem_;  // the item whose menu was asked for
  ElementPtr menu_;
  int checksLeft_ = 0;
};

}  // namespace sim
