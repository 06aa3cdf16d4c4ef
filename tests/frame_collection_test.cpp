// Button and list frames read from other applications' bars through accessibility.
#include <gtest/gtest.h>

#include "barreading/FrameCollection.h"
#include "support/Rig.h"

using testing_support::Rig;

namespace {

// A machine (Mirelo not started) whose frontmost application "Player" has a bar of one
// top-level element: `top` is the element's JSON without its children, `children` the
// elements' JSON.
Rig PlayerWith(const std::string& children, const std::string& top = "",
               const std::string& player = "") {
  return Rig({.world = R"({"apps": [{"name": "Player")" + player + R"(, "bar": {)" + top +
                       R"("children": [)" + children + "]}}]}",
              .launch = false});
}

struct Read {
  std::vector<CGRect> buttons, lists;
  std::uint64_t requests = 0;
};

// Reads the player's bar (or another process's) on the main thread.
Read ReadBar(Rig& rig, double minWidth = 0, double maxWidth = 1084,
             std::optional<ProcessID> pid = std::nullopt) {
  const ProcessID app = pid ? *pid : rig.world().appByName("Player")->pid;
  Read r;
  rig.onMain(
      [&] {
        std::uint64_t before = rig.world().accessibilityRequests;
        r.buttons = BarButtonFrames(app, r.lists, 1085, 30, minWidth, maxWidth);
        r.requests = rig.world().accessibilityRequests - before;
      },
      1);
  return r;
}

TEST(FrameCollection, AScrubberIsAListEvenWhenItFitsAndItsItemsAreButtons) {
  Rig rig = PlayerWith(R"({"frame": [10, 0, 72, 30]},
      {"kind": "scrubber", "frame": [100, 0, 300, 30], "itemCount": 3, "itemWidth": 60,
       "itemGap": 10})");
  Read r = ReadBar(rig);
  // The scrubber itself is of button size too, and so are its items.
  EXPECT_EQ(r.buttons, (std::vector<CGRect>{CGRect(10, 0, 72, 30), CGRect(100, 0, 300, 30),
                                            CGRect(100, 0, 60, 30), CGRect(170, 0, 60, 30),
                                            CGRect(240, 0, 60, 30)}));
  EXPECT_EQ(r.lists, std::vector<CGRect>{CGRect(100, 0, 300, 30)});
}

TEST(FrameCollection, AGroupWithAChildWiderThanTheBarIsAListClippedToTheBar) {
  Rig rig = PlayerWith(R"({"kind": "group", "frame": [-300, 0, 2000, 30], "children": [
      {"kind": "group", "frame": [-300, 0, 2000, 30], "children": [
        {"frame": [20, 0, 50, 30]}]}]})");
  Read r = ReadBar(rig);
  EXPECT_EQ(r.buttons, std::vector<CGRect>{CGRect(20, 0, 50, 30)});
  // The group holds a child wider than the bar: it is a list, cut to the bar; so is
  // the top-level element that holds the group.
  EXPECT_EQ(r.lists, (std::vector<CGRect>{CGRect(0, 0, 1085, 30), CGRect(0, 0, 835, 30)}));
}

TEST(FrameCollection, ALongListIsBisectedAndOnlyItsVisibleItemsAreRead) {
  // 1000 items of 35 points across the whole bar, scrolled so that item 200 starts
  // at x = -5: items 200 ... 231 are on the bar.
  Rig rig = PlayerWith(R"({"kind": "list", "frame": [0, 0, 1085, 30], "itemCount": 1000,
                           "itemWidth": 35, "offset": 7005})",
                       R"("frame": [0, 0, 1085, 30], )");
  Read r = ReadBar(rig, 0, 1086);
  std::vector<CGRect> items;
  for (const auto& b : r.buttons)
    if (b.width() == 35) items.push_back(b);
  // Of the 32 items visited, the two cut by the bar's ends are no buttons.
  ASSERT_EQ(items.size(), 30u);
  EXPECT_EQ(items.front(), CGRect(30, 0, 35, 30));
  EXPECT_EQ(items.back(), CGRect(1045, 0, 35, 30));
  EXPECT_EQ(r.lists, std::vector<CGRect>{CGRect(0, 0, 1085, 30)});
  // A few dozen probes plus the visible items, never the thousand.
  EXPECT_LT(r.requests, 250u);
}

TEST(FrameCollection, AnElementTallerThanTheBarIsNoButtonButIsWalked) {
  Rig rig = PlayerWith(R"(
      {"kind": "group", "frame": [10, -3, 200, 37], "children": [{"frame": [20, 0, 60, 30]}]},
      {"kind": "group", "frame": [300, -3, 200, 36], "children": [{"frame": [310, 0, 60, 30]}]})");
  Read r = ReadBar(rig);
  EXPECT_EQ(r.buttons, (std::vector<CGRect>{CGRect(20, 0, 60, 30), CGRect(300, -3, 200, 36),
                                            CGRect(310, 0, 60, 30)}));
}

TEST(FrameCollection, TopLevelElementsOutsideTheWidthLimitsAreNotWalked) {
  Rig rig = PlayerWith(R"({"frame": [10, 0, 60, 30]})", R"("frame": [0, 0, 1085, 30], )");
  // With the Control Strip shown the live scan takes widths up to bar width - 1.
  EXPECT_TRUE(ReadBar(rig, 0, 1084).buttons.empty());
  EXPECT_EQ(ReadBar(rig, 0, 1086).buttons.size(), 1u);
}

TEST(FrameCollection, UnreadableBarsGiveNothing) {
  const char* button = R"({"frame": [10, 0, 60, 30]})";
  {
    Rig rig = PlayerWith(button, "", R"(, "unresponsive": true)");
    EXPECT_TRUE(ReadBar(rig).buttons.empty());
  }
  Rig rig = PlayerWith(button);
  ASSERT_EQ(ReadBar(rig).buttons.size(), 1u);
  EXPECT_TRUE(ReadBar(rig, 0, 1084, 99999).buttons.empty());
  rig.step(R"({"trust": false})");
  EXPECT_TRUE(ReadBar(rig).buttons.empty());
}

TEST(FrameCollection, TreeHelpersFindTheFirstButtonAndDescribeTheTree) {
  Rig rig = PlayerWith(
      R"({"kind": "group", "frame": [10, 0, 200, 30], "children": [
          {"title": "Play", "frame": [20, 0, 50, 30]}]})");
  rig.onMain([&] {
    auto element = AXUIElementCreateApplication(rig.world().appByName("Player")->pid);
    CFTypeRef tops;
    ASSERT_EQ(AXUIElementCopyAttributeValue(element, "AXFunctionRowTopLevelElements", &tops),
              kAXErrorSuccess);
    AXUIElementRef top = tops->at(0)->elementValue();
    AXUIElementRef button = FirstButton(top, 0);
    ASSERT_TRUE(button);
    EXPECT_EQ(FrameOf(button), CGRect(20, 0, 50, 30));
    std::string text;
    DescribeElement(top, 0, text);
    EXPECT_EQ(
        text,
        "AXFunctionRowTopLevelElement (null) 0 835;AXGroup (null) 10 200;AXButton Play 20 50;");
  });
}

TEST(FrameCollection, TheLiveScanFillsTheFramesUnlessATouchBegan) {
  for (bool touch : {false, true}) {
    Rig rig(R"({"apps": [{"name": "Player", "bar": {"children": [
        {"title": "A", "frame": [10, 0, 80, 30]}, {"title": "B", "frame": [100, 0, 80, 30]}]}}]})");
    auto d = rig.delegate();
    rig.onMain(
        [&] {
          d->showLive();
          // A touch that begins while the scan runs makes its result stale.
          if (touch) d->setTouchPending(true);
        },
        1);
    SCOPED_TRACE(touch);
    EXPECT_FALSE(d->scanningButtons);
    if (touch) {
      EXPECT_FALSE(d->buttonFrames);
    } else {
      ASSERT_TRUE(d->buttonFrames);
      // The app's two buttons, then the Control Strip's.
      ASSERT_GE(d->buttonFrames->size(), 2u);
      EXPECT_EQ((*d->buttonFrames)[0], CGRect(10, 0, 80, 30));
      EXPECT_EQ((*d->buttonFrames)[1], CGRect(100, 0, 80, 30));
      EXPECT_GT(d->buttonFrames->size(), 2u);
    }
  }
}

}  // namespace
