// A Dock row on the simulated Touch Bar, for the row's and the controller's tests: the
// rig's machine with a quiet program, a row presented on the bar (or kept off screen)
// whose taps, double taps and holds are written into `log`, and icons made from the
// world's applications by name.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dock/bar/DockRow.h"
#include "dock/model/DockIcon.h"
#include "platform/TouchBar.h"
#include "support/Rig.h"

namespace dock_testing {

// Finder, three running applications (Mail in front) and two that are installed, each
// bundle in /Applications.
inline const std::string kRowWorld = R"({
  "apps": [
    {"name": "Finder", "bundleID": "com.apple.finder", "bundlePath": "/System/Library/CoreServices/Finder.app"},
    {"name": "Notes", "bundlePath": "/Applications/Notes.app"},
    {"name": "Sketch", "bundlePath": "/Applications/Sketch.app"},
    {"name": "Mail", "bundlePath": "/Applications/Mail.app", "frontmost": true}
  ],
  "installedApps": [
    {"name": "Music", "bundlePath": "/Applications/Music.app"},
    {"name": "Maps", "bundlePath": "/Applications/Maps.app"}
  ]
})";

// A world with `count` more applications installed, "App 1" ... "App N".
inline std::string WorldWithApps(int count, const std::string& world = kRowWorld) {
  std::string installed = R"({"name": "Music", "bundlePath": "/Applications/Music.app"}, )"
                          R"({"name": "Maps", "bundlePath": "/Applications/Maps.app"})";
  for (int i = 1; i <= count; ++i)
    installed += R"(, {"name": "App )" + std::to_string(i) +
                 R"(", "bundlePath": "/Applications/App )" + std::to_string(i) + R"(.app"})";
  return testing_support::WorldWith(world, R"({"installedApps": [)" + installed + "]}");
}

struct RowOptions {
  std::string world = kRowWorld;
  bool onScreen = true;
  double width = 1085;
};

class RowOnBar {
 public:
  explicit RowOnBar(RowOptions options = {})
      : rig({.world = options.world, .settle = 0, .program = testing_support::QuietProgram}) {
    rig.onMain([&] {
      row = std::make_shared<DockRow>(CGRect(0, 0, options.width, DockRow::kHeight));
      row->setWidthConstraint(options.width);
      row->onTap = [this](const DockIcon& icon) { log.push_back("tap " + icon.name); };
      row->onDoubleTap = [this](const DockIcon& icon) { log.push_back("double tap " + icon.name); };
      row->onHold = [this](const DockIcon& icon, bool force) {
        log.push_back((force ? "forced hold " : "hold ") + icon.name);
      };
      if (!options.onScreen) return;
      auto item = std::make_shared<NSCustomTouchBarItem>("row");
      item->setView(row);
      bar = std::make_shared<NSTouchBar>();
      bar->setTemplateItems({item});
      bar->setDefaultItemIdentifiers({"row"});
      DFRSystemModalShowsCloseBoxWhenFrontMost(false);
      NSTouchBar::presentSystemModalTouchBar(bar, 1, std::nullopt);
    });
  }

  // An application's icon: its bundle, its processes when it runs, in front when it is.
  DockIcon app(const std::string& name, DockLayout::Group group = DockLayout::Group::kept) {
    DockIcon icon;
    icon.group = group;
    const auto* spec = rig.spec().appNamed(name);
    EXPECT_TRUE(spec) << "no application " << name;
    if (spec) {
      icon.url = sim::scenario::InHome(spec->app.bundlePath, rig.world().home);
      if (!spec->app.bundleID.empty()) icon.bundleID = spec->app.bundleID;
    }
    icon.name = name;
    if (auto running = rig.world().appByName(name)) {
      icon.running = {running->pid};
      icon.isFront = rig.world().frontmost == running;
    }
    return icon;
  }
  static DockIcon trash() {
    DockIcon icon;
    icon.kind = DockIcon::Kind::trash;
    icon.group = DockLayout::Group::trash;
    icon.name = "废纸篓";
    return icon;
  }
  // Finder, Mail and Music pinned, Notes and Sketch open, the trash.
  std::vector<DockIcon> usual() {
    using G = DockLayout::Group;
    return {app("Finder"),          app("Mail"), app("Music"), app("Notes", G::open),
            app("Sketch", G::open), trash()};
  }

  // Shows icons and lets the layout settle.
  void show(const std::vector<DockIcon>& icons, double then = 0.001) {
    rig.onMain(
        [&] {
          row->update(icons);
          row->layoutSubtreeIfNeeded();
        },
        then);
  }
  // A real finger on the bar at a bar x, through the machine (a script step keeps its
  // fingers to itself), then the machine runs `then` seconds.
  void finger(std::int64_t activity, double x, double then = 0.001, std::uint64_t id = 1) {
    rig.onMain([&] { rig.world().bar.touch(id, activity, x); }, then);
  }
  // The tile of an icon by name.
  std::shared_ptr<TileLayer> tile(const std::string& name) const {
    for (const auto& icon : row->icons())
      if (icon.name == name) return row->tiles().at(icon.key());
    ADD_FAILURE() << "no tile " << name;
    return nullptr;
  }
  // The bar x of the middle of an icon's tile, where the row is scrolled to now.
  double x(const std::string& name) const {
    for (std::size_t i = 0; i < row->icons().size(); ++i)
      if (row->icons()[i].name == name)
        return row->arrangement().frames[i].midX() - row->offset() + row->frame().minX();
    ADD_FAILURE() << "no icon " << name;
    return -1;
  }
  // The hint's text while it shows, else empty.
  std::string hint() const { return row->hint()->isHidden() ? "" : row->hintText()->string(); }

  testing_support::Rig rig;
  std::shared_ptr<DockRow> row;
  std::shared_ptr<NSTouchBar> bar;
  std::vector<std::string> log;
};

}  // namespace dock_testing
