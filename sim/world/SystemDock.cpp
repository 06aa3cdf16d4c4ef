/*
 * Keeps a simulated Dock: its settings become a process in the world's application list,
 * preference entries and a tree of accessibility elements. Starting it, and each change of a
 * badge, the trash or the running order, ends in a rebuild that lays the tiles out again from the
 * settings and the world's applications. Elements are kept by key between rebuilds, so a tile
 * stays the same object while its contents change. A menu takes two steps: it is asked for first,
 * and appears only once the item's children have been read often enough.
 */
#include "world/SystemDock.h"

#include <algorithm>

#include "platform/Files.h"
#include "world/PlistJson.h"
#include "world/World.h"

namespace sim {

namespace {

constexpr const char* kDockDomain = "com.apple.dock";
constexpr const char* kApplicationItem = "AXApplicationDockItem";
constexpr const char* kFolderItem = "AXFolderDockItem";
constexpr const char* kSeparatorItem = "AXSeparatorDockItem";
constexpr const char* kTrashItem = "AXTrashDockItem";
// A menu's size on the screen, and its distance from the item it belongs to.
constexpr double kMenuWidth = 220;
constexpr double kMenuHeight = 160;
constexpr double kMenuGap = 8;

// A tile as "persistent-apps" and "persistent-others" keep it.
PlistValue TileEntry(const DockTile& tile, int guid) {
  PlistDict fileData = {
      {"_CFURLString", NSURLFileURLWithPath(tile.path, true)},
      {"_CFURLStringType", 15},
  };
  PlistDict data = {{"file-data", fileData}, {"file-label", tile.label}};
  // Only an application tile with a known bundle ID gets this key; for the others it is left out
  // rather than stored empty.
  if (tile.kind == DockTile::Kind::App && !tile.bundleID.empty())
    data["bundle-identifier"] = tile.bundleID;
  return PlistDict{
      {"GUID", guid},
      {"tile-type", tile.kind == DockTile::Kind::App ? "file-tile" : "directory-tile"},
      {"tile-data", data},
  };
}

}  // namespace

bool SystemDock::running() const {
  return process && !process->terminated;
}

// The process must be set and listed before the rebuild at the end, which does nothing to the
// tiles while the Dock isn't running.
void SystemDock::start(DockSettings given) {
  settings = std::move(given);
  process = std::make_shared<SimApp>();
  process->pid = world_.newPid();
  process->bundleID = kBundleID;
  process->name = "Dock";
  process->bundlePath = kBundlePath;
  process->executablePath = process->bundlePath + "/Contents/MacOS/Dock";
  // Keeps the Dock from showing a tile for itself, since a rebuild lists only applications with
  // the Regular policy.
  process->policy = NSApplicationActivationPolicy::Prohibited;
  world_.apps.push_back(process);
  world_.installBundle(*process);
  // An order from an earlier run is not carried over; the rebuild fills it again in the order of
  // the world's application list.
  runningOrder.clear();
  writePreferences();
  rebuild();
}

double SystemDock::thickness() const {
  return running() ? settings.tileSize + 2 * kEdgeGap : 0;
}

void SystemDock::writePreferences() {
  PlistArray apps, others;
  // One count runs through both lists, so no two entries share a number: an app, a folder and an
  // app get 1000, 1001 and 1002, with 1001 among the others.
  int guid = 1000;
  for (const auto& tile : settings.pinned)
    (tile.kind == DockTile::Kind::App ? apps : others).push_back(TileEntry(tile, guid++));
  // Stored directly, because setPreference would also add a transcript line for each key.
  world_.storePreference(kDockDomain, "persistent-apps", apps);
  world_.storePreference(kDockDomain, "persistent-others", others);
  world_.storePreference(kDockDomain, "trash-full", settings.trashFull);
}

// The path has to be spelled as the tile's own path is: the rebuild looks badges up by the exact
// string, without resolving links. Empty text removes the badge.
void SystemDock::setBadge(const std::string& bundlePath, const std::string& text) {
  if (text.empty())
    settings.badges.erase(bundlePath);
  else
    settings.badges[bundlePath] = text;
  world_.transcript.add("Dock: badge of " + bundlePath +
                        (text.empty() ? " removed" : " “" + text + "”"));
  rebuild();
}

void SystemDock::setTrashFull(bool full) {
  settings.trashFull = full;
  world_.storePreference(kDockDomain, "trash-full", full);
  world_.transcript.add(full ? "Dock: the trash is full" : "Dock: the trash is empty");
  rebuild();
}

// Takes the paths it knows from the given order, each once, then appends the known ones left out,
// so no running tile is lost or invented. With A, B, C running, the order C, X, C gives C, A, B.
void SystemDock::moveRunning(const std::vector<std::string>& order) {
  std::vector<std::string> moved;
  for (const auto& path : order)
    if (std::find(runningOrder.begin(), runningOrder.end(), path) != runningOrder.end() &&
        std::find(moved.begin(), moved.end(), path) == moved.end())
      moved.push_back(path);
  for (const auto& path : runningOrder)
    if (std::find(moved.begin(), moved.end(), path) == moved.end()) moved.push_back(path);
  runningOrder = moved;
  std::string text;
  for (const auto& path : runningOrder)
    text += (text.empty() ? "" : ", ") + path;
  world_.transcript.add("Dock: running applications now in the order " + text);
  rebuild();
}

// Makes the element on first use and returns the same one afterwards. The open menu depends on
// this, as its item is recognised by pointer.
ElementPtr SystemDock::node(const std::string& key) {
  auto& n = nodes_[key];
  if (!n) n = std::make_shared<Element>();
  return n;
}

void SystemDock::rebuild() {
  // A tree given whole in the settings replaces the generated one, and no tiles are computed.
  if (!running() || settings.items) {
    if (running()) process->accessibilityChildren = settings.items;
    return;
  }
  // The running applications that have no pinned tile, each bundle once, in the Dock's
  // order: those it knew first, the others as they launched.
  std::vector<std::string> pinnedPaths = {world_.resolveLinks(kFinderPath)};
  for (const auto& tile : settings.pinned)
    if (tile.kind == DockTile::Kind::App) pinnedPaths.push_back(world_.resolveLinks(tile.path));
  std::vector<std::string> unpinned;
  for (const auto& app : world_.apps) {
    if (app->terminated || app->policy != NSApplicationActivationPolicy::Regular ||
        app->bundlePath.empty())
      continue;
    // Links are resolved only for the comparison with pinned tiles; the path kept is the
    // application's own, which appAtPath and the badges are then given.
    const std::string path = world_.resolveLinks(app->bundlePath);
    if (std::find(pinnedPaths.begin(), pinnedPaths.end(), path) != pinnedPaths.end()) continue;
    if (std::find(unpinned.begin(), unpinned.end(), app->bundlePath) == unpinned.end())
      unpinned.push_back(app->bundlePath);
  }
  // Drops what has ended or been pinned since the last rebuild. An application that is gone for
  // one rebuild and then returns goes to the end.
  std::erase_if(runningOrder, [&](const std::string& p) {
    return std::find(unpinned.begin(), unpinned.end(), p) == unpinned.end();
  });
  for (const auto& p : unpinned)
    if (std::find(runningOrder.begin(), runningOrder.end(), p) == runningOrder.end())
      runningOrder.push_back(p);

  struct Item {
    std::string key, subrole, title, url, badge;
  };
  auto badgeOf = [&](const std::string& path) {
    auto it = settings.badges.find(path);
    return it == settings.badges.end() ? std::string() : it->second;
  };
  std::vector<Item> items;
  items.push_back({kFinderPath, kApplicationItem, "Finder", kFinderPath, badgeOf(kFinderPath)});
  for (const auto& tile : settings.pinned)
    if (tile.kind == DockTile::Kind::App)
      items.push_back({tile.path, kApplicationItem, tile.label, tile.path, badgeOf(tile.path)});
  for (const auto& path : runningOrder) {
    const SimApp* app = world_.appAtPath(path);
    items.push_back({path, kApplicationItem, app ? app->name : path, path, badgeOf(path)});
  }
  items.push_back({"separator", kSeparatorItem, "", "", ""});
  for (const auto& tile : settings.pinned)
    if (tile.kind == DockTile::Kind::Folder)
      items.push_back({"folder:" + tile.path, kFolderItem, tile.label, tile.path, ""});
  items.push_back({"trash", kTrashItem, "Trash", "", ""});

  // Laid out along the Dock's edge of the primary screen, centred; screen points, y down.
  const CGRect screen = world_.primaryFrame();
  const double t = settings.tileSize;
  // Ten items of 50 points are 500 long; at the bottom of a screen 1440 wide they start at 470,
  // and the item at index 3 sits at 620.
  const double length = t * static_cast<double>(items.size());
  auto frameAt = [&](std::size_t i) {
    const double along = static_cast<double>(i) * t;
    switch (settings.edge) {
      case DockEdge::Left:
        return CGRect(kEdgeGap, (screen.height() - length) / 2 + along, t, t);
      case DockEdge::Right:
        return CGRect(screen.width() - kEdgeGap - t, (screen.height() - length) / 2 + along, t, t);
      case DockEdge::Bottom:
        break;
    }
    return CGRect((screen.width() - length) / 2 + along, screen.height() - kEdgeGap - t, t, t);
  };

  auto list = node("list");
  list->kind = ElementKind::List;
  list->name = "Dock";
  // The list element is reused, so the tiles of the last rebuild must go before the new ones are
  // added.
  list->children.clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    auto e = node(item.key);
    e->kind = ElementKind::DockItem;
    e->subrole = item.subrole;
    e->title = item.title;
    e->url = item.url;
    e->statusLabel = item.badge.empty() ? std::nullopt : std::optional<std::string>(item.badge);
    e->frame = frameAt(i);
    e->actions = item.subrole == kSeparatorItem ? std::vector<std::string>{}
                                                : std::vector<std::string>{"AXPress", "AXShowMenu"};
    // The item whose menu was asked for keeps its children, or a rebuild would take an open menu
    // out of the tree.
    if (e != menuItem_) e->children.clear();
    list->children.push_back(e);
  }
  // Spans from the first tile's origin to the last tile's far corner, which holds for a row and a
  // column alike.
  list->frame = items.empty() ? CGRect() : CGRect(frameAt(0).origin, CGSize());
  if (!items.empty()) {
    CGRect last = frameAt(items.size() - 1);
    list->frame = CGRect(list->frame.origin.x, list->frame.origin.y,
                         last.maxX() - list->frame.origin.x, last.maxY() - list->frame.origin.y);
  }
  auto root = node("root");
  root->kind = ElementKind::Group;
  root->children = {list};
  process->accessibilityChildren = root;
}

// Closes any menu first, whichever item is pressed. A separator has no further effect.
void SystemDock::press(const Element& item) {
  closeMenu();
  if (item.subrole == kTrashItem) {
    world_.openTrash();
  } else if (item.subrole == kFolderItem) {
    world_.transcript.add("Dock: opened the folder " + item.url);
  } else if (item.subrole == kApplicationItem) {
    if (!world_.openApplication(item.url))
      world_.transcript.add("Dock: “" + item.title + "” cannot be opened");
  }
}

// Puts the menu on the item's inner side, centred on it and held within the screen along the
// Dock's edge. At the bottom of a screen 1440 wide, an item centred at 1400 would put the menu at
// 1290; it is moved to 1220. The screen must be no smaller than the menu, since std::clamp needs
// ordered bounds.
CGRect SystemDock::menuFrame(const CGRect& item) const {
  const CGRect screen = world_.primaryFrame();
  auto clampX = [&](double x) { return std::clamp(x, 0.0, screen.width() - kMenuWidth); };
  auto clampY = [&](double y) { return std::clamp(y, 0.0, screen.height() - kMenuHeight); };
  switch (settings.edge) {
    case DockEdge::Left:
      return CGRect(item.maxX() + kMenuGap, clampY(item.midY() - kMenuHeight / 2), kMenuWidth,
                    kMenuHeight);
    case DockEdge::Right:
      return CGRect(item.minX() - kMenuGap - kMenuWidth, clampY(item.midY() - kMenuHeight / 2),
                    kMenuWidth, kMenuHeight);
    case DockEdge::Bottom:
      break;
  }
  return CGRect(clampX(item.midX() - kMenuWidth / 2), item.minY() - kMenuGap - kMenuHeight,
                kMenuWidth, kMenuHeight);
}

// Only records the request and drops any earlier one; childrenRead makes the menu.
void SystemDock::showMenu(Element& item) {
  closeMenu();
  for (const auto& [key, n] : nodes_)
    if (n.get() == &item) menuItem_ = n;
  if (!menuItem_) return;  // not one of the Dock's own items (a tree given whole)
  checksLeft_ = settings.menuAfterChecks;
  world_.transcript.add("Dock: the menu of “" + item.title + "” was asked for");
}

// Counts down reads of the item's children and makes the menu on the read that finds zero. A
// setting of 2 lets two reads pass and shows it on the third; a negative one never shows it.
void SystemDock::childrenRead(Element& item) {
  if (!menuItem_ || menuItem_.get() != &item || menu_ || checksLeft_ < 0) return;
  if (checksLeft_ > 0) {
    --checksLeft_;
    return;
  }
  menu_ = std::make_shared<Element>();
  menu_->kind = ElementKind::Menu;
  menu_->title = item.title;
  menu_->frame = menuFrame(item.frame);
  item.children.push_back(menu_);
  world_.transcript.add("Dock: the menu of “" + item.title + "” shows at " +
                        NSStringFromRect(menu_->frame));
}

void SystemDock::closeMenu() {
  if (menuItem_ && menu_) {
    std::erase(menuItem_->children, menu_);
    world_.transcript.add("Dock: the menu of “" + menuItem_->title + "” closed");
  }
  // Reset even when no menu had appeared yet, which cancels a request still waiting for its reads.
  menuItem_.reset();
  menu_.reset();
}

}  // namespace sim
