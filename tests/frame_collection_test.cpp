// Button and list frames read from other applications' bars through accessibility.
#include <gtest/gtest.h>

#include "barreading/FrameCollection.h"
#include "support/SimFixture.h"

using sim::Element;
using sim::ElementKind;
using sim::ElementPtr;

namespace {

ElementPtr Make(ElementKind kind, CGRect frame, std::vector<ElementPtr> children = {}) {
  auto e = std::make_shared<Element>();
  e->kind = kind;
  e->frame = frame;
  e->children = std::move(children);
  if (kind == ElementKind::Button) e->actions = {"AXPress"};
  return e;
}

// A frontmost application whose bar is one top-level element holding `children`.
sim::SimAppPtr AppWithBar(sim::World& w, std::vector<ElementPtr> children,
                          CGRect top = CGRect(0, 0, 835, 30)) {
  auto app = std::make_shared<sim::SimApp>();
  app->pid = w.nextPid++;
  app->name = "Player";
  app->bundleID = "com.example.player";
  app->bar = Make(ElementKind::TopLevel, top, std::move(children));
  w.apps.push_back(app);
  w.frontmost = app;
  return app;
}

struct Read {
  std::vector<CGRect> buttons, lists;
  std::uint64_t requests = 0;
};

// Reads one application's bar on the main thread of a fresh machine.
Read ReadBar(sim::Machine& m, ProcessID pid, double minWidth = 0, double maxWidth = 1084) {
  Read r;
  m.at(m.now(), [&] {
    std::uint64_t before = m.world().accessibilityRequests;
    r.buttons = BarButtonFrames(pid, r.lists, 1085, 30, minWidth, maxWidth);
    r.requests = m.world().accessibilityRequests - before;
  });
  m.runFor(1);
  return r;
}

TEST(FrameCollection, AScrubberIsAListEvenWhenItFitsAndItsItemsAreButtons) {
  sim::Machine m;
  auto scrubber = Make(ElementKind::Scrubber, CGRect(100, 0, 300, 30));
  scrubber->itemCount = 3;
  scrubber->itemWidth = 60;
  scrubber->itemGap = 10;
  auto app = AppWithBar(m.world(), {Make(ElementKind::Button, CGRect(10, 0, 72, 30)), scrubber});
  Read r = ReadBar(m, app->pid);
  // The scrubber itself is of button size too, and so are its items.
  EXPECT_EQ(r.buttons, (std::vector<CGRect>{CGRect(10, 0, 72, 30), CGRect(100, 0, 300, 30),
                                            CGRect(100, 0, 60, 30), CGRect(170, 0, 60, 30),
                                            CGRect(240, 0, 60, 30)}));
  EXPECT_EQ(r.lists, std::vector<CGRect>{CGRect(100, 0, 300, 30)});
}

TEST(FrameCollection, AGroupWithAChildWiderThanTheBarIsAListClippedToTheBar) {
  sim::Machine m;
  auto wide = Make(ElementKind::Group, CGRect(-300, 0, 2000, 30),
                   {Make(ElementKind::Button, CGRect(20, 0, 50, 30))});
  auto group = Make(ElementKind::Group, CGRect(-300, 0, 2000, 30), {wide});
  auto app = AppWithBar(m.world(), {group});
  Read r = ReadBar(m, app->pid);
  EXPECT_EQ(r.buttons, std::vector<CGRect>{CGRect(20, 0, 50, 30)});
  // The group holds a child wider than the bar: it is a list, cut to the bar; so is
  // the top-level element that holds the group.
  EXPECT_EQ(r.lists, (std::vector<CGRect>{CGRect(0, 0, 1085, 30), CGRect(0, 0, 835, 30)}));
}

TEST(FrameCollection, ALongListIsBisectedAndOnlyItsVisibleItemsAreRead) {
  sim::Machine m;
  // 1000 items of 35 points across the whole bar, scrolled so that item 200 starts
  // at x = -5: items 200 ... 231 are on the bar.
  auto list = Make(ElementKind::List, CGRect(0, 0, 1085, 30));
  list->itemCount = 1000;
  list->itemWidth = 35;
  list->offset = 200 * 35 + 5;
  auto app = AppWithBar(m.world(), {list}, CGRect(0, 0, 1085, 30));
  Read r = ReadBar(m, app->pid, 0, 1086);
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
  sim::Machine m;
  auto tall = Make(ElementKind::Group, CGRect(10, -3, 200, 37),
                   {Make(ElementKind::Button, CGRect(20, 0, 60, 30))});
  auto fits = Make(ElementKind::Group, CGRect(300, -3, 200, 36),
                   {Make(ElementKind::Button, CGRect(310, 0, 60, 30))});
  auto app = AppWithBar(m.world(), {tall, fits});
  Read r = ReadBar(m, app->pid);
  EXPECT_EQ(r.buttons, (std::vector<CGRect>{CGRect(20, 0, 60, 30), CGRect(300, -3, 200, 36),
                                            CGRect(310, 0, 60, 30)}));
}

TEST(FrameCollection, TopLevelElementsOutsideTheWidthLimitsAreNotWalked) {
  sim::Machine m;
  auto app = AppWithBar(m.world(), {Make(ElementKind::Button, CGRect(10, 0, 60, 30))},
                        CGRect(0, 0, 1085, 30));
  // With the Control Strip shown the live scan takes widths up to bar width - 1.
  EXPECT_TRUE(ReadBar(m, app->pid, 0, 1084).buttons.empty());
  EXPECT_EQ(ReadBar(m, app->pid, 0, 1086).buttons.size(), 1u);
}

TEST(FrameCollection, UnreadableBarsGiveNothing) {
  sim::Machine m;
  auto app = AppWithBar(m.world(), {Make(ElementKind::Button, CGRect(10, 0, 60, 30))});
  app->unresponsive = true;
  Read r = ReadBar(m, app->pid);
  EXPECT_TRUE(r.buttons.empty());
  m.world().trusted = false;
  app->unresponsive = false;
  EXPECT_TRUE(ReadBar(m, app->pid).buttons.empty());
  EXPECT_TRUE(ReadBar(m, 99999).buttons.empty());
}

TEST(FrameCollection, TreeHelpersFindTheFirstButtonAndDescribeTheTree) {
  sim::Machine m;
  auto play = Make(ElementKind::Button, CGRect(20, 0, 50, 30));
  play->title = "Play";
  auto app = AppWithBar(m.world(), {Make(ElementKind::Group, CGRect(10, 0, 200, 30), {play})});
  m.at(0.5, [&] {
    auto element = AXUIElementCreateApplication(app->pid);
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
  m.runUntil(1);
}

TEST(FrameCollection, TheLiveScanFillsTheFramesUnlessATouchBegan) {
  for (bool touch : {false, true}) {
    sim::Machine m;
    testing_support::AddAppWithButtons(m.world(), "Player", {"A", "B"});
    m.launch();
    m.runUntil(0.5);
    auto d = testing_support::Delegate();
    m.at(1, [&] {
      d->showLive();
      // A touch that begins while the scan runs makes its result stale.
      if (touch) d->setTouchPending(true);
    });
    m.runUntil(2);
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
