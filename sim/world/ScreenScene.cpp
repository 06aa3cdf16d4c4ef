// What the built-in screen shows, gathered from the world for the screen renderer: the
// front application, the program's status items, menus and alerts left open, other
// applications' windows, the system Dock's tiles, the program's windows and the cursor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "render/Icons.h"
#include "render/Screen.h"
#include "world/World.h"

namespace sim {

namespace {

// The clock at the menu bar's right end: the virtual time of day (runs start on a
// Thursday, 1 January, at 09:00).
std::string ClockText(double secondsSinceStart) {
  static const char* const kDays[] = {"周四", "周五", "周六", "周日", "周一", "周二", "周三"};
  const long minutes = 9 * 60 + static_cast<long>(std::floor(secondsSinceStart / 60));
  const long days = minutes / (24 * 60);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %02ld:%02ld", kDays[days % 7], minutes / 60 % 24,
                minutes % 60);
  return buf;
}

// An application's icon as the Dock shows it, drawn once per name and colour.
std::shared_ptr<NSImage> DockIcon(const std::string& name, const CGColor& color) {
  thread_local std::map<std::pair<std::string, std::array<double, 3>>, std::shared_ptr<NSImage>>
      icons;
  auto& icon = icons[{name, {color.red, color.green, color.blue}}];
  if (!icon) icon = render::AppIcon(name, color);
  return icon;
}

std::shared_ptr<NSImage> TrashImage(bool full) {
  thread_local std::shared_ptr<NSImage> images[2];
  auto& image = images[full ? 1 : 0];
  if (!image) image = render::TrashIcon(full);
  return image;
}

// Accessibility frames (y down from the primary screen's top) in global points, y up.
CGRect FromTopLeft(const CGRect& f, double primaryTop) {
  return CGRect(f.minX(), primaryTop - f.minY() - f.height(), f.width(), f.height());
}

ScreenMenu MenuAsShown(const NSMenu& menu, const std::string& open) {
  ScreenMenu shown;
  for (const auto& item : menu.items()) {
    if (item->isHidden()) continue;
    ScreenMenuItem s;
    s.separator = item->isSeparatorItem();
    s.title = item->title();
    s.enabled = item->isEnabled();
    s.submenu = static_cast<bool>(item->submenu());
    s.state = item->state();
    s.highlighted = s.submenu && !open.empty() && item->title() == open;
    shown.items.push_back(std::move(s));
  }
  return shown;
}

}  // namespace

std::optional<PictureOf> PictureOfNamed(const std::string& name) {
  if (name == "bar") return PictureOf::Bar;
  if (name == "screen") return PictureOf::Screen;
  if (name == "both") return PictureOf::Both;
  return std::nullopt;
}

ScreenScene World::screenScene() const {
  ScreenScene s;
  if (!screens.empty()) s.frame = screens.front().frame;
  const double top = s.frame.maxY();
  s.frontApp = frontmost ? frontmost->name : "Finder";
  s.clock = ClockText(static_cast<double>(kernel.now()) / 1e9);
  s.mediaTime = kernel.mediaSeconds();
  const ProgramProcess& p = program();
  for (const NSStatusItem* item : p.statusItems)
    s.statusItems.push_back(ScreenStatusItem{item->buttonImage(), item->length()});

  // Other applications' windows: in the order the applications are listed, the front
  // one's on top; each application's own listed front to back.
  auto addWindows = [&](const SimApp& app) {
    for (auto it = app.windows.rbegin(); it != app.windows.rend(); ++it)
      if (*it && (*it)->kind == ElementKind::Window)
        s.appWindows.push_back(
            ScreenAppWindow{FromTopLeft((*it)->frame, top), (*it)->title, &app == frontmost.get()});
  };
  for (const auto& app : apps)
    if (app && app != frontmost && !app->terminated && !app->hidden) addWindows(*app);
  if (frontmost && !frontmost->terminated && !frontmost->hidden) addWindows(*frontmost);

  // The system Dock: its tiles where Accessibility puts them, and its menu.
  if (dock.running() && dock.process && dock.process->accessibilityChildren) {
    ForEachElement(dock.process->accessibilityChildren, [&](Element& e) {
      if (e.kind == ElementKind::Menu) {
        s.dockMenu = ScreenDockMenu{FromTopLeft(e.frame, top), e.title};
        return;
      }
      if (e.kind != ElementKind::DockItem) return;
      ScreenDockTile t;
      t.frame = FromTopLeft(e.frame, top);
      t.title = e.title;
      t.badge = e.statusLabel;
      if (e.subrole == "AXSeparatorDockItem") {
        t.kind = ScreenDockTile::Kind::Separator;
      } else if (e.subrole == "AXFolderDockItem") {
        t.kind = ScreenDockTile::Kind::Folder;
      } else if (e.subrole == "AXTrashDockItem") {
        t.kind = ScreenDockTile::Kind::Trash;
        t.icon = TrashImage(dock.settings.trashFull);
      } else {
        auto app = appByName(e.title);
        t.running = app && !app->terminated;
        std::optional<CGColor> color = app ? app->iconColor : std::nullopt;
        if (!color)
          if (auto it = installedApps.find(e.title); it != installedApps.end())
            color = it->second.iconColor;
        t.icon = DockIcon(e.title, color.value_or(render::IconColorForName(e.title)));
      }
      s.dockTiles.push_back(std::move(t));
    });
  }

  // The program's windows and panels that show, by level, then in the order they came
  // to the front.
  for (NSWindow* w : p.windows)
    if (w && w->isVisible())
      if (auto shared = w->weak_from_this().lock()) s.programWindows.push_back(shared);
  std::stable_sort(s.programWindows.begin(), s.programWindows.end(),
                   [](const auto& a, const auto& b) { return a->level() < b->level(); });
  s.outlinePanels = outlinesPanels;

  for (const auto& alert : p.heldAlerts)
    s.alerts.push_back(ScreenAlert{alert->message, alert->informative, alert->buttons});

  if (p.openMenu) {
    const NSMenu* menu = p.openMenu.get();
    for (std::size_t level = 0; menu; ++level) {
      const std::string open = level < p.openSubmenus.size() ? p.openSubmenus[level] : "";
      s.menus.push_back(MenuAsShown(*menu, open));
      const NSMenu* next = nullptr;
      if (!open.empty())
        if (auto item = menu->itemWithTitle(open); item && !item->isHidden())
          next = item->submenu().get();
      menu = next;
    }
  }

  if (cursorVisible()) {
    s.cursor =
        p.cursor.name == "closedHand" ? NSCursor::closedHandCursor() : NSCursor::arrowCursor();
    s.pointer = input.location;
  }
  return s;
}

std::shared_ptr<NSBitmapImageRep> World::screenPicture(double pixelsPerPoint) const {
  return DrawScreenScene(screenScene(), pixelsPerPoint);
}

std::shared_ptr<NSBitmapImageRep> World::pictureOf(PictureOf of, double pixelsPerPoint) const {
  const bool half = pixelsPerPoint < kPixelsPerPoint;
  auto barPicture = [&]() -> std::shared_ptr<NSBitmapImageRep> {
    if (!bar.present()) return nullptr;
    if (!half) return picture();
    return HalfScale(*BarPicture(scene()));
  };
  const double ppp = half ? kPixelsPerPoint / 2 : kPixelsPerPoint;
  switch (of) {
    case PictureOf::Bar:
      return barPicture();
    case PictureOf::Screen:
      return screenPicture(ppp);
    case PictureOf::Both: {
      auto barNow = barPicture();
      return ScreenAboveBar(*screenPicture(ppp), barNow.get(), ppp);
    }
  }
  return nullptr;
}

}  // namespace sim
