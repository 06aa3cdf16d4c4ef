// Button and list frames read from other applications' bars through accessibility.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "barreading/FrameCollection.h"
#include "support/Rig.h"

using testing_support::Rig;
using testing_support::WorldWith;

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

// An element of a bar as a world file writes it: its kind, its frame, further keys
// and its children.
std::string El(const std::string& kind, CGRect f, const std::string& more = "",
               const std::vector<std::string>& children = {}) {
  std::ostringstream o;
  o << R"({"kind": ")" << kind << R"(", "frame": [)" << f.minX() << ", " << f.minY() << ", "
    << f.width() << ", " << f.height() << "]";
  if (!more.empty()) o << ", " << more;
  if (!children.empty()) {
    o << R"(, "children": [)";
    for (std::size_t i = 0; i < children.size(); ++i)
      o << (i ? ", " : "") << children[i];
    o << "]";
  }
  o << "}";
  return o.str();
}

// A machine (Mirelo not started) whose frontmost application "Player" has a bar of one
// top-level element with this frame, holding `children`.
Rig PlayerBar(const std::vector<std::string>& children, CGRect top = CGRect(0, 0, 835, 30),
              const std::string& player = "") {
  std::string list;
  for (std::size_t i = 0; i < children.size(); ++i)
    list += (i ? ", " : "") + children[i];
  std::ostringstream frame;
  frame << R"("frame": [)" << top.minX() << ", " << top.minY() << ", " << top.width() << ", "
        << top.height() << "], ";
  return PlayerWith(list, frame.str(), player);
}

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

TEST(FrameCollection, AScrubberAsWideAsTheBarCostsTwoSearchesAndItsVisibleItems) {
  struct Case {
    long items;
    double itemWidth, gap, offset;
    long visible;  // items overlapping the bar
    std::size_t buttons;
  };
  // Items 200 ... 230 of a thousand on the bar; items 5000 ... 5027 of ten thousand,
  // the last cut by the bar's right end.
  for (const Case& c :
       {Case{1000, 35, 0, 200 * 35, 31, 31}, Case{10000, 36, 4, 5000 * 40, 28, 27}}) {
    SCOPED_TRACE(c.items);
    std::ostringstream keys;
    keys << R"("itemCount": )" << c.items << R"(, "itemWidth": )" << c.itemWidth
         << R"(, "itemGap": )" << c.gap << R"(, "offset": )" << c.offset;
    Rig rig =
        PlayerBar({El("scrubber", CGRect(0, 0, 1085, 30), keys.str())}, CGRect(0, 0, 1085, 30));
    std::vector<CGRect> buttons, lists;
    std::map<std::string, std::uint64_t> reads;
    bool isList = false;
    rig.onMain(
        [&] {
          CFTypeRef tops, children;
          AXUIElementCopyAttributeValue(
              AXUIElementCreateApplication(rig.world().appByName("Player")->pid),
              "AXFunctionRowTopLevelElements", &tops);
          AXUIElementCopyAttributeValue(tops->at(0)->elementValue(), "AXChildren", &children);
          AXUIElementRef element = children->at(0)->elementValue();
          const auto before = rig.world().accessibilityReads;
          isList = CollectFrames(element, "AXScrubber", 1, buttons, lists, 1085, 30);
          for (const char* attribute : {"AXChildren", "AXPosition", "AXSize"})
            reads[attribute] = rig.world().accessibilityReads[attribute] - before[attribute];
        },
        0.5);
    EXPECT_TRUE(isList);
    EXPECT_EQ(buttons.size(), c.buttons);
    // Each visited item is asked for its children; the scrubber once.
    const auto visited = static_cast<long>(reads["AXChildren"]) - 1;
    EXPECT_EQ(visited, c.visible);
    // Frames: the scrubber's own, its first and last item, the probes and the visited
    // items, at most 2 log2(n) + visible + 10 in all.
    const double limit = 2 * std::log2(static_cast<double>(c.items)) + c.visible + 10;
    EXPECT_LE(static_cast<double>(reads["AXPosition"]), limit);
    EXPECT_EQ(reads["AXPosition"], reads["AXSize"]);
    const auto probes = static_cast<long>(reads["AXPosition"]) - 3 - visited;
    EXPECT_GT(probes, 0);
    EXPECT_LE(probes, 2 * static_cast<long>(std::ceil(std::log2(static_cast<double>(c.items)))));
  }
}

TEST(FrameCollection, AnElementTallerThanTheBarIsNoButtonButIsWalked) {
  Rig rig = PlayerWith(R"(
      {"kind": "group", "frame": [10, -3, 200, 37], "children": [{"frame": [20, 0, 60, 30]}]},
      {"kind": "group", "frame": [300, -3, 200, 36], "children": [{"frame": [310, 0, 60, 30]}]})");
  Read r = ReadBar(rig);
  EXPECT_EQ(r.buttons, (std::vector<CGRect>{CGRect(20, 0, 60, 30), CGRect(300, -3, 200, 36),
                                            CGRect(310, 0, 60, 30)}));
}

// A chain of groups `levels` deep below the top-level element, each of button size,
// with a 13-point button at the bottom.
std::string Chain(int levels) {
  std::string inner = El("button", CGRect(20, 0, 13, 30));
  for (int i = 1; i < levels; ++i)
    inner = El("group", CGRect(10, 0, 200, 30), "", {inner});
  return inner;
}

bool HasWidth(const std::vector<CGRect>& frames, double width) {
  for (const auto& f : frames)
    if (f.width() == width) return true;
  return false;
}

TEST(FrameCollection, TheWalksLimitsHoldOnBothSides) {
  // Depth: elements are examined down to six levels below the top-level element.
  for (auto [levels, found] : {std::pair{6, true}, {7, false}}) {
    Rig rig = PlayerBar({Chain(levels)});
    EXPECT_EQ(HasWidth(ReadBar(rig).buttons, 13), found) << levels << " levels";
  }
  // The cap: a walk stops once it holds 400 buttons.
  for (auto [count, kept] : {std::pair{399, 399}, {400, 400}, {401, 400}}) {
    std::vector<std::string> tiny;
    for (int i = 0; i < count; ++i)
      tiny.push_back(El("button", CGRect(1 + 2 * i, 0, 2, 30)));
    // The group is too high to be a button itself.
    Rig rig = PlayerBar({El("group", CGRect(0, 0, 835, 37), "", tiny)});
    EXPECT_EQ(ReadBar(rig).buttons.size(), static_cast<std::size_t>(kept)) << count;
  }
  // The edges: 4 points past either end of the bar, 6 points above the bar's height.
  struct Edge {
    CGRect frame;
    bool button;
  };
  for (const Edge& e : {Edge{CGRect(-4, 0, 50, 30), true}, Edge{CGRect(-4.5, 0, 50, 30), false},
                        Edge{CGRect(1039, 0, 50, 30), true}, Edge{CGRect(1039.5, 0, 50, 30), false},
                        Edge{CGRect(100, -6, 50, 36), true}, Edge{CGRect(100, -6.5, 50, 30), false},
                        Edge{CGRect(100, 0, 50, 36), true}, Edge{CGRect(100, 0, 50, 37), false},
                        Edge{CGRect(100, 30, 50, 6), true}, Edge{CGRect(100, 30.5, 50, 6), false},
                        Edge{CGRect(100, 0, 0, 30), false}}) {
    Rig rig = PlayerBar({El("button", e.frame)}, CGRect(0, 0, 1085, 30));
    Read r = ReadBar(rig, 0, 1086);
    EXPECT_EQ(r.buttons == std::vector<CGRect>{e.frame}, e.button) << NSStringFromRect(e.frame);
  }
}

TEST(FrameCollection, FortyChildrenAreAllReadAndFortyOneAreBisected) {
  // All children but the last lie left of the bar; the last is a button on it.
  for (int count : {40, 41}) {
    std::vector<std::string> children;
    for (int i = 0; i < count - 1; ++i)
      children.push_back(El("button", CGRect(-2000 + 20 * i, 0, 20, 30)));
    children.push_back(El("button", CGRect(500, 0, 20, 30)));
    Rig rig = PlayerBar({El("group", CGRect(0, 0, 835, 37), "", children)});
    Read r = ReadBar(rig);
    SCOPED_TRACE(count);
    EXPECT_EQ(r.buttons, std::vector<CGRect>{CGRect(500, 0, 20, 30)});
    // The children run past the bar's left end: the group is a list.
    EXPECT_EQ(r.lists, std::vector<CGRect>{CGRect(0, 0, 835, 37)});
    // Forty are each read (2 requests a frame); of forty-one only the first, the last
    // and the probes of the two searches.
    if (count == 40)
      EXPECT_GT(r.requests, 80u);
    else
      EXPECT_LT(r.requests, 40u);
  }
}

TEST(FrameCollection, AListsItemsCountOnlyInsideTheListsOwnFrame) {
  // A scrubber from x = 224 to 604 with 72-point items 4 apart, scrolled by `offset`,
  // beside a slider: items scrolled past the scrubber's edge lie under the slider.
  struct Case {
    const char* what;
    double offset;
    std::vector<double> itemXs;  // the minX of the items that are buttons
  };
  const Case cases[] = {
      {"item 4 ends at 600, item 5 crosses the right edge", 0, {224, 300, 376, 452, 528}},
      {"item 5 ends 4 points past the right edge", 68, {232, 308, 384, 460, 536}},
      {"item 5 ends 4.5 points past the right edge", 67.5, {232.5, 308.5, 384.5, 460.5}},
      {"item 1 starts 4 points before the left edge", 80, {220, 296, 372, 448, 524}},
      {"item 1 starts 4.5 points before the left edge", 80.5, {295.5, 371.5, 447.5, 523.5}},
  };
  // Lists whose accessibility lists every item and lists that list only those on
  // screen (the items cut by the scrubber's edges among them) give the same buttons.
  for (bool visibleOnly : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (visibleOnly ? ", items on screen listed" : ""));
      std::ostringstream keys;
      keys << R"("itemCount": 480, "itemWidth": 72, "itemGap": 4, "offset": )" << c.offset
           << R"(, "visibleItemsOnly": )" << (visibleOnly ? "true" : "false");
      Rig rig = PlayerBar({El("scrubber", CGRect(224, 0, 380, 30), keys.str()),
                           El("slider", CGRect(612, 0, 215, 30))});
      Read r = ReadBar(rig);
      std::vector<double> items;
      for (const auto& b : r.buttons)
        if (b.width() == 72) items.push_back(b.minX());
      EXPECT_EQ(items, c.itemXs);
      EXPECT_EQ(r.lists, std::vector<CGRect>{CGRect(224, 0, 380, 30)});
    }
  // Without a scroll role the children of a group count wherever they are on the bar.
  Rig rig =
      PlayerBar({El("group", CGRect(100, 0, 100, 30), "", {El("button", CGRect(300, 0, 50, 30))})});
  EXPECT_EQ(ReadBar(rig).buttons,
            (std::vector<CGRect>{CGRect(100, 0, 100, 30), CGRect(300, 0, 50, 30)}));
}

TEST(FrameCollection, APressBesideAScrubberIsNotMovedOntoAnItemHiddenUnderTheSlider) {
  Rig rig =
      PlayerBar({El("scrubber", CGRect(224, 0, 380, 30),
                    R"("itemCount": 480, "itemWidth": 72, "itemGap": 4)"),
                 El("slider", CGRect(612, 0, 215, 30), R"("title": "Volume", "value": 0.5)")});
  rig.launch();
  auto d = rig.delegate();
  // Item 6 of the scrubber would lie at 680 ... 752, centred at 716, under the slider.
  rig.onMain([&] { d->enterBarAtX(720); }, 1);
  ASSERT_TRUE(d->buttonFrames);
  rig.onMain(
      [&] {
        d->pressTouch();
        d->releaseTouch();
      },
      1);
  const auto posted = rig.posted();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.front().x, 720);
  EXPECT_EQ(posted.front().target, "Player Slider “Volume”");
}

TEST(FrameCollection, AnUnansweringBarCostsTheWalkItsMessagingTimeoutOnce) {
  Rig rig = PlayerBar({El("button", CGRect(10, 0, 60, 30))}, CGRect(0, 0, 835, 30),
                      R"(, "unresponsive": true)");
  double took = -1;
  rig.onMain(
      [&] {
        std::vector<CGRect> lists;
        const double start = CFAbsoluteTimeGetCurrent();
        EXPECT_TRUE(BarButtonFrames(rig.world().appByName("Player")->pid, lists, 1085, 30, 0, 1086)
                        .empty());
        took = CFAbsoluteTimeGetCurrent() - start;
      },
      1.5);
  EXPECT_NEAR(took, 0.3, 1e-6);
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

TEST(FrameCollection, TreeHelpersGoFourLevelsBelowTheElementTheyStartAt) {
  for (auto [levels, reached] : {std::pair{4, true}, {5, false}}) {
    Rig rig = PlayerBar({Chain(levels)});
    rig.onMain([&, levels = levels, reached = reached] {
      CFTypeRef tops;
      ASSERT_EQ(AXUIElementCopyAttributeValue(
                    AXUIElementCreateApplication(rig.world().appByName("Player")->pid),
                    "AXFunctionRowTopLevelElements", &tops),
                kAXErrorSuccess);
      AXUIElementRef top = tops->at(0)->elementValue();
      SCOPED_TRACE(levels);
      EXPECT_EQ(static_cast<bool>(FirstButton(top, 0)), reached);
      std::string text;
      DescribeElement(top, 0, text);
      EXPECT_EQ(text.find("AXButton (null) 20 13;") != std::string::npos, reached) << text;
    });
  }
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

// Back, a long scrubber scrolled 2000 points in, and a list that ignores fingers.
constexpr const char* kListsWorld = R"({"apps": [{"name": "Lists", "frontmost": true,
  "bar": {"children": [
    {"name": "back", "title": "Back", "frame": [10, 80]},
    {"name": "tracks", "kind": "scrubber", "frame": [100, 500], "itemCount": 100,
     "itemWidth": 72, "itemGap": 4, "offset": 2000},
    {"name": "deaf", "kind": "list", "frame": [620, 200], "itemCount": 30, "itemWidth": 60,
     "itemGap": 4, "ignoresStrokes": true}]}}]})";

// A touch that shows the live surface again while it lasts (the pointer drawn while the
// finger strokes the scrubber, the grabbing hand of a drag along it): no scan runs
// across it, the frames read before it stay, the bar is read once when it is over, and
// a wheel over Back right after it is refused.
TEST(FrameCollection, ATouchKeepsTheFramesReadBeforeItAndTheBarIsReadOnceItIsOver) {
  struct Case {
    const char* what;
    const char* touch;  // script steps from 1.5 s
    std::size_t scrolls;
  };
  const Case cases[] = {
      {"a wheel notch over the scrubber", R"({"at": 1.5, "wheel": [0, -1], "precise": false})", 1},
      {"a drag along the scrubber", R"({"at": 1.5, "press": "left"},
        {"at": 1.6, "move": [30, 0], "steps": 6, "over": 0.3}, {"at": 2.0, "release": "left"})",
       0},
  };
  const CGRect back(10, 0, 80, 30), tracks(100, 0, 500, 30);
  auto has = [](const std::optional<std::vector<CGRect>>& list, CGRect r) {
    return list && std::count(list->begin(), list->end(), r) == 1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(kListsWorld);
    auto d = rig.delegate();
    // On the bar over the scrubber (bar x 400), the live surface up and its frames read.
    rig.runScriptFile(std::string(R"({"steps": [{"at": 0.5, "moveTo": [)") +
                          std::to_string(Rig::ScreenXAboveBarX(400)) +
                          R"(, 0.5]}, {"at": 0.6, "push": 60, "steps": 6, "over": 0.1},)" +
                          c.touch + "]}",
                      1.45);
    ASSERT_EQ(d->surface, kSurfaceLive);
    ASSERT_TRUE(has(d->buttonFrames, back));
    ASSERT_TRUE(has(d->scrollAreas, tracks));
    const double readBefore = d->lastButtonScan;
    const auto framesBefore = *d->buttonFrames;

    // The touch shows the live surface again while it is pending; then it is over.
    bool shownDuringTouch = false;
    while (!d->touchPending && rig.now() < 1.7)
      rig.runFor(0.001);
    ASSERT_TRUE(d->touchPending);
    while (d->touchPending && rig.now() < 4) {
      rig.runFor(0.001);
      shownDuringTouch = shownDuringTouch || (d->touchPending && d->surface == kSurfaceLive);
    }
    ASSERT_FALSE(d->touchPending);
    EXPECT_TRUE(shownDuringTouch);
    // Right after the touch: no scan ran across it, the frames are those read before
    // it, and a scan starts now only where the live surface is up.
    EXPECT_EQ(d->lastButtonScan == readBefore, d->surface != kSurfaceLive);
    EXPECT_EQ(*d->buttonFrames, framesBefore);
    EXPECT_TRUE(has(d->scrollAreas, tracks));
    const double over = rig.now();

    // The wheel right after it, over Back, is refused and Back never fires.
    rig.moveTo(41);
    rig.runUntil(over + 0.1);
    const std::uint64_t scrolls = d->scrollNumber;
    const std::size_t posted = rig.posted().size();
    rig.step(R"({"wheel": [0, -1], "precise": false})", 0.6);
    EXPECT_EQ(d->scrollNumber, scrolls);
    EXPECT_EQ(rig.posted().size(), posted);
    // Logged unless the wheel was refused or taken within the last second.
    EXPECT_EQ(rig.logHas("wheel ignored at x=41: a button, not a list"), c.scrolls == 0);
    EXPECT_EQ(rig.logLinesWith("scrolled ").size(), c.scrolls) << "only the touch's own scroll";
    // Read again since: Back and the scrubber, its items where the touch moved them.
    EXPECT_GE(d->lastButtonScan, over - 0.001);
    ASSERT_TRUE(d->buttonFrames);
    EXPECT_TRUE(has(d->buttonFrames, back));
    EXPECT_NE(*d->buttonFrames, framesBefore);
    EXPECT_FALSE(rig.transcriptHas("“Back” fired"));
  }
}

TEST(FrameCollection, TheLiveScanSkipsABarAsWideAsTheTouchBarBesideTheControlStrip) {
  for (bool strip : {true, false}) {
    SCOPED_TRACE(strip ? "Control Strip shown" : "no Control Strip");
    Rig rig({.world = WorldWith(R"({"apps": [{"name": "Player", "bar": {"frame": [0, 0, 1085, 30],
                                     "children": [{"frame": [10, 0, 60, 30]}]}}]})",
                                std::string(R"({"bar": {"mode": ")") +
                                    (strip ? "appWithControlStrip" : "app") + "\"}}")});
    auto d = rig.delegate();
    rig.onMain([&] { d->showLive(); }, 1);
    ASSERT_TRUE(d->buttonFrames);
    const auto& frames = *d->buttonFrames;
    if (strip) {
      // Only the Control Strip's own buttons.
      EXPECT_FALSE(frames.empty());
      EXPECT_EQ(std::count(frames.begin(), frames.end(), CGRect(10, 0, 60, 30)), 0);
    } else {
      EXPECT_EQ(frames, std::vector<CGRect>{CGRect(10, 0, 60, 30)});
    }
  }
}

}  // namespace

// Descriptions write numbers as "%.0f" does, without its cost: halves to even, "-0"
// for small negative numbers, and whatever "%.0f" writes beyond the whole numbers.
TEST(FrameCollection, DescriptionsWriteNumbersAsPrintfDoes) {
  auto printf0 = [](double v) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", v);
    return std::string(text);
  };
  auto whole = [](double v) {
    std::string text;
    AppendWhole(text, v);
    return text;
  };
  const std::vector<std::pair<double, std::string>> table = {{0.5, "0"},
                                                             {1.5, "2"},
                                                             {2.5, "2"},
                                                             {-2.5, "-2"},
                                                             {0.49999999, "0"},
                                                             {0.50000001, "1"},
                                                             {-0.4, "-0"},
                                                             {-0.0, "-0"},
                                                             {0.0, "0"},
                                                             {1084.6, "1085"},
                                                             {-15.5, "-16"},
                                                             {999999999999999.0, "999999999999999"},
                                                             {1e15, "1000000000000000"}};
  for (const auto& [v, text] : table) {
    SCOPED_TRACE(v);
    EXPECT_EQ(whole(v), text);
    EXPECT_EQ(whole(v), printf0(v));
  }
  for (double v : {std::nan(""), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), 1e300, -3e18})
    EXPECT_EQ(whole(v), printf0(v)) << v;
  // Quarters and odd fractions across the bar's range, on both sides of zero.
  for (int k = -5000; k <= 5000; ++k)
    for (double v : {k / 4.0, k * 0.37, k + 0.5})
      ASSERT_EQ(whole(v), printf0(v)) << v;
}
