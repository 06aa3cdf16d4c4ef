// The Dock row's geometry: slots, dividers, content width and the hit test.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dock/bar/DockLayout.h"

namespace {

using Group = DockLayout::Group;
// Group lists are written in icon order, not in bar order. frames uses the same indices, so for
// {O, K, T, K} frames[0] is the open app, even though the pinned icons end up to its left.
constexpr Group K = Group::kept;
constexpr Group O = Group::open;
constexpr Group T = Group::trash;

// What the Dock row passes with its default icon gap of 8.
constexpr DockLayout::Metrics kRow{37, 12, 4};
// Comes back unchanged as the height of a placed slot. No expected x, divider or width in these
// tests is derived from it.
constexpr double kHeight = 30;

// The defaults are what a table row gets when it writes {} for its places: pinned and open apps on
// the left, trash on the right.
struct Places {
  KeptPlace kept = KeptPlace::left;
  OpenPlace open = OpenPlace::left;
  TrashPlace trash = TrashPlace::right;
};

// Fixes the height and the metrics, so a test varies just the groups, the offered width and the
// places.
DockLayout Lay(const std::vector<Group>& groups, double width, Places p) {
  return DockLayout(groups, width, kHeight, kRow, p.kept, p.open, p.trash);
}

// Checks every slot: a placed icon has (x, 0, pitch, height), an unplaced one the zero
// rectangle.
void ExpectSlots(const DockLayout& layout, const std::vector<std::optional<double>>& xs,
                 const std::string& what) {
  // A size mismatch ends this helper before the loop can index past either vector. ASSERT returns
  // from the helper alone, so the caller still goes on to check dividers and widths.
  ASSERT_EQ(layout.frames.size(), xs.size()) << what;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // The comparison is exact, which works because the expected edges are sums of whole points. An
    // unplaced icon keeps its index with a zero rectangle, so the indices of later icons do not
    // shift.
    CGRect expected = xs[i] ? CGRect(*xs[i], 0, kRow.pitch, kHeight) : CGRect();
    EXPECT_EQ(layout.frames[i], expected)
        << what << ": slot " << i << " is " << NSStringFromRect(layout.frames[i]);
  }
}

// The same six icons on a roomy, a tight and a too narrow bar. Two open apps take 74 points, so
// centring puts them at (500 - 74) / 2 = 213 on the wide bar. On 300 it would give 113, but the
// pinned apps end at 115, so they start at 115 + 12 = 127 and a divider stands mid-gap at 121.
TEST(DockLayout, ThreePinnedTwoOpenAndTheTrashAtThreeWidths) {
  const std::vector<Group> groups = {K, K, K, O, O, T};
  const Places places{KeptPlace::left, OpenPlace::middle, TrashPlace::right};
  struct Case {
    double offered;
    std::vector<std::optional<double>> xs;
    std::vector<double> dividers;
    double width;
  };
  // The 254 of the last row is margin 4, pinned 111, gap 12, open 74, gap 12, trash 37, margin 4.
  // When packed like this the trash also gets a divider, at 207, which it lacks on the two wider
  // bars.
  const std::vector<Case> cases = {
      // Open apps centred on the whole bar, far from both sides.
      {500, {4, 41, 78, 213, 250, 459}, {}, 500},
      // Centring would bring them within 12 of the pinned apps: pushed off by 12.
      {300, {4, 41, 78, 127, 164, 259}, {121}, 300},
      // 254 needed: packed from the left, the row scrolls by 54.
      {200, {4, 41, 78, 127, 164, 213}, {121, 207}, 254},
  };
  for (const auto& c : cases) {
    const std::string what = "offered " + std::to_string(c.offered);
    DockLayout layout = Lay(groups, c.offered, places);
    ExpectSlots(layout, c.xs, what);
    EXPECT_EQ(layout.dividers, c.dividers) << what;
    EXPECT_EQ(layout.width, c.width) << what;
    EXPECT_EQ(layout.barWidth, c.offered) << what;
  }
}

// xs runs parallel to groups, one entry per icon, including icons that are not placed.
struct LayoutCase {
  const char* name;
  std::vector<Group> groups;
  double offered;
  Places places;
  std::vector<std::optional<double>> xs;  // nullopt: not placed
  std::vector<double> dividers;           // in the order the layout lists them
  double width;
};

// A divider is expected in the middle of a 12-point gap between groups packed on one side, or
// beside a middle group that was pushed. Left and right sides that merely come within 12 of each
// other get none while the row fits.
TEST(DockLayout, PlacesGroupsAndDividers) {
  const std::nullopt_t none = std::nullopt;
  // The pair at 94 and 93 shows the boundary. One pinned and one open app need 4 + 37 + 12 + 37 +
  // 4 = 94. On 94 both sides fit and no divider is drawn; on 93 the row is packed from the left
  // and gets one at 47, midway between 41 and 53. With no placed icon the width is still at least
  // the two margins, 4 + 4 = 8.
  const std::vector<LayoutCase> cases = {
      {"trash hidden is never placed",
       {K, T, O},
       300,
       {KeptPlace::left, OpenPlace::left, TrashPlace::hidden},
       {4, none, 53},
       {47},
       300},
      {"pinned and open left, trash right: divider between pinned and open only",
       {O, K, T, K},
       400,
       {},
       {90, 4, 359, 41},
       {84},
       400},
      {"no divider before the trash however close the open apps come",
       {K, K, O, T},
       180,
       {},
       {4, 41, 90, 139},
       {84},
       180},
      {"middle pushed off the pinned apps by 12",
       {K, K, K, K, K, O, O, T},
       400,
       {KeptPlace::left, OpenPlace::middle, TrashPlace::right},
       {4, 41, 78, 115, 152, 201, 238, 359},
       {195},
       400},
      {"middle pushed off the right side by 12; sides' divider before the ones inside",
       {O, K, K, K, K, O, T},
       400,
       {KeptPlace::right, OpenPlace::middle, TrashPlace::right},
       {113, 199, 236, 273, 310, 150, 359},
       {193, 353},
       400},
      {"middle alone is centred on the bar",
       {O, O},
       300,
       {KeptPlace::left, OpenPlace::middle, TrashPlace::right},
       {113, 150},
       {},
       300},
      {"right side reads open, pinned, trash from the inside out",
       {T, O, K},
       300,
       {KeptPlace::right, OpenPlace::right, TrashPlace::right},
       {259, 161, 210},
       {204, 253},
       300},
      {"trash left sits at the very left",
       {K, T},
       300,
       {KeptPlace::left, OpenPlace::left, TrashPlace::left},
       {53, 4},
       {47},
       300},
      {"wider than the bar: sides packed from the left",
       {K, K, K, K, K, K, K, K, K, K, O, O, O, T},
       200,
       {KeptPlace::left, OpenPlace::right, TrashPlace::left},
       {53, 90, 127, 164, 201, 238, 275, 312, 349, 386, 435, 472, 509, 4},
       {429, 47},
       550},
      {"wider than the bar by one point",
       {K, O},
       93,
       {KeptPlace::left, OpenPlace::right, TrashPlace::right},
       {4, 53},
       {47},
       94},
      {"exactly fitting: left and right sides touch at 12 with no divider",
       {K, O},
       94,
       {KeptPlace::left, OpenPlace::right, TrashPlace::right},
       {4, 53},
       {},
       94},
      {"no icons on a wide bar", {}, 100, {}, {}, {}, 100},
      {"no icons on a bar narrower than the margins", {}, 5, {}, {}, {}, 8},
      {"no icons on a bar of no width", {}, 0, {}, {}, {}, 8},
      {"only a hidden trash",
       {T},
       0,
       {KeptPlace::left, OpenPlace::left, TrashPlace::hidden},
       {none},
       {},
       8},
  };
  for (const auto& c : cases) {
    DockLayout layout = Lay(c.groups, c.offered, c.places);
    ExpectSlots(layout, c.xs, c.name);
    EXPECT_EQ(layout.dividers, c.dividers) << c.name;
    EXPECT_EQ(layout.width, c.width) << c.name;
    EXPECT_EQ(layout.barWidth, c.offered) << c.name;
  }
}

// Whatever the placement, content that does not fit starts at the margin, ends a margin
// before its width, and scrolls by exactly the excess.
TEST(DockLayout, ContentWiderThanTheBarKeepsItsMargins) {
  // Even with both trash icons hidden, seven icons remain: 7 * 37 + 12 + 8 = 279 points, well over
  // the 150 offered. So no combination of places can fit.
  const std::vector<Group> groups = {T, K, K, O, K, O, O, K, T};
  for (KeptPlace kept : AllCases<KeptPlace>()) {
    for (OpenPlace open : AllCases<OpenPlace>()) {
      for (TrashPlace trash : AllCases<TrashPlace>()) {
        const std::string what = std::string(RawValue(kept)) + "/" + std::string(RawValue(open)) +
                                 "/" + std::string(RawValue(trash));
        DockLayout layout = Lay(groups, 150, {kept, open, trash});
        // Start values beyond any real edge. At least seven slots are placed in each combination,
        // so both get replaced.
        double first = 1e9, last = -1e9;
        for (const CGRect& slot : layout.frames) {
          // A hidden trash has a zero rectangle at x 0, which would otherwise pull the first edge
          // below the margin.
          if (slot.isZero()) continue;
          first = std::min(first, slot.minX());
          last = std::max(last, slot.maxX());
        }
        EXPECT_GT(layout.width, layout.barWidth) << what;
        EXPECT_EQ(first, 4) << what;
        // Holds whichever group is outermost, since the right margin is counted in the content
        // width and not in the bar's.
        EXPECT_EQ(last, layout.width - 4) << what;
      }
    }
  }
}

// A slot covers its left edge up to, but not including, its right edge, so x = 41 between two
// touching slots belongs to exactly one of them.
TEST(DockLayout, IconAtTakesLeftEdgesAndLeavesRightEdges) {
  // Slots 4-41, 41-78, 78-115 (pinned), 127-164, 164-201 (open), 259-296 (trash).
  DockLayout layout =
      Lay({K, K, K, O, O, T}, 300, {KeptPlace::left, OpenPlace::middle, TrashPlace::right});
  struct Hit {
    double x;
    std::optional<std::size_t> icon;
  };
  const std::vector<Hit> hits = {
      {3.999, std::nullopt},  // margin
      {4, 0},                 // left edge of the first slot
      {40.999, 0},
      {41, 1},              // right edge of slot 0, left edge of the touching slot 1
      {115, std::nullopt},  // right edge of the last pinned slot: the gap
      {121, std::nullopt},  // on the divider
      {126.999, std::nullopt},
      {127, 3},
      {201, std::nullopt},
      {259, 5},
      {295.999, 5},
      {296, std::nullopt},  // right edge of the last slot: the margin
      {-1, std::nullopt},
      {1000, std::nullopt},
  };
  for (const auto& h : hits)
    EXPECT_EQ(layout.iconAt(h.x), h.icon) << "x = " << h.x;
}

// The trash stands first and last in the list, so an index counted over placed icons alone would
// give wrong answers here.
TEST(DockLayout, HiddenTrashIsNeverHit) {
  const std::vector<Group> groups = {T, K, O, T};
  for (KeptPlace kept : AllCases<KeptPlace>()) {
    for (OpenPlace open : AllCases<OpenPlace>()) {
      DockLayout layout = Lay(groups, 200, {kept, open, TrashPlace::hidden});
      EXPECT_TRUE(layout.frames[0].isZero());
      EXPECT_TRUE(layout.frames[3].isZero());
      int hits = 0;
      // A step of 0.25 is exact in binary, so the samples land precisely on the slot edges and the
      // count below has no rounding drift.
      for (double x = -10; x <= 210; x += 0.25) {
        auto icon = layout.iconAt(x);
        // An empty optional differs from both indices, so misses pass this check and are left to
        // the count.
        EXPECT_TRUE(icon != 0u && icon != 3u) << "x = " << x;
        hits += icon.has_value();
      }
      // Because the right edge is left out, a 37-point slot holds exactly 37 * 4 = 148 samples;
      // the two apps make 296.
      EXPECT_EQ(hits, 2 * 37 * 4);  // both apps' slots, every quarter point
    }
  }
}

TEST(DockLayout, EmptyLayoutHitsNothing) {
  // With a margin of 0 the empty content has width 0, unlike the 8 that kRow gives. Even x = 0
  // must then miss.
  DockLayout layout({}, 0, 30, {1, 0, 0}, KeptPlace::left, OpenPlace::left, TrashPlace::right);
  EXPECT_TRUE(layout.frames.empty());
  EXPECT_EQ(layout.width, 0);
  EXPECT_EQ(layout.iconAt(0), std::nullopt);
}

}  // namespace
