// The system Dock through Accessibility: its snapshot of order and badges, the item that
// stands for an icon, and the pointer placed next to an item's menu.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dock/model/DockAX.h"
#include "support/DockWorld.h"

using dock_testing::DockWorld;

namespace {

// Screen coordinates with y down, as Accessibility gives frames.
TEST(DockAXMenu, ThePointerLandsJustOutsideTheMenuEdgeFacingTheItem) {
  struct Case {
    const char* dock;
    CGRect item, menu;
    CGPoint expected;
  };
  const std::vector<Case> cases = {
      // A Dock at the bottom: the menu opens above the item; the pointer goes 6 points
      // under it, at the item's centre x ...
      {"bottom", {700, 850, 50, 50}, {640, 600, 200, 240}, {725, 846}},
      // ... but at least 6 points inside the menu's left and right edges.
      {"bottom, item left of the menu", {600, 850, 50, 50}, {640, 600, 200, 240}, {646, 846}},
      {"bottom, item right of the menu", {830, 850, 50, 50}, {640, 600, 200, 240}, {834, 846}},
      {"bottom, item centre on the edge", {815, 850, 50, 50}, {640, 600, 200, 240}, {834, 846}},
      // A Dock on the left: the menu opens to the right; the pointer goes 6 points left of
      // it, at the item's centre y clamped 6 points inside the menu.
      {"left", {0, 400, 50, 50}, {55, 380, 200, 300}, {49, 425}},
      {"left, item above the menu", {0, 300, 50, 50}, {55, 380, 200, 300}, {49, 386}},
      {"left, item near the menu's bottom", {0, 660, 50, 36}, {55, 380, 200, 300}, {49, 674}},
      // A Dock on the right: the menu opens to the left.
      {"right", {1390, 400, 50, 50}, {1180, 380, 200, 300}, {1386, 425}},
      // A menu over the item's centre: the point inside the menu nearest to it.
      {"over the item", {700, 400, 50, 50}, {690, 380, 200, 300}, {725, 425}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DockAX::pointNextToMenu(c.item, c.menu), c.expected) << c.dock;
}

// The item's centre exactly on the menu's lower edge counts as a menu above it; on the
// right edge as a menu to its left; on the left edge as a menu to its right.
TEST(DockAXMenu, AnItemCentreOnTheMenuEdgeCountsAsOutside) {
  const CGRect menu{100, 100, 200, 200};
  EXPECT_EQ(DockAX::pointNextToMenu({175, 275, 50, 50}, menu), (CGPoint{200, 306}));
  EXPECT_EQ(DockAX::pointNextToMenu({175, 274, 50, 50}, menu), (CGPoint{200, 294}));
  EXPECT_EQ(DockAX::pointNextToMenu({275, 175, 50, 50}, menu), (CGPoint{306, 200}));
  EXPECT_EQ(DockAX::pointNextToMenu({274, 175, 50, 50}, menu), (CGPoint{294, 200}));
  EXPECT_EQ(DockAX::pointNextToMenu({75, 175, 50, 50}, menu), (CGPoint{94, 200}));
  EXPECT_EQ(DockAX::pointNextToMenu({76, 175, 50, 50}, menu), (CGPoint{106, 200}));
}

// ---- On the simulated machine

DockIcon AppIcon(std::optional<std::string> url, std::string name = "App") {
  DockIcon icon;
  icon.url = std::move(url);
  icon.name = std::move(name);
  return icon;
}

DockIcon TrashIcon() {
  DockIcon icon;
  icon.kind = DockIcon::Kind::trash;
  icon.group = DockLayout::Group::trash;
  icon.name = "废纸篓";
  return icon;
}

// An item's title, "" for none.
std::string Title(const AXUIElementRef& item) {
  CFTypeRef title;
  if (!item || AXUIElementCopyAttributeValue(item, "AXTitle", &title) != kAXErrorSuccess) return "";
  return title->text();
}

// A Dock given whole, with items of every kind; Mail's second item comes through a link.
constexpr const char* kGivenDock = R"({
  "installedApps": [{"name": "Mail", "bundlePath": "/Applications/Mail.app"},
                    {"name": "Notes", "bundlePath": "/Applications/Notes.app"}],
  "links": {"/Applications/Mail Link.app": "/Applications/Mail.app"},
  "dock": {"items": {"children": [
    {"kind": "list", "width": 400, "children": [
      {"kind": "dockItem", "width": 48, "title": "Mail", "subrole": "AXApplicationDockItem", "url": "/Applications/Mail.app", "statusLabel": "3"},
      {"kind": "dockItem", "width": 48, "title": "Notes", "subrole": "AXApplicationDockItem", "url": "/Applications/Notes.app/", "statusLabel": ""},
      {"kind": "dockItem", "width": 48, "title": "Nameless", "subrole": "AXApplicationDockItem"},
      {"kind": "dockItem", "width": 48, "title": "Window", "subrole": "AXMinimizedWindowDockItem", "url": "/Applications/Notes.app"},
      {"kind": "dockItem", "width": 48, "subrole": "AXSeparatorDockItem"},
      {"kind": "dockItem", "width": 48, "title": "Downloads", "subrole": "AXFolderDockItem", "url": "/Applications"},
      {"kind": "dockItem", "width": 48, "title": "Mail again", "subrole": "AXApplicationDockItem", "url": "/Applications/Mail Link.app", "statusLabel": "5"}
    ]},
    {"kind": "list", "width": 60, "children": [
      {"kind": "dockItem", "width": 48, "title": "Trash", "subrole": "AXTrashDockItem"}
    ]}
  ]}}
})";

TEST(DockAXItems, TheSnapshotHoldsApplicationItemsOnly) {
  DockWorld d(kGivenDock);
  DockAX::Snapshot snapshot;
  d.onMain([&] { snapshot = DockAX::snapshot(); });
  // Folders, separators, the trash and other items take no part; an empty badge is none;
  // the later of two items of one application gives its badge.
  EXPECT_EQ(snapshot.order,
            (std::vector<std::string>{"/Applications/Mail.app", "/Applications/Notes.app",
                                      "/Applications/Mail.app"}));
  EXPECT_EQ(snapshot.badges, (std::map<std::string, std::string>{{"/Applications/Mail.app", "5"}}));
}

TEST(DockAXItems, AnIconFindsTheItemOfItsKindAndPath) {
  DockWorld d(kGivenDock);
  const std::vector<std::pair<DockIcon, std::string>> cases = {
      {TrashIcon(), "Trash"},
      {AppIcon("/Applications/./Mail.app/"), "Mail"},
      {AppIcon("/Applications/Mail Link.app"), "Mail"},
      {AppIcon("/Applications/Notes.app"), "Notes"},
      // Folders are never matched, nor is an icon without a location.
      {AppIcon("/Applications"), ""},
      {AppIcon(std::nullopt, "Mail"), ""},
      {AppIcon("/Applications/Music.app"), ""},
  };
  for (const auto& [icon, title] : cases) {
    std::string found = "?";
    d.onMain([&] { found = Title(DockAX::item(icon)); });
    EXPECT_EQ(found, title) << icon.url.value_or("no location");
  }
  // Without permission there are no items at all.
  d.onMain([&] { d.w().setTrusted(false); });
  std::string found = "?";
  d.onMain([&] { found = Title(DockAX::item(TrashIcon())); });
  EXPECT_EQ(found, "");
}

TEST(DockAXItems, ASnapshotOfFortyItemsReadsEachAttributeOncePerItem) {
  std::string installed, pinned;
  for (int i = 0; i < 37; ++i) {
    const std::string n = std::to_string(i);
    installed += std::string(i ? "," : "") + R"({"name": "App )" + n +
                 R"(", "bundlePath": "/Applications/App )" + n + R"(.app"})";
    pinned += std::string(i ? "," : "") + R"("App )" + n + R"(")";
  }
  // Finder, 37 pinned applications, the separator and the trash.
  DockWorld d(R"({"installedApps": [)" + installed + R"(], "dock": {"pinned": [)" + pinned +
              R"(], "badges": {"App 3": "1"}}})");
  // Mirelo's first look for bar apps is over.
  d.runFor(0.5);
  d.w().recordsAccessibilityReads = true;
  DockAX::Snapshot snapshot;
  d.onMain([&] { snapshot = DockAX::snapshot(); });
  ASSERT_EQ(snapshot.order.size(), 38u);
  EXPECT_EQ(snapshot.badges.size(), 1u);
  std::map<std::pair<const void*, std::string>, int> reads;
  std::map<std::string, int> byAttribute;
  for (const auto& r : d.w().accessibilityReadLog) {
    ++reads[{r.node, r.attribute}];
    ++byAttribute[r.attribute];
  }
  for (const auto& [read, count] : reads)
    EXPECT_EQ(count, 1) << read.second;
  EXPECT_EQ(byAttribute,
            (std::map<std::string, int>{
                {"AXChildren", 2}, {"AXSubrole", 40}, {"AXURL", 38}, {"AXStatusLabel", 38}}));
}

// ---- Menus

// Where the pointer is now, in the window server's coordinates (y down).
CGPoint Pointer(sim::World& w) {
  return {w.input.location.x, w.primaryFrame().height() - w.input.location.y};
}

TEST(DockAXMenu, ThePointerLandsNextToTheMenuOfADockAtEachEdge) {
  // 1440 x 900 points; Finder, Mail, the separator and the trash, 48 points each.
  struct Case {
    const char* position;
    CGPoint expected;
  };
  const std::vector<Case> cases = {
      // Mail at (672, 848): its menu opens above it, 220 x 160, 8 points away.
      {"bottom", {696, 846}},
      // Mail at (4, 402): the menu opens to its right.
      {"left", {54, 426}},
      // Mail at (1388, 402): the menu opens to its left.
      {"right", {1386, 426}},
  };
  for (const auto& c : cases) {
    DockWorld d(
        std::string(R"({"apps": [{"name": "Mail"}], "dock": {"pinned": ["Mail"], "position": ")") +
        c.position + R"("}})");
    bool shown = false;
    d.onMain([&] { shown = DockAX::showMenu(AppIcon(d.bundlePath("Mail"))); }, 0.5);
    EXPECT_TRUE(shown) << c.position;
    EXPECT_EQ(Pointer(d.w()), c.expected) << c.position;
    EXPECT_TRUE(d.w().program().cursor.mouseAssociated);
  }
}

TEST(DockAXMenu, AMenuFoundAtTheThirdAttemptOrNever) {
  {
    DockWorld d(
        R"({"apps": [{"name": "Mail"}], "dock": {"pinned": ["Mail"], "menuAfterChecks": 2}})");
    const CGPoint before = Pointer(d.w());
    const double start = d.now();
    d.onMain([&] { DockAX::showMenu(AppIcon(d.bundlePath("Mail"))); }, 0.09);
    EXPECT_EQ(Pointer(d.w()), before);
    d.runFor(0.05);
    EXPECT_EQ(Pointer(d.w()), (CGPoint{696, 846}));
    auto warps = d.w().transcript.matching("cursor warped");
    ASSERT_EQ(warps.size(), 1u);
    const double at = std::stod(warps[0]);
    // Two looks 0.05 s apart find nothing; the third finds the menu (each read of the
    // Dock takes a millisecond).
    EXPECT_GE(at - start, 0.1);
    EXPECT_LT(at - start, 0.13);
  }
  DockWorld d(
      R"({"apps": [{"name": "Mail"}], "dock": {"pinned": ["Mail"], "menuAfterChecks": "never"}})");
  const CGPoint before = Pointer(d.w());
  d.w().recordsAccessibilityReads = true;
  d.onMain([&] { DockAX::showMenu(AppIcon(d.bundlePath("Mail"))); }, 2);
  EXPECT_EQ(Pointer(d.w()), before);
  EXPECT_FALSE(d.w().transcript.contains("cursor warped"));
  // Eleven looks at the item's children, about half a second apart from first to last.
  int looks = 0;
  for (const auto& r : d.w().accessibilityReadLog)
    looks += r.node && r.node->kind == sim::ElementKind::DockItem && r.attribute == "AXChildren";
  EXPECT_EQ(looks, 11);
}

TEST(DockAXMenu, NoMenuWithoutAnItemOrPermission) {
  DockWorld d(R"({"apps": [{"name": "Mail"}], "dock": {"pinned": ["Mail"]}})");
  const std::vector<std::pair<const char*, DockIcon>> cases = {
      {"not in the Dock", AppIcon("/Applications/Music.app")},
      {"no location", AppIcon(std::nullopt, "Mail")},
  };
  for (const auto& [what, icon] : cases) {
    bool shown = true;
    d.onMain([&] { shown = DockAX::showMenu(icon); });
    EXPECT_FALSE(shown) << what;
  }
  d.onMain([&] { d.w().setTrusted(false); });
  bool shown = true;
  d.onMain([&] { shown = DockAX::showMenu(AppIcon(d.bundlePath("Mail"))); }, 1);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(d.w().transcript.contains("the menu of"));
}

}  // namespace
