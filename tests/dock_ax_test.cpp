// The system Dock through Accessibility: where the pointer lands next to an item's menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dock/model/DockAX.h"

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

}  // namespace
