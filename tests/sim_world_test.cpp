// The simulated MacBook Pro itself: what the Touch Bar shows and where touches go,
// other applications' elements, accessibility in virtual time, the capture tool,
// and how input reaches the program's monitors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/Accessibility.h"
#include "platform/Events.h"
#include "platform/Menu.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/Task.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "support/Rig.h"
#include "world/PlistJson.h"

using testing_support::QuietProgram;
using testing_support::Rig;
using testing_support::WorldWith;

namespace {

// A bar of the program's own: one item whose view fills the bar.
class OneViewBar : public NSTouchBarDelegate {
 public:
  // One view is kept for the delegate's whole life, so a test can reach the very view the bar
  // shows (to clear what lies around it) or put its own view here before the bar is made.
  std::shared_ptr<NSView> view = std::make_shared<NSView>(CGRect(0, 0, 1085, 30));
  // The identifier chooses nothing here: whichever is asked for, a new item is wrapped around the
  // same shared view.
  std::shared_ptr<NSTouchBarItem> touchBarMakeItemForIdentifier(NSTouchBar&,
                                                                const std::string& id) override {
    auto item = std::make_shared<NSCustomTouchBarItem>(id);
    item->setView(view);
    return item;
  }
};

// Makes a bar whose one default item is `id`. The same string is how the bar is named when tests
// look at it: "cursor" gives the touch target “Mirelo bar “cursor”” and the transcript line about
// presenting it. Callers hold the delegate in a variable of their own while the bar is up.
std::shared_ptr<NSTouchBar> MakeBar(const std::shared_ptr<OneViewBar>& delegate,
                                    const std::string& id) {
  auto bar = std::make_shared<NSTouchBar>();
  bar->setDelegate(delegate);
  bar->setDefaultItemIdentifiers({id});
  return bar;
}

// A machine (Mirelo not started) with a frontmost player whose bar has a button, a
// scrubber of 100,000 tracks and a slider, and which can present a bar of its own over
// the whole bar. `player` and `scrubber` add keys to the player's and the scrubber's
// JSON, `world` lays changes over the whole world.
struct PlayerWorld {
  // `player` and `scrubber` are pasted in straight after an existing key and value, so a non-empty
  // one must begin with a comma, as in `, "unresponsive": true`. `world` is a whole JSON object
  // instead, hence its default of {}.
  explicit PlayerWorld(const std::string& player = "", const std::string& scrubber = "",
                       const std::string& world = "{}")
      : rig({.world = WorldWith(R"({"apps": [{"name": "Player")" + player + R"(,
                 "modalBar": {"children": [{"name": "modal", "title": "Modal", "width": 500}]},
                 "bar": {"children": [
                   {"name": "play", "title": "Play", "frame": [10, 0, 80, 30]},
                   {"name": "tracks", "title": "Tracks", "kind": "scrubber",
                    "frame": [200, 0, 400, 30], "itemCount": 100000, "itemWidth": 70,
                    "itemGap": 10)" +
                                    scrubber + R"(},
                   {"name": "volume", "title": "Volume", "kind": "slider",
                    "frame": [650, 0, 150, 30]}]}}]})",
                                world),
             .launch = false}) {}

  Rig rig;
  // Filled by the case that makes a function row, so that the row outlives the setup block and is
  // still held when the touch is posted.
  std::shared_ptr<NSFunctionRow> row;

  sim::SimAppPtr player() { return rig.world().appByName("Player"); }
  // Looks in the player's own bar, not in its modalBar. Callers use the result at once, so the
  // name has to be one of play, tracks or volume unless the test has changed the bar.
  sim::ElementPtr element(const std::string& name) { return sim::FindElement(player()->bar, name); }
  sim::World& world() { return rig.world(); }
  // Runs a block on the main thread now and lets the machine run on a little.
  void onMain(const std::function<void()>& block) { rig.onMain(block, 0.01); }
  // Needs at least one recorded touch: back() on an empty vector is undefined, so a test checks
  // that something was received before it calls this.
  std::string lastTarget() { return world().bar.received.back().target; }
};

// Touch routing: what is in front at x takes the touch, whatever it looks like.
TEST(SimTouchBar, TouchesGoToTheFrontMostBarAtTheirX) {
  // Each case starts from a fresh machine, arranges what is in front, and then posts one finger
  // down through the program's own call. The bar's record of that touch names who got it, so the
  // routing is checked without the target having to react.
  struct Case {
    const char* name;
    std::function<void(PlayerWorld&, std::shared_ptr<OneViewBar>&)> setup;
    double x;
    const char* target;  // prefix of what the bar reports
  };
  const std::vector<Case> cases = {
      {"the app's button", [](PlayerWorld&, auto&) {}, 50, "Player Button “Play”"},
      {"the Control Strip on the right", [](PlayerWorld&, auto&) {}, 1000, "Control Strip"},
      {"a presented bar of the program's, even made clear",
       [](PlayerWorld& p, std::shared_ptr<OneViewBar>& d) {
         auto bar = MakeBar(d, "cursor");
         NSTouchBar::presentSystemModalTouchBar(bar, 1, std::nullopt);
         // modalStack().back() is the bar just presented. Its window stops being opaque, and the
         // bar must still take the touch: what can be seen through a bar does not change who is in
         // front.
         p.world().bar.modalStack().back().window->setOpaque(false);
       },
       50, "Mirelo bar “cursor”"},
      {"an app's bar presented over everything",
       [](PlayerWorld& p, auto&) { p.world().bar.presentAppBar(p.player()); }, 50,
       "Player Button “Modal”"},
      {"a function row over a presented bar",
       [](PlayerWorld& p, std::shared_ptr<OneViewBar>& d) {
         // The bar goes up first, so the function row has a presented bar to win against and not
         // just the player's.
         NSTouchBar::presentSystemModalTouchBar(MakeBar(d, "cursor"), 1, std::nullopt);
         p.row = NSFunctionRowCreate("_NSFunctionRow", 2);
         auto controller = std::make_shared<NSViewController>();
         controller->view = std::make_shared<NSView>();
         p.row->setViewController(controller);
         p.row->activate();
       },
       50, "Mirelo function row"},
      {"F1 to F12 while Fn is held, under system-modal bars",
       [](PlayerWorld& p, auto&) { p.world().setModifiers(NSEventModifierFlagFunction); }, 50,
       "F1"},
  };
  for (const auto& c : cases) {
    PlayerWorld p;
    auto delegate = std::make_shared<OneViewBar>();
    // Setup and touch are separate turns of the main thread, with the machine running on for 0.01
    // s after each, so whatever the setup put up is in place before the finger comes down.
    p.onMain([&] { c.setup(p, delegate); });
    p.onMain([&] { DFRFoundationPostEventWithMouseActivity(kDFRFingerDown, {c.x, 15}); });
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(p.world().bar.received.empty());
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // the target begins with the expected prefix. The full target is printed when it does not.
    EXPECT_EQ(p.lastTarget().rfind(c.target, 0), 0u) << p.lastTarget();
  }
}

// The same tap on Play is made twice, asleep and awake, so the difference in its fired count comes
// from the sleep alone. A key press between the two wakes the bar.
TEST(SimTouchBar, ASleepingBarIsDarkAndIgnoresTouchesUntilAKey) {
  PlayerWorld p;
  p.onMain([&] { p.world().bar.sleep(); });
  // Bit 4 of the status is set while the bar sleeps, and the check after the key press finds it
  // cleared.
  EXPECT_EQ(DFRGetStatus() & 4, 4);
  auto dark = p.world().picture();
  ASSERT_TRUE(dark);
  // Pictures have two pixels to the point, so pixel 100 is x = 50 on the bar, the middle of the
  // Play button (10 ... 90). Black there means the button is not drawn at all.
  EXPECT_EQ(dark->colorAt(100, 30), CGColor::black());
  p.onMain([&] {
    // The arguments are the finger, the activity (1 down, 6 moved, 2 up) and x in points. Both
    // halves of this tap land inside Play, so being asleep is the one reason for it not to fire.
    p.world().bar.touch(1, 1, 50);
    p.world().bar.touch(1, 2, 50);
  });
  EXPECT_EQ(p.element("play")->fired, 0);
  EXPECT_TRUE(p.world().bar.received.back().ignored);
  p.onMain([&] { p.world().keyDown(56, NSEventModifierFlagShift); });
  EXPECT_EQ(DFRGetStatus() & 4, 0);
  p.onMain([&] {
    // The touches made during sleep have left nothing half done: a fresh down and lift is a
    // complete tap. The lift is 2 points away from the down, still inside the button.
    p.world().bar.touch(1, 1, 50);
    p.world().bar.touch(1, 2, 52);
  });
  EXPECT_EQ(p.element("play")->fired, 1);
  EXPECT_TRUE(p.rig.transcript().contains("Player: “Play” fired"));
}

TEST(SimTouchBar, AButtonFiresOnlyWhenTheFingerLiftsInsideIt) {
  PlayerWorld p;
  p.onMain([&] {
    // Play spans 10 ... 90. The finger goes down at 50 inside it and slides to 150, which lies in
    // the gap before the scrubber at 200, so no other element is involved either.
    p.world().bar.touch(1, 1, 50);
    p.world().bar.touch(1, 6, 150);
    p.world().bar.touch(1, 2, 150);  // lifted outside
  });
  EXPECT_EQ(p.element("play")->fired, 0);
  p.onMain([&] {
    // The second half goes through the call the program uses to post touches. Down at 40 and up at
    // 60 differ, yet both are inside the button, and that is enough for it to fire.
    DFRFoundationPostEventWithMouseActivity(kDFRFingerDown, {40, 15});
    DFRFoundationPostEventWithMouseActivity(kDFRFingerUp, {60, 15});
  });
  EXPECT_EQ(p.element("play")->fired, 1);
}

// Runs one stroke against two scrubbers, one of them told to ignore strokes, and compares where
// accessibility puts the first item before and after. The reported positions and the scrubber's
// own offset have to agree.
TEST(SimTouchBar, AScrubberFollowsTheFingerAndItsItemsMoveUnlessItIgnoresStrokes) {
  for (bool ignores : {false, true}) {
    PlayerWorld p("", ignores ? R"(, "ignoresStrokes": true)" : "");
    CGPoint before{}, after{};
    // The point comes back through a pointer because the ASSERT macros leave the enclosing
    // function with a plain return, which requires it to return void. A failed one ends this
    // lambda, not the test.
    auto readFirstItem = [&](CGPoint* out) {
      auto app = AXUIElementCreateApplication(p.player()->pid);
      CFTypeRef tops, children, position;
      ASSERT_EQ(AXUIElementCopyAttributeValue(app, "AXFunctionRowTopLevelElements", &tops), 0);
      // The walk goes from the application to its top-level bar element and on to that bar's
      // children, which keep the order of the JSON: 0 is play, 1 is tracks, 2 is volume.
      ASSERT_EQ(AXUIElementCopyAttributeValue(tops->at(0)->elementValue(), "AXChildren", &children),
                0);
      CFTypeRef list = children->at(1);
      CFTypeRef items;
      ASSERT_EQ(AXUIElementCopyAttributeValue(list->elementValue(), "AXChildren", &items), 0);
      ASSERT_EQ(
          AXUIElementCopyAttributeValue(items->at(0)->elementValue(), "AXPosition", &position), 0);
      ASSERT_TRUE(AXValueGetValue(position, kAXValueCGPointType, out));
    };
    p.onMain([&] { readFirstItem(&before); });
    p.onMain([&] {
      auto& bar = p.world().bar;
      // Down at 500, then 20 moves of 10 points from 490 to 300. The stroke stays inside the
      // scrubber's 200 ... 600 throughout.
      bar.touch(1, 1, 500);
      for (double x = 490; x >= 300; x -= 10)
        bar.touch(1, 6, x);  // 200 points to the left
      bar.touch(1, 2, 300);
    });
    p.onMain([&] { readFirstItem(&after); });
    SCOPED_TRACE(ignores);
    EXPECT_EQ(before.x, 200);
    // Item 0 is reported at the scrubber's left edge less the offset: 200 - 200 = 0 after the
    // stroke, and 200 - 0 = 200 where strokes are ignored. A position outside the scrubber is
    // therefore reported as it is, not cut to the edge.
    EXPECT_EQ(after.x, ignores ? 200 : 0);
    EXPECT_EQ(p.element("tracks")->offset, ignores ? 0 : 200);
    // A stroke is no tap on an item.
    EXPECT_EQ(p.element("tracks")->fired, 0);
  }
}

TEST(SimTouchBar, TheSliderKnobFollowsTheFinger) {
  PlayerWorld p;
  p.onMain([&] {
    p.world().bar.touch(1, 1, 660);
    p.world().bar.touch(1, 6, 725);
    p.world().bar.touch(1, 2, 725);
  });
  // The slider covers 650 ... 800, so the value is (725 - 650) / 150 = 0.5.
  EXPECT_DOUBLE_EQ(p.element("volume")->value, 0.5);
}

// A tap on the app's item in the Control Strip is followed from the touch to the app's bar
// covering everything, which is seen both in the app's state and in what the placement call tells
// the program.
TEST(SimTouchBar, ATrayItemBringsItsAppsBarUp) {
  PlayerWorld p(R"(, "trayItems": [{"title": "P", "width": 36}])");
  auto& w = p.world();
  // Ten points in from the strip's left edge, a place the 36-point tray item covers.
  double trayX = w.bar.controlStripRect().minX() + 10;
  // 4 is the whole-bar placement. It is not visible while the player's bar and the Control Strip
  // share the bar, and becomes visible once a bar is presented over everything.
  EXPECT_FALSE(DFRPlacementIsVisible(4));
  p.onMain([&] {
    w.bar.touch(1, 1, trayX);
    w.bar.touch(1, 2, trayX);
  });
  EXPECT_TRUE(p.player()->modalPresented);
  EXPECT_TRUE(DFRPlacementIsVisible(4));
  // The app's tray item is a top-level element of its own, in the Control Strip.
  CGRect tray = p.player()->trayItems[0]->frame;
  // 0.6 * 1085 is 651, so the tray item has to begin in the right-hand part of the bar.
  EXPECT_GE(tray.minX(), 0.6 * 1085);
}

// Shows that a presented bar can be made see-through: the picture taken before it was presented is
// the reference, and once every layer between the view and the window is cleared the same pixels
// must come back.
TEST(SimTouchBar, AClearedPresentedBarShowsTheBarBeneath) {
  PlayerWorld p;
  auto delegate = std::make_shared<OneViewBar>();
  std::shared_ptr<NSTouchBar> bar;
  // Has to be taken before the bar goes up, as it is what the cleared picture is compared with.
  auto beneath = p.world().picture();
  p.onMain([&] {
    bar = MakeBar(delegate, "cursor");
    NSTouchBar::presentSystemModalTouchBar(bar, 1, std::nullopt);
  });
  // Presented as it is, the bar is opaque black.
  auto black = p.world().picture();
  EXPECT_EQ(black->colorAt(100, 30), CGColor::black());
  EXPECT_NE(beneath->colorAt(100, 30), CGColor::black());
  p.onMain([&] {
    // Clear every ancestor of the view and hide what is not on its way up.
    for (NSView* a = delegate->view->superview(); a; a = a->superview()) {
      // The order matters: in AppKit a view may have no layer until it asks for one, so wanting a
      // layer comes before the calls on layer().
      a->setWantsLayer(true);
      a->layer()->setBackgroundColor(CGColor::clear());
      a->layer()->setOpaque(false);
      // Siblings along the way up may draw backgrounds of their own, so they are hidden. The view
      // and whatever contains it are spared, because hiding an ancestor hides the view with it.
      for (const auto& s : a->subviews())
        if (s.get() != delegate->view.get() && !delegate->view->isDescendantOf(s.get()))
          s->setHidden(true);
    }
    // The window has an opaque flag and a background colour of its own, apart from those of the
    // views inside it, so it is cleared as well.
    delegate->view->window()->setOpaque(false);
    delegate->view->window()->setBackgroundColor(CGColor::clear());
  });
  auto cleared = p.world().picture();
  // At two pixels to the point these are x = 10, 50, 210, 600 and 1050: the Play button's edge and
  // middle, the scrubber's first item, its right end, and the Control Strip. The comparison thus
  // covers the app's bar and the system's part.
  for (int x : {20, 100, 420, 1200, 2100})
    EXPECT_EQ(cleared->colorAt(x, 30), beneath->colorAt(x, 30)) << x;
}

// Every touch the program posts is recorded, taken or not, with why the bar let it go
// by, its point and its target; moves are one line per stroke in the transcript.
TEST(SimTouchBar, EveryPostedTouchIsRecordedTakenOrIgnored) {
  using Ignored = sim::TouchBarServer::Ignored;
  // The bar comes up at 0.5 s, which leaves time before that for a touch with no bar to land on.
  Rig m({.world = R"({"bar": {"appearsAfter": 0.5}, "apps": [{"name": "Player",
           "bar": {"children": [{"name": "play", "title": "Play", "frame": [10, 0, 80, 30]}]}}]})",
         .launch = false});
  // The 0 lets no time pass after a post, so what separates the touches is the explicit runUntil
  // and the order of the calls.
  auto post = [&](std::int64_t activity, double x, double y = 15) {
    m.onMain([&] { DFRFoundationPostEventWithMouseActivity(activity, {x, y}); }, 0);
  };
  post(kDFRFingerDown, 20);  // before the bar is there
  m.runUntil(1);
  post(kDFRFingerUp, 20);     // without a down
  post(kDFRFingerMoved, 20);  // without a down
  post(kDFRFingerDown, 30, 12);
  // Leaves y at its default of 15 where the touch before gave 12, so the record can be checked for
  // keeping each touch's own y.
  post(kDFRFingerDown, 40);  // a second down
  post(kDFRFingerMoved, 35);
  post(kDFRFingerMoved, 50);
  post(kDFRFingerMoved, 60);
  post(kDFRFingerUp, 60);
  // The earlier stroke has been lifted by now, so the next down is refused for the sleep and not
  // because a finger is already down.
  m.onMain([&] { m.world().bar.sleep(); }, 0);
  post(kDFRFingerDown, 30);
  struct Expected {
    std::int64_t activity;
    Ignored why;
    const char* target;
  };
  // One entry for each post, in order. A touch refused for want of a bar, of a down or of a waking
  // bar has no target, while a second down still names what lies under it.
  const std::vector<Expected> expected = {
      {kDFRFingerDown, Ignored::NoBar, ""},
      {kDFRFingerUp, Ignored::NotDown, ""},
      {kDFRFingerMoved, Ignored::NotDown, ""},
      {kDFRFingerDown, Ignored::No, "Player Button “Play”"},
      {kDFRFingerDown, Ignored::AlreadyDown, "Player Button “Play”"},
      {kDFRFingerMoved, Ignored::No, "Player Button “Play”"},
      {kDFRFingerMoved, Ignored::No, "Player Button “Play”"},
      {kDFRFingerMoved, Ignored::No, "Player Button “Play”"},
      {kDFRFingerUp, Ignored::No, "Player Button “Play”"},
      {kDFRFingerDown, Ignored::Asleep, ""},
  };
  const auto& received = m.world().bar.received;
  // Stops here if the sizes differ, since the loop below uses one index for both lists. It also
  // shows that refused touches are recorded and not dropped.
  ASSERT_EQ(received.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(received[i].activity, expected[i].activity);
    EXPECT_EQ(received[i].why, expected[i].why);
    EXPECT_EQ(received[i].ignored, expected[i].why != Ignored::No);
    EXPECT_EQ(received[i].target, expected[i].target);
  }
  EXPECT_EQ(received[3].y, 12) << "the touch's y as posted";
  EXPECT_EQ(received[4].y, 15);
  // The three moves at 35, 50 and 60 are folded into one line that runs from the first move to the
  // last, so it starts at 35 and not at the 30 where the finger came down.
  for (const char* line :
       {"posted touch down at x=20.0 ignored: there is no Touch Bar yet",
        "posted touch up at x=20.0 ignored: it is not down",
        "posted touch moved at x=20.0 ignored: it is not down",
        "posted touch down at x=40.0 ignored: it is already down",
        "posted touch moved 3 times from x=35.0 to x=60.0", "posted touch up at x=60.0",
        "posted touch down at x=30.0 ignored: the bar sleeps"})
    EXPECT_TRUE(m.transcript().contains(line)) << line;
  // The stroke's line comes before its lift.
  const auto& lines = m.transcript().lines();
  // Gives the first line holding the piece, or end() if there is none. A missing “moved” line then
  // compares as last and fails the order check; that the “up” line exists was checked in the loop
  // before.
  auto at = [&](const std::string& piece) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.find(piece) != std::string::npos; });
  };
  EXPECT_LT(at("moved 3 times"), at("posted touch up at x=60.0"));
}

TEST(SimTouchBar, ThePlacementsTheProgramNamesAreRecorded) {
  Rig m({.launch = false});
  auto delegate = std::make_shared<OneViewBar>();
  m.onMain([&] {
    DFRGetScreenRectForPlacement(kDFRPlacementWholeBar);
    DFRPlacementIsVisible(kDFRPlacementControlStrip);
    DFRPlacementIsVisible(kDFRPlacementControlStrip);
    NSTouchBar::presentSystemModalTouchBar(MakeBar(delegate, "cursor"), 2, std::nullopt);
  });
  using Key = std::pair<std::string, std::int64_t>;
  // Calls are counted under the function's short name and the placement it was given: the whole
  // bar is 4 and the Control Strip 1, and asking twice about the strip gives a count of 2.
  const std::map<Key, std::uint64_t> expected = {
      {{"rect", 4}, 1}, {{"visible", 1}, 2}, {{"present", 2}, 1}};
  EXPECT_EQ(m.world().bar.placementArguments, expected);
  // The placement is kept just as the program passed it, here 2 where other tests present with 1.
  EXPECT_EQ(m.world().bar.modalStack().back().placement, 2);
  EXPECT_TRUE(m.transcript().contains("Mirelo presented bar “cursor” at placement 2"));
}

// Follows what the program can learn about the bar's layout from before it exists, through the
// presentation modes, to its brightness.
TEST(SimTouchBar, PlacementsAndTheBarAppearingLate) {
  Rig m({.world = R"({"bar": {"appearsAfter": 2, "nits": 312}})", .launch = false});
  auto& w = m.world();
  // Before the bar appears its rectangle has no width, which is how a caller can tell that it is
  // not there yet.
  EXPECT_EQ(DFRGetScreenRectForPlacement(kDFRPlacementWholeBar).size.width, 0);
  m.runUntil(2);
  EXPECT_EQ(DFRGetScreenRectForPlacement(kDFRPlacementWholeBar), CGRect(0, 0, 1085, 30));
  // The strip takes the right end of the bar: 835 + 250 = 1085.
  EXPECT_EQ(DFRGetScreenRectForPlacement(kDFRPlacementControlStrip), CGRect(835, 0, 250, 30));
  EXPECT_TRUE(DFRPlacementIsVisible(1));
  // In the App mode the Control Strip is not shown, and the placement call says so at once,
  // without the machine running on in between.
  w.setPresentationMode(sim::PresentationMode::App);
  EXPECT_FALSE(DFRPlacementIsVisible(1));
  w.setPresentationMode(sim::PresentationMode::FullControlStrip);
  EXPECT_TRUE(DFRPlacementIsVisible(1));
  auto client = DFRBrightnessClientCreate();
  auto property = DFRBrightnessClientCopyProperty(client, "DisplayBrightness");
  ASSERT_TRUE(property);
  // The 312 comes from the world's JSON, where it is a whole number; the property is compared as a
  // real one.
  EXPECT_EQ(property->at("NitsPhysical"), PlistValue(312.0));
}

// ---- accessibility in virtual time

TEST(SimAccessibility, ReadsTakeVirtualTimeAndFailWithoutAnswerOrTrust) {
  // `seconds` is virtual time, which moves on by the cost the world sets and not by how long the
  // test really takes, so it can be compared to a billionth of a second.
  struct Case {
    const char* name;
    bool trusted, unresponsive;
    float timeout;
    AXError error;
    double seconds;
  };
  // The timeout that is waited out is 0.25 because a float holds that exactly. 0.3f is about
  // 0.000000012 more than 0.3, which would miss the tolerance of 1e-9; in the cases that use it
  // the timeout is never reached.
  const std::vector<Case> cases = {
      {"answered", true, false, 0.3f, kAXErrorSuccess, 0.002},
      {"no answer: fails at the timeout", true, true, 0.25f, kAXErrorCannotComplete, 0.25},
      {"not trusted: fails at once", false, false, 0.3f, kAXErrorAPIDisabled, 0},
  };
  for (const auto& c : cases) {
    PlayerWorld p(c.unresponsive ? R"(, "unresponsive": true)" : "", "",
                  std::string(R"({"costs": {"accessibilityRead": 0.002}, "trusted": )") +
                      (c.trusted ? "true" : "false") + "}");
    // Both start with values no case expects, so a block that did not run, or left early, cannot
    // pass.
    AXError error = kAXErrorFailure;
    double took = -1;
    p.onMain([&] {
      auto app = AXUIElementCreateApplication(p.player()->pid);
      AXUIElementSetMessagingTimeout(app, c.timeout);
      // The clock is read on either side of the one call and inside the same block, so nothing
      // else can add to the time measured.
      double start = CACurrentMediaTime();
      CFTypeRef value;
      error = AXUIElementCopyAttributeValue(app, "AXFunctionRowTopLevelElements", &value);
      took = CACurrentMediaTime() - start;
    });
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error, c.error);
    EXPECT_NEAR(took, c.seconds, 1e-9);
  }
}

// Reads are counted under their exact name: names of one length never share a count,
// and a name the machine does not know (near-misses included) has a count of its own.
TEST(SimAccessibility, ReadsAreCountedUnderTheirExactName) {
  // The real names are followed by near-misses that share a length with one of them and differ in
  // a letter or in case: AXRolf and axrole beside AXRole, AXSizes one letter longer than AXSize. A
  // lookup that went by length or by the first letters would mix them up.
  const std::vector<std::string> names = {"AXRole",
                                          "AXSubrole",
                                          "AXTitle",
                                          "AXDescription",
                                          "AXPosition",
                                          "AXSize",
                                          "AXChildren",
                                          "AXValue",
                                          "AXURL",
                                          "AXStatusLabel",
                                          "AXFocusedWindow",
                                          "AXMainWindow",
                                          "AXWindows",
                                          "AXFunctionRowTopLevelElements",
                                          "AXHelp",
                                          "AXRolf",
                                          "AXSizes",
                                          "axrole",
                                          "AXTitlE",
                                          "AXChildrem",
                                          "AXWindowz",
                                          "AXFunctionRowTopLevelElementz",
                                          ""};
  sim::AccessibilityReadCounts counts;
  // Name i is counted i + 1 times, AXRole once, AXSubrole twice and so on, so every name ends with
  // a total of its own. A read put under the wrong name would leave two totals wrong.
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t k = 0; k <= i; ++k)
      counts.add(sim::AXAttributeNamed(names[i]), names[i]);
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(counts[names[i]], i + 1) << "“" << names[i] << "”";
  // Asking for a name that was never read gives 0.
  EXPECT_EQ(counts["AXNeverRead"], 0u);
  // Unknown names share the one value Other. That is why add takes the text as well: the text is
  // what keeps their counts apart.
  EXPECT_EQ(sim::AXAttributeNamed("AXRolf"), sim::AXAttribute::Other);
  EXPECT_EQ(sim::AXAttributeNamed("AXSize"), sim::AXAttribute::Size);
}

// The items are made up from a count, a width and a gap, so reading the list, its last item and a
// bisection over it must stay cheap. The request counter is what measures this.
TEST(SimAccessibility, AListOfAHundredThousandItemsIsReadWithoutBuildingThem) {
  PlayerWorld p;
  p.onMain([&] {
    auto app = AXUIElementCreateApplication(p.player()->pid);
    CFTypeRef tops, children, items;
    AXUIElementCopyAttributeValue(app, "AXFunctionRowTopLevelElements", &tops);
    AXUIElementCopyAttributeValue(tops->at(0)->elementValue(), "AXChildren", &children);
    AXUIElementRef list = children->at(1)->elementValue();
    CFTypeRef role;
    AXUIElementCopyAttributeValue(list, "AXRole", &role);
    EXPECT_EQ(role->text(), "AXScrubber");
    ASSERT_EQ(AXUIElementCopyAttributeValue(list, "AXChildren", &items), kAXErrorSuccess);
    ASSERT_EQ(CFArrayGetCount(items), 100000);
    // Costs two requests for each item, one for the position and one for the size. The limit on
    // requests further down rests on that.
    auto frameOf = [](const CFTypeRef& item) {
      CFTypeRef pos, size;
      AXUIElementCopyAttributeValue(item->elementValue(), "AXPosition", &pos);
      AXUIElementCopyAttributeValue(item->elementValue(), "AXSize", &size);
      CGRect r;
      AXValueGetValue(pos, kAXValueCGPointType, &r.origin);
      AXValueGetValue(size, kAXValueCGSizeType, &r.size);
      return r;
    };
    EXPECT_EQ(frameOf(items->at(0)), CGRect(200, 0, 70, 30));
    // Items are 70 wide with a gap of 10, so they start 80 points apart, and the last begins at
    // 200 + 7,999,920 = 8,000,120, far beyond the bar.
    EXPECT_EQ(frameOf(items->at(99999)), CGRect(200 + 99999 * 80.0, 0, 70, 30));
    CFTypeRef title;
    AXUIElementCopyAttributeValue(items->at(99999)->elementValue(), "AXTitle", &title);
    // Titles count from 1 while indexes count from 0, so index 99999 is “Item 100000”.
    EXPECT_EQ(title->text(), "Item 100000");
    // Bisection for the first item past x = 5000: a handful of reads.
    std::uint64_t before = p.world().accessibilityRequests;
    // Throughout the loop every item before lo ends at or before 5000, and every item from hi on
    // ends after it. Item i ends at 270 + 80 * i, which is 4990 for item 59 and 5070 for item 60,
    // so the two meet at 60.
    long lo = 0, hi = CFArrayGetCount(items);
    while (lo < hi) {
      long mid = (lo + hi) / 2;
      if (frameOf(items->at(mid)).maxX() > 5000)
        hi = mid;
      else
        lo = mid + 1;
    }
    EXPECT_EQ(lo, 60);  // item 60 spans 5000 ... 5070
    // Halving 100,000 candidates takes at most 17 steps, as 2 to the 17th is 131,072, and each
    // step makes two reads.
    EXPECT_LE(p.world().accessibilityRequests - before, 2u * 17u);
  });
}

// Compares a list that reports every item with one that reports what overlaps its frame, first for
// generated items and then for real child elements.
TEST(SimAccessibility, AListMayListOnlyTheItemsOnScreen) {
  // The scrubber spans 200 ... 600 with items every 80 points; scrolled by 130 points,
  // item 1 (at 150 ... 220) is cut by its left edge and item 6 (at 550 ... 620) by its
  // right one.
  for (bool visibleOnly : {false, true}) {
    SCOPED_TRACE(visibleOnly ? "items on screen" : "every item");
    PlayerWorld p;
    // The offset is set directly, without a stroke, so the scroll is exactly 130 points.
    p.element("tracks")->offset = 130;
    p.element("tracks")->listsVisibleOnly = visibleOnly;
    std::vector<std::string> titles;
    long count = 0;
    p.onMain([&] {
      auto app = AXUIElementCreateApplication(p.player()->pid);
      CFTypeRef tops, children, items;
      AXUIElementCopyAttributeValue(app, "AXFunctionRowTopLevelElements", &tops);
      AXUIElementCopyAttributeValue(tops->at(0)->elementValue(), "AXChildren", &children);
      AXUIElementCopyAttributeValue(children->at(1)->elementValue(), "AXChildren", &items);
      count = CFArrayGetCount(items);
      // Reads just the first and last entries, which is enough to fix the range without walking
      // 100,000 items. The list is not empty in either case, so count - 1 is a valid index.
      for (long i : {0L, count - 1}) {
        CFTypeRef title;
        AXUIElementCopyAttributeValue(items->at(i)->elementValue(), "AXTitle", &title);
        titles.push_back(title->text());
      }
    });
    if (visibleOnly) {
      // Indexes 1 to 6 are listed, the two cut ones included. Item 0 ends at 200 + 70 - 130 = 140
      // and item 7 begins at 200 + 560 - 130 = 630, both outside 200 ... 600. With titles counting
      // from 1 that gives “Item 2” to “Item 7”.
      EXPECT_EQ(count, 6);
      EXPECT_EQ(titles, (std::vector<std::string>{"Item 2", "Item 7"}));
    } else {
      EXPECT_EQ(count, 100000);
      EXPECT_EQ(titles, (std::vector<std::string>{"Item 1", "Item 100000"}));
    }
  }
  // Children that are not generated are filtered the same way.
  PlayerWorld p;
  auto make = [](sim::ElementKind kind, CGRect frame, const std::string& title,
                 std::vector<sim::ElementPtr> children = {}) {
    auto e = std::make_shared<sim::Element>();
    e->kind = kind;
    e->frame = frame;
    e->name = e->title = title;
    e->children = std::move(children);
    return e;
  };
  // The children's frames are given as they lie before scrolling. The area shows 100 ... 300, so
  // at offset 0 button C, starting at 300, would be just past its right edge.
  auto area = make(sim::ElementKind::ScrollArea, CGRect(100, 0, 200, 30), "",
                   {make(sim::ElementKind::Button, CGRect(100, 0, 90, 30), "A"),
                    make(sim::ElementKind::Button, CGRect(200, 0, 90, 30), "B"),
                    make(sim::ElementKind::Button, CGRect(300, 0, 90, 30), "C")});
  // Scrolled by 95, B lies at 105 ... 195 and C at 205 ... 295, both wholly inside the area.
  area->offset = 95;
  area->listsVisibleOnly = true;
  // Replaces all of the player's elements, so the area is child 0 of the bar when it is read
  // below.
  p.player()->bar->children = {area};
  std::vector<std::string> titles;
  p.onMain([&] {
    CFTypeRef tops, children, items;
    AXUIElementCopyAttributeValue(AXUIElementCreateApplication(p.player()->pid),
                                  "AXFunctionRowTopLevelElements", &tops);
    AXUIElementCopyAttributeValue(tops->at(0)->elementValue(), "AXChildren", &children);
    AXUIElementCopyAttributeValue(children->at(0)->elementValue(), "AXChildren", &items);
    for (long i = 0; i < CFArrayGetCount(items); ++i) {
      CFTypeRef title;
      AXUIElementCopyAttributeValue(items->at(i)->elementValue(), "AXTitle", &title);
      titles.push_back(title->text());
    }
  });
  // A lies at 5 ... 95, left of the area; B and C overlap it.
  EXPECT_EQ(titles, (std::vector<std::string>{"B", "C"}));
}

// Reads add to a count for each attribute whether or not they are answered, and one that is not
// answered also leaves a line in the transcript.
TEST(SimAccessibility, ReadsAreCountedByAttributeAndUnansweredOnesAreNoted) {
  PlayerWorld p;
  p.onMain([&] {
    auto app = AXUIElementCreateApplication(p.player()->pid);
    CFTypeRef tops, value;
    AXUIElementCopyAttributeValue(app, "AXFunctionRowTopLevelElements", &tops);
    AXUIElementRef top = tops->at(0)->elementValue();
    AXUIElementCopyAttributeValue(top, "AXPosition", &value);
    AXUIElementCopyAttributeValue(top, "AXPosition", &value);
    AXUIElementCopyAttributeValue(top, "AXSize", &value);
    // Turned on after the answered reads, so the same application goes from answering to silent
    // and the counts carry on across the change.
    p.player()->unresponsive = true;
    AXUIElementSetMessagingTimeout(app, 0.3f);
    AXUIElementCopyAttributeValue(app, "AXFunctionRowTopLevelElements", &value);
  });
  const auto& reads = p.rig.machine().world().accessibilityReads;
  // One answered read and one that timed out.
  EXPECT_EQ(reads["AXFunctionRowTopLevelElements"], 2u);
  // Reading the same attribute of the same element again counts again.
  EXPECT_EQ(reads["AXPosition"], 2u);
  EXPECT_EQ(reads["AXSize"], 1u);
  EXPECT_EQ(p.rig.machine().transcript().matching("did not answer").size(), 1u);
  EXPECT_TRUE(
      p.rig.machine().transcript().contains("Player did not answer accessibility within 0.30 s"));
}

// Goes the way an assistive program would: find the element, ask which actions it has, perform
// one. The button must fire just as it does under a finger, but the transcript tells the two
// apart.
TEST(SimAccessibility, PressingAButtonThroughAccessibilityFiresIt) {
  PlayerWorld p;
  AXError result = kAXErrorFailure;
  p.onMain([&] {
    auto app = AXUIElementCreateApplication(p.player()->pid);
    CFTypeRef tops, children, names;
    AXUIElementCopyAttributeValue(app, "AXFunctionRowTopLevelElements", &tops);
    AXUIElementCopyAttributeValue(tops->at(0)->elementValue(), "AXChildren", &children);
    AXUIElementRef play = children->at(0)->elementValue();
    ASSERT_EQ(AXUIElementCopyActionNames(play, &names), kAXErrorSuccess);
    ASSERT_EQ(CFArrayGetCount(names), 1);
    EXPECT_EQ(names->at(0)->text(), "AXPress");
    // Child 2 is the volume slider. It has no press action, so the call reports that and nothing
    // is pressed.
    EXPECT_EQ(AXUIElementPerformAction(children->at(2)->elementValue(), "AXPress"),
              kAXErrorActionUnsupported);
    result = AXUIElementPerformAction(play, "AXPress");
  });
  EXPECT_EQ(result, kAXErrorSuccess);
  EXPECT_EQ(p.element("play")->fired, 1);
  EXPECT_TRUE(p.rig.transcript().contains("Player: “Play” pressed through accessibility"));
}

// ---- the capture tool

TEST(SimCapture, ACaptureWritesAPictureOfTheBarAtItsEnd) {
  // Makes the tool take 0.2 s, so it runs from 0.1 to 0.3 and there is room to change the bar
  // while it does.
  PlayerWorld p("", "", R"({"costs": {"capture": 0.2}})");
  std::string file = p.rig.home().string() + "/tmp/bar.png";
  int status = -1;
  double took = 0;
  p.rig.at(0.1, [&] {
    // The wait blocks whoever calls it, so it is done on a global queue and the main thread stays
    // free for the change at 0.2. The block captures locals by reference, which holds because
    // runUntil finishes before they go out of scope.
    DispatchGlobalAsync(DispatchQoS::UserInitiated, [&] {
      NSTask task;
      task.launchPath = "/usr/sbin/screencapture";
      task.arguments = {"-b", "-x", file};
      double start = CACurrentMediaTime();
      // If the launch failed, this would leave the block but not the test. The status would then
      // still be -1 and the check at the end would fail.
      ASSERT_TRUE(task.launch());
      task.waitUntilExit();
      took = CACurrentMediaTime() - start;
      status = task.terminationStatus();
    });
  });
  // The bar changes while the tool runs: the picture shows the bar at its end.
  p.rig.at(0.2, [&] { p.world().bar.sleep(); });
  p.rig.runUntil(1);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(took, 0.2, 1e-9);
  auto picture = NSBitmapImageRep::imageRepWithContentsOfFile(file);
  ASSERT_TRUE(picture);
  // Two pixels to the point: 2 * 1085 by 2 * 30.
  EXPECT_EQ(picture->pixelsWide(), 2170);
  EXPECT_EQ(picture->pixelsHigh(), 60);
  // The bar was awake when the tool started and asleep from 0.2, so black shows that the picture
  // was taken at 0.3 and not at 0.1.
  EXPECT_EQ(picture->colorAt(100, 30), CGColor::black());
}

// Three runs: one alone, one with a finger that comes and goes while it runs, and one that starts
// under a finger and is stopped. The record must keep the times, whether a picture came of it, and
// whether a posted finger was down at any point of the run.
TEST(SimCapture, EveryRunIsRecordedWithAFingerOfTheProgramsUnderIt) {
  PlayerWorld p("", "", R"({"costs": {"capture": 0.2}})");
  // Returns the task without waiting for it, so the caller can stop it later.
  auto capture = [&](const std::string& name) {
    auto task = std::make_shared<NSTask>();
    task->launchPath = "/usr/sbin/screencapture";
    task->arguments = {"-b", "-x", p.rig.home().string() + "/tmp/" + name};
    task->launch();
    return task;
  };
  std::shared_ptr<NSTask> first, second, third;
  p.rig.at(0.1, [&] { first = capture("1.png"); });  // alone
  // Runs from 0.4 to 0.6. The finger is down from 0.5 to 0.55, so it is up again both when the run
  // starts and when it ends, and a check at either end alone would not see it.
  p.rig.at(0.4, [&] { second = capture("2.png"); });
  p.rig.at(0.5, [&] { DFRFoundationPostEventWithMouseActivity(kDFRFingerDown, {50, 15}); });
  p.rig.at(0.55, [&] { DFRFoundationPostEventWithMouseActivity(kDFRFingerUp, {50, 15}); });
  p.rig.at(0.7, [&] {
    DFRFoundationPostEventWithMouseActivity(kDFRFingerDown, {50, 15});
    third = capture("3.png");  // started under the finger, and stopped
  });
  // The tool is stopped before the finger lifts. Left alone it would have run until 0.9.
  p.rig.at(0.75, [&] {
    third->terminate();
    DFRFoundationPostEventWithMouseActivity(kDFRFingerUp, {50, 15});
  });
  p.rig.runUntil(1.5);
  const auto& runs = p.world().captureRuns;
  // The stopped run is in the list too, and the runs are in the order they were started.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NEAR(runs[0].started, 0.1, 1e-9);
  EXPECT_NEAR(runs[0].ended, 0.3, 1e-9);
  EXPECT_TRUE(runs[0].picture);
  EXPECT_FALSE(runs[0].underPostedFinger);
  EXPECT_TRUE(runs[1].picture);
  EXPECT_TRUE(runs[1].underPostedFinger) << "a finger went down while it ran";
  EXPECT_NEAR(runs[2].ended, 0.75, 1e-9);
  EXPECT_FALSE(runs[2].picture);
  EXPECT_TRUE(runs[2].underPostedFinger);
}

TEST(SimCapture, ARunningCaptureIsListedByName) {
  PlayerWorld p;
  // Made outside the block so that the task is still held while the machine runs on and the tool
  // finishes.
  auto task = std::make_shared<NSTask>();
  std::vector<std::string> during, after;
  auto names = [] {
    std::vector<std::string> out;
    // ProcName may have no answer for a process; such a process is left out of the list.
    for (ProcessID pid : ProcListAllPids())
      if (auto name = ProcName(pid)) out.push_back(*name);
    return out;
  };
  p.rig.at(0.1, [&] {
    task->launchPath = "/usr/sbin/screencapture";
    task->arguments = {"-b", "-x", p.rig.home().string() + "/tmp/x.png"};
    task->launch();
    during = names();
  });
  p.rig.runUntil(1);
  after = names();
  EXPECT_EQ(std::count(during.begin(), during.end(), "screencapture"), 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), "screencapture"), 0);
  // The program's own process is listed although this machine did not start the program.
  EXPECT_EQ(std::count(after.begin(), after.end(), "Mirelo"), 1);
}

TEST(SimCapture, ATerminatedCaptureWritesNoFileAndFails) {
  PlayerWorld p;
  std::string file = p.rig.home().string() + "/tmp/bar.png";
  auto task = std::make_shared<NSTask>();
  // Both start with the values of a tool still running and of one that succeeded, the opposite of
  // what is expected, so the checks pass only if the wait came back and the block read the new
  // ones.
  int status = 0;
  bool running = true;
  p.rig.at(0.1, [&] {
    task->launchPath = "/usr/sbin/screencapture";
    task->arguments = {"-b", "-x", file};
    ASSERT_TRUE(task->launch());
    // The wait is on a global queue so that the main thread can reach the terminate call at 0.15.
    DispatchGlobalAsync(DispatchQoS::UserInitiated, [&] {
      task->waitUntilExit();
      status = task->terminationStatus();
      running = task->isRunning();
    });
  });
  p.rig.at(0.15, [&] { task->terminate(); });
  p.rig.runUntil(1);
  EXPECT_FALSE(running);
  EXPECT_NE(status, 0);
  // A stopped tool reports that a signal ended it, which sets it apart from one that ran to its
  // end and failed.
  EXPECT_EQ(task->terminationReason(), NSTaskTerminationReason::UncaughtSignal);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SimCapture, TheToolCanBeMadeToFailOrToWriteNoPicture) {
  struct Case {
    sim::CaptureResult result;
    int status;
    bool file, picture;
  };
  // An exit status of 0 does not promise a picture: Unreadable succeeds and leaves a file, yet the
  // file cannot be decoded. Whoever uses the tool has to check both the status and the loaded
  // image.
  for (const Case& c : {Case{sim::CaptureResult::Picture, 0, true, true},
                        Case{sim::CaptureResult::Fails, 1, false, false},
                        Case{sim::CaptureResult::Unreadable, 0, true, false}}) {
    SCOPED_TRACE(sim::CaptureResultName(c.result));
    PlayerWorld p;
    std::string file = p.rig.machine().world().home.string() + "/tmp/bar.png";
    int status = -1;
    p.rig.machine().at(0.1, [&] {
      // Set before the launch in the same turn, so it applies to the run that follows.
      p.rig.machine().world().setCaptureResult(c.result);
      DispatchGlobalAsync(DispatchQoS::UserInitiated, [&] {
        NSTask task;
        task.launchPath = "/usr/sbin/screencapture";
        task.arguments = {"-b", "-x", file};
        task.launch();
        task.waitUntilExit();
        status = task.terminationStatus();
      });
    });
    p.rig.machine().runUntil(1);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(std::filesystem::exists(file), c.file);
    EXPECT_EQ(static_cast<bool>(NSBitmapImageRep::imageRepWithContentsOfFile(file)), c.picture);
  }
}

TEST(SimCapture, AnAnimatingButtonChangesEveryPictureUntilItRests) {
  PlayerWorld p;
  // Half a second of animation from the tap at 0.2 lasts until about 0.7, so the pictures at 0.3
  // and 0.4 fall inside it and those at 0.8 and 0.9 after it.
  p.element("play")->animates = 0.5;
  std::vector<std::shared_ptr<NSBitmapImageRep>> pictures;
  auto take = [&] { pictures.push_back(p.rig.machine().world().picture()); };
  p.rig.machine().at(0.1, take);
  p.rig.machine().at(0.2, [&] {
    p.rig.machine().world().bar.touch(1, kDFRFingerDown, 40);
    p.rig.machine().world().bar.touch(1, kDFRFingerUp, 40);
  });
  for (double t : {0.3, 0.4, 0.8, 0.9})
    p.rig.machine().at(t, take);
  p.rig.machine().runUntil(1);
  ASSERT_EQ(pictures.size(), 5u);
  // Compares byte by byte. The sizes are compared first because std::equal reads as many bytes
  // from the second picture as the first one has.
  auto same = [](const auto& a, const auto& b) {
    return a->byteCount() == b->byteCount() &&
           std::equal(a->bitmapData(), a->bitmapData() + a->byteCount(), b->bitmapData());
  };
  EXPECT_FALSE(same(pictures[1], pictures[2])) << "animating";
  EXPECT_FALSE(same(pictures[0], pictures[1]));
  EXPECT_TRUE(same(pictures[3], pictures[4])) << "at rest again";
  // The button comes back to exactly the picture from before the tap, at 0.1, and does not settle
  // into a new one.
  EXPECT_TRUE(same(pictures[0], pictures[4]));
}

TEST(SimCapture, UnknownToolsFailToLaunch) {
  Rig m({.launch = false});
  m.at(0, [&] {
    NSTask task;
    task.launchPath = "/usr/local/bin/nothing-here";
    std::string error;
    // A failed launch gives false and fills in an error that names the path, so the caller can
    // tell which tool is missing.
    EXPECT_FALSE(task.launch(&error));
    EXPECT_NE(error.find("nothing-here"), std::string::npos);
  });
  m.runUntil(0.1);
}

// ---- input and the program's monitors

TEST(SimInput, AtTheBottomEdgeTheMouseStillReportsDownwardMotion) {
  // A program that only installs monitors, its process started at 0.
  Rig m({.settle = 0, .program = QuietProgram});
  std::vector<std::pair<double, double>> seen;  // (deltaY, location y)
  m.at(0, [&] {
    // Installed before the pointer is placed. Placing it is not reported to this monitor, which is
    // why four moves give exactly four events.
    NSEvent::addGlobalMonitorForEventsMatchingMask(0x60, [&](const NSEvent& e) {
      seen.push_back({e.deltaY, NSEvent::mouseLocation().y});
    });
    m.world().placePointer({700, 5});
    // The first move of 10 from y = 5 already reaches the edge, and the other three start on it.
    // The position stops changing, so deltaY is the one sign that the mouse is still being pushed
    // down.
    for (int i = 0; i < 4; ++i)
      m.world().movePointer(0, 10);
  });
  m.runUntil(0.1);
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& [dy, y] : seen) {
    EXPECT_EQ(dy, 10);
    EXPECT_EQ(y, 1) << "the bottom row";
  }
  // The bottom row is where a warp to the window server's last row (y down from the
  // top of the 900-point screen) lands, and a pointer set down lower is lifted onto it.
  m.onMain([&] { CGWarpMouseCursorPosition({700, 899}); });
  // The window server counts y down from the top and NSEvent counts it up from the bottom: 900 -
  // 899 = 1.
  EXPECT_EQ(NSEvent::mouseLocation().y, 1);
  m.placePointer({700, 0.5});
  EXPECT_EQ(NSEvent::mouseLocation().y, 1);
}

// Follows clicks on the panel, above it, and on it once it lets the mouse through. Each event has
// to reach exactly one of the two monitors.
TEST(SimInput, ClicksOverTheProgramsPanelGoToTheLocalMonitorOthersToTheGlobalOne) {
  // A program that only installs monitors, its process started at 0.
  Rig m({.settle = 0, .program = QuietProgram});
  std::vector<std::string> seen;
  std::shared_ptr<NSPanel> panel;
  m.at(0, [&] {
    NSEvent::addGlobalMonitorForEventsMatchingMask(~0ull, [&](const NSEvent& e) {
      seen.push_back("global " + std::to_string(static_cast<int>(e.type)));
    });
    NSEvent::addLocalMonitorForEventsMatchingMask(~0ull, [&](const std::shared_ptr<NSEvent>& e) {
      seen.push_back("local " + std::to_string(static_cast<int>(e->type)) +
                     (e->window == panel ? " on the panel" : ""));
      // An empty result stops the event here; passing `e` back would hand it on to the window.
      return std::shared_ptr<NSEvent>();  // swallowed
    });
    // The panel covers the bottom 90 points of the screen, so a pointer at y = 40 is over it and
    // one at y = 400 is not.
    panel = std::make_shared<NSPanel>(CGRect(0, 0, 1440, 90), NSWindowStyleMaskNonactivatingPanel,
                                      NSBackingStoreType::Buffered, false);
    panel->orderFrontRegardless();
    m.world().placePointer({700, 40});
    m.world().mouseButton(0, true);
    m.world().mouseButton(0, false);
    m.world().placePointer({700, 400});
    m.world().mouseButton(0, true);
    m.world().mouseButton(0, false);
    // From here on a click at the same place as the first one counts as being outside the program,
    // so it goes to the global monitor.
    panel->setIgnoresMouseEvents(true);
    m.world().placePointer({700, 40});
    m.world().mouseButton(1, true);
  });
  m.runUntil(0.1);
  // The numbers are event types: left down, left up and right down. The right button is pressed
  // and not released, so there is no entry for its lift.
  EXPECT_EQ(seen, (std::vector<std::string>{"local 1 on the panel", "local 2 on the panel",
                                            "global 1", "global 2", "global 3"}));
}

TEST(SimInput, AButtonEventTheLocalMonitorsPassOnReachesTheWindowAndSaysSo) {
  Rig m({.settle = 0, .program = QuietProgram});
  m.at(0, [&] {
    // Left buttons only: a right click on the panel is none of this monitor's business.
    NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskLeftMouseDown | NSEventMaskLeftMouseUp,
        [](const std::shared_ptr<NSEvent>&) { return std::shared_ptr<NSEvent>(); });
    auto panel =
        std::make_shared<NSPanel>(CGRect(0, 0, 1440, 90), NSWindowStyleMaskNonactivatingPanel,
                                  NSBackingStoreType::Buffered, false);
    panel->orderFrontRegardless();
    // Both buttons are clicked at the same spot on the panel, so the monitor's mask is what
    // decides which events go on to the window.
    m.world().placePointer({700, 40});
    m.world().mouseButton(0, true);
    m.world().mouseButton(0, false);
    m.world().mouseButton(1, true);
    m.world().mouseButton(1, false);
  });
  m.runUntil(0.1);
  // The swallowed left clicks leave no such line: it is written for events that get past the local
  // monitors.
  EXPECT_FALSE(m.transcript().contains("left button down passed on"));
  EXPECT_FALSE(m.transcript().contains("left button up passed on"));
  EXPECT_TRUE(m.transcript().contains("right button down passed on to Mirelo's window"));
  EXPECT_TRUE(m.transcript().contains("right button up passed on to Mirelo's window"));
}

// Hides and shows are counted, and the cursor is visible while the count is zero. The count here
// goes 1, 2, 1, 0, stays at 0 for the extra show, and returns to 1 with the last hide.
TEST(SimInput, TheCursorIsHiddenAndShownByCountAndWarpedInWindowServerCoordinates) {
  Rig m({.launch = false});
  auto& w = m.world();
  CGDisplayHideCursor(1);
  CGDisplayHideCursor(1);
  CGDisplayShowCursor(1);
  EXPECT_FALSE(w.cursorVisible());
  CGDisplayShowCursor(1);
  EXPECT_TRUE(w.cursorVisible());
  CGDisplayShowCursor(1);  // an extra show does not bank a hide
  CGDisplayHideCursor(1);
  EXPECT_FALSE(w.cursorVisible());
  CGWarpMouseCursorPosition({300, 899});
  EXPECT_EQ(NSEvent::mouseLocation(), (CGPoint{300, 1}));
  // Six calls leave three lines, as a line is written when the visibility changes and not at every
  // call.
  EXPECT_EQ(m.transcript().matching("cursor hidden").size(), 2u);
  EXPECT_EQ(m.transcript().matching("cursor shown").size(), 1u);
}

TEST(SimDefaults, TheProgramsSettingsSurviveARestart) {
  // A fixed folder, emptied first so that settings left behind by an earlier run cannot make the
  // test pass. It is the one thing the two machines below share.
  auto home = std::filesystem::temp_directory_path() / "mirelo-defaults-survive";
  std::filesystem::remove_all(home);
  {
    // Lives in its own block, so this machine is gone before the second one opens the same folder.
    // The seeds differ to show that the settings come from the folder and not from the run.
    Rig m({.launch = false, .seed = 1, .home = home});
    m.at(0, [&] {
      NSUserDefaults::standardUserDefaults().setDouble(250, "BarWidthMM");
      NSUserDefaults::standardUserDefaults().setObject(PlistValue("x"), "Name");
    });
    m.runUntil(0.1);
  }
  {
    Rig m({.launch = false, .seed = 2, .home = home});
    m.at(0, [&] {
      auto& d = NSUserDefaults::standardUserDefaults();
      EXPECT_DOUBLE_EQ(d.doubleForKey("BarWidthMM"), 250);
      EXPECT_EQ(d.stringForKey("Name"), "x");
      // A key that was never set gives nothing, which a caller can tell apart from a stored zero.
      EXPECT_FALSE(d.objectForKey("Missing"));
      // Registered values are read when nothing is stored, and never stored.
      d.registerDefaults({{"Gap", PlistValue(8)}});
      EXPECT_EQ(d.integerForKey("Gap"), 8);
    });
    m.runUntil(0.1);
  }
  std::filesystem::remove_all(home);
}

TEST(SimDefaults, ReadsConvertAsThePlatformDoesAndWritesAreAnnounced) {
  Rig m({.launch = false});
  int announced = 0;
  m.at(0, [&] {
    auto& d = NSUserDefaults::standardUserDefaults();
    // Each case is one stored value with what it reads as through the three typed getters.
    struct Case {
      PlistValue stored;
      bool asBool;
      double asDouble;
      std::optional<std::string> asString;
    };
    // The text YES counts as true but reads as the number 0, and 2.5 as text reads as both. A
    // number is true unless it is 0, a stored true reads as the text 1, and an array has no
    // reading as a text at all.
    const std::vector<Case> cases = {
        {PlistValue("YES"), true, 0, "YES"},
        {PlistValue("no"), false, 0, "no"},
        {PlistValue("2.5"), true, 2.5, "2.5"},
        {PlistValue(0), false, 0, "0"},
        {PlistValue(8), true, 8, "8"},
        {PlistValue(true), true, 1, "1"},
        {PlistValue(PlistArray{}), false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
      d.setObject(c.stored, "Key");
      SCOPED_TRACE(sim::PlistText(c.stored));
      EXPECT_EQ(d.boolForKey("Key"), c.asBool);
      EXPECT_DOUBLE_EQ(d.doubleForKey("Key"), c.asDouble);
      EXPECT_EQ(d.stringForKey("Key"), c.asString);
    }
    // Added after the seven writes of the loop and still hears of them, because their
    // announcements wait on the main queue until this block is done.
    NSNotificationCenter::defaultCenter().addObserver(NSUserDefaultsDidChangeNotification,
                                                      [&](const NSNotification&) { ++announced; });
    d.setBool(true, "Other");
    // Changes are announced on the main queue, after the writes' own turn.
    EXPECT_EQ(announced, 0);
  });
  m.runUntil(0.1);
  EXPECT_EQ(announced, 8);  // every write: the seven cases and the last one
}

// Builds a menu with one item for each way of being shown, then opens it twice, once to choose
// something from the submenu and once to dismiss it, and compares the whole transcript.
TEST(SimMenus, AMenuThatOpensListsItsItemsWithTheirCheckMarks) {
  Rig m({.launch = false});
  auto menu = std::make_shared<NSMenu>();
  auto add = [&](const char* title, int state) {
    auto item = menu->addItemWithTitle(title, "act:", "");
    item->setState(state);
    item->setTarget([](NSMenuItem&) {});
    return item;
  };
  add("On", NSControlStateValueOn);
  add("Off", NSControlStateValueOff);
  add("Mixed", -1);
  add("Greyed", NSControlStateValueOn)->setEnabled(false);
  add("Hidden", NSControlStateValueOn)->setHidden(true);
  menu->addItem(NSMenuItem::separatorItem());
  auto submenu = std::make_shared<NSMenu>();
  submenu->addItemWithTitle("Deep", "act:", "")->setTarget([](NSMenuItem&) {});
  submenu->items().back()->setState(NSControlStateValueOn);
  add("More", NSControlStateValueOff)->setSubmenu(submenu);
  // The hidden item is left out, the separator is a long dash, the mixed state a short one, and an
  // item with a submenu ends in ›. A disabled item keeps its check mark.
  const std::string items = "“On” ✓, “Off”, “Mixed” –, “Greyed” ✓ (disabled), —, “More” ›";
  // The path names an item at each level. Every menu on the way is opened and listed before the
  // choice is made.
  m.at(0, [&] { EXPECT_TRUE(m.world().chooseMenuItem(*menu, {"More", "Deep"})); });
  m.at(1, [&] { EXPECT_FALSE(m.world().popUpMenu(*menu, {10, 20})); });
  m.runUntil(2);
  auto lines = m.transcript().lines();
  // `lines` is a copy, so taking out the first line leaves the machine's transcript as it is.
  lines.erase(lines.begin());  // the seed
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "    0.000  menu opened: " + items,
                       "    0.000  menu “More” opened: “Deep” ✓",
                       "    0.000  menu: chose “More › Deep”",
                       "    1.000  Mirelo popped up a menu at (10, 20)",
                       "    1.000  menu opened: " + items,
                       "    1.000  the menu was dismissed without a choice",
                   }));
}

// A tray item needs two steps to show, being added and being made present, and it belongs to the
// running Control Strip: when that process is replaced the item is gone until the program adds it
// again.
TEST(SimTouchBar, TrayItemsShowWhenAddedAndPresentAndARestartLosesThem) {
  Rig m({.launch = false});
  auto& w = m.world();
  auto item = std::make_shared<NSCustomTouchBarItem>("local.example.tray");
  m.at(0, [&] {
    NSTouchBarItem::addSystemTrayItem(item);
    // Adding alone is not enough. The element appears in the strip once its presence is turned on.
    EXPECT_FALSE(sim::FindElement(w.controlStrip->bar, "tray:program:local.example.tray"));
    DFRElementSetControlStripPresenceForIdentifier("local.example.tray", true);
    EXPECT_TRUE(sim::FindElement(w.controlStrip->bar, "tray:program:local.example.tray"));
  });
  m.runUntil(0.1);
  // Kept to tell the restarted Control Strip from the old one. By 0.5 a new process is running
  // under another number.
  ProcessID before = w.controlStrip->pid;
  m.at(0.2, [&] {
    NSTask killall;
    killall.launchPath = "/usr/bin/killall";
    killall.arguments = {"ControlStrip"};
    ASSERT_TRUE(killall.launch());
    killall.waitUntilExit();
    EXPECT_EQ(killall.terminationStatus(), 0);
  });
  m.runUntil(0.5);
  EXPECT_NE(w.controlStrip->pid, before);
  EXPECT_FALSE(sim::FindElement(w.controlStrip->bar, "tray:program:local.example.tray"));
}

// Checks two separate things: what a key event carries to the monitor, and how long ago the system
// says the last key and the last modifier change were.
TEST(SimInput, KeysAndModifiersReachTheMonitorsAndTheirTimesAreKept) {
  // A program that only installs monitors, its process started at 0.
  Rig m({.settle = 0, .program = QuietProgram});
  std::vector<std::pair<std::uint16_t, std::uint64_t>> keys;
  m.at(0, [&] {
    NSEvent::addGlobalMonitorForEventsMatchingMask(0x400, [&](const NSEvent& e) {
      keys.push_back({e.keyCode, e.modifierFlags});
    });
  });
  m.at(1, [&] { m.world().keyDown(8, NSEventModifierFlagCommand); });
  m.at(3, [&] { m.world().setModifiers(NSEventModifierFlagShift); });
  // The idle times are measured from here: 4.5 - 1 = 3.5 since the key and 4.5 - 3 = 1.5 since the
  // modifiers changed. The two kinds are timed apart, so the change at 3 does not reset the key's
  // time.
  m.runUntil(4.5);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (std::pair<std::uint16_t, std::uint64_t>{8, NSEventModifierFlagCommand}));
  EXPECT_DOUBLE_EQ(CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState,
                                                          kCGEventKeyDown),
                   3.5);
  EXPECT_DOUBLE_EQ(CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState,
                                                          kCGEventFlagsChanged),
                   1.5);
  // The Command flag came with the key press at 1 and is not held on to; what is down now is what
  // setModifiers set last.
  EXPECT_EQ(NSEvent::modifierFlagsNow(), NSEventModifierFlagShift);
}

// A view that keeps the touch events it gets.
class TouchLog : public NSView {
 public:
  using NSView::NSView;
  // Events are stored by value, so each one keeps the touches as they were at that moment and can
  // be read after the gesture is over.
  std::vector<NSEvent> began, moved, ended;
  void touchesBeganWithEvent(const NSEvent& e) override { began.push_back(e); }
  void touchesMovedWithEvent(const NSEvent& e) override { moved.push_back(e); }
  void touchesEndedWithEvent(const NSEvent& e) override { ended.push_back(e); }
};

TEST(SimTouchBar, FingersRestingOnAViewComeWithEachTouchEventAsStationary) {
  Rig m({.launch = false});
  auto delegate = std::make_shared<OneViewBar>();
  auto log = std::make_shared<TouchLog>(CGRect(0, 0, 1085, 30));
  // Swapped in before the bar is made and presented, so the logging view is the one the bar shows.
  delegate->view = log;
  std::shared_ptr<NSTouchBar> bar;
  m.onMain([&] {
    bar = MakeBar(delegate, "row");
    NSTouchBar::presentSystemModalTouchBar(bar, 1, std::nullopt);
  });
  m.onMain([&] {
    // The first argument tells the fingers apart and comes back as the touch's identity. Finger 1
    // rests at 100 while finger 2 goes down at 300 and moves to 320.
    m.world().bar.touch(1, kDFRFingerDown, 100);
    m.world().bar.touch(2, kDFRFingerDown, 300);
    m.world().bar.touch(2, kDFRFingerMoved, 320);
    m.world().bar.touch(1, kDFRFingerUp, 100);
  });
  ASSERT_EQ(log->began.size(), 2u);
  ASSERT_EQ(log->began[0].touches.size(), 1u);
  // The second finger's event names the first, resting where it is.
  ASSERT_EQ(log->began[1].touches.size(), 2u);
  // The touch that caused the event comes first and the resting one after it, so index 0 is finger
  // 2 although it came down second.
  EXPECT_EQ(log->began[1].touches[0].identity, 2u);
  EXPECT_EQ(log->began[1].touches[0].phase, NSTouchPhase::Began);
  EXPECT_EQ(log->began[1].touches[1].identity, 1u);
  EXPECT_EQ(log->began[1].touches[1].phase, NSTouchPhase::Stationary);
  EXPECT_EQ(log->began[1].touches[1].locationInWindow.x, 100);
  ASSERT_EQ(log->moved.size(), 1u);
  EXPECT_EQ(log->moved[0].touches.size(), 2u);
  // The first finger lifts: the second, still down, rests.
  ASSERT_EQ(log->ended.size(), 1u);
  ASSERT_EQ(log->ended[0].touches.size(), 2u);
  EXPECT_EQ(log->ended[0].touches[0].phase, NSTouchPhase::Ended);
  EXPECT_EQ(log->ended[0].touches[1].identity, 2u);
  // The resting finger is reported where it last moved to, 320, and not where it came down.
  EXPECT_EQ(log->ended[0].touches[1].locationInWindow.x, 320);
}

// The keys are sent as scenario steps, and the process list is watched for the tool, which is the
// way the program itself could notice a screenshot being taken.
TEST(SimInput, ScreenshotShortcutsStartTheSystemsCaptureForAWhile) {
  struct Case {
    const char* name;
    const char* key;
    std::uint64_t modifiers;
    double runs;  // 0: no capture
  };
  const std::uint64_t kShiftCommand = NSEventModifierFlagShift | NSEventModifierFlagCommand;
  // The 2.5 s is the userCapture cost set in the world's JSON and applies where the user is
  // choosing something. The captures taken at once last 0.15 s whatever that cost is.
  const Case cases[] = {
      {"⌘⇧4 picks an area as long as the user takes", "4", kShiftCommand, 2.5},
      {"⌘⇧5 opens the screenshot tools", "5", kShiftCommand, 2.5},
      {"⌘⇧3 takes the screen at once", "3", kShiftCommand, 0.15},
      {"⌘⇧6 takes the Touch Bar at once", "6", kShiftCommand, 0.15},
      {"⌘4 is no shortcut", "4", NSEventModifierFlagCommand, 0},
      {"⌘⇧7 is no shortcut", "7", kShiftCommand, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig m({.world = R"({"costs": {"userCapture": 2.5}})", .settle = 0, .program = QuietProgram});
    // Tells whether the tool is in the process list at this moment. The lookup runs on the main
    // thread, and `found` stays true once one process has matched.
    auto capturing = [&] {
      bool found = false;
      m.onMain([&] {
        for (ProcessID pid : ProcListAllPids())
          found = found || ProcName(pid) == "screencapture";
      });
      return found;
    };
    // Builds the list for the step: “shift” with its comma, or nothing, in front of “command”,
    // which every case has. ⌘⇧4 becomes {"key": "4", "modifiers": ["shift", "command"]}.
    std::string modifiers;
    if (c.modifiers & NSEventModifierFlagShift) modifiers += R"("shift", )";
    m.step(std::string(R"({"key": ")") + c.key + R"(", "modifiers": [)" + modifiers +
           R"("command"]})");
    if (c.runs == 0) {
      EXPECT_FALSE(capturing());
      continue;
    }
    // It is running before the program hears the key, as the system starts it first.
    EXPECT_TRUE(capturing());
    // Looks shortly before the expected end and again 0.1 s later, so the end has to fall between
    // the two. For 2.5 s the first wait is 2.45 s.
    m.runFor(c.runs - 0.05);
    EXPECT_TRUE(capturing());
    m.runFor(0.1);
    EXPECT_FALSE(capturing());
    EXPECT_TRUE(m.transcriptHas("screencapture exited with status 0"));
  }
}

// Over a sleep, a lock or another session the Touch Bar loses the program's bars (and
// over a sleep its tray items); the system tells the program when each ends.
TEST(SimMachine, SleepLockAndSessionsLoseTheProgramsBarsAndTellWhenTheyEnd) {
  // `away` and `back` are the machine steps that begin and end the absence, and `told` is every
  // observed notification expected at the end, in order.
  struct Case {
    const char* away;
    const char* back;
    bool trayLost;
    const char* told;
  };
  const Case cases[] = {
      {"sleep", "wake", true,
       "NSWorkspaceDidWakeNotification NSWorkspaceScreensDidWakeNotification"},
      {"lock", "unlock", false, "com.apple.screenIsUnlocked"},
      {"leaveSession", "returnToSession", false, "NSWorkspaceSessionDidBecomeActiveNotification"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.away);
    Rig m({.settle = 0, .program = QuietProgram});
    auto& w = m.world();
    auto delegate = std::make_shared<OneViewBar>();
    auto item = std::make_shared<NSCustomTouchBarItem>("local.example.tray");
    std::shared_ptr<NSTouchBar> bar;
    std::string told;
    std::vector<ObserverToken> tokens;
    m.onMain([&] {
      // Joins the names in the order they arrive, with a space between them, so one comparison
      // checks which notifications came, how often and in what order.
      auto note = [&](const NSNotification& n) { told += (told.empty() ? "" : " ") + n.name; };
      for (const auto& name :
           {NSWorkspaceDidWakeNotification, NSWorkspaceScreensDidWakeNotification,
            NSWorkspaceSessionDidBecomeActiveNotification})
        tokens.push_back(NSWorkspace::shared().notificationCenter().addObserver(name, note));
      // The unlock is announced through the distributed centre and not the workspace's, so it
      // needs an observer of its own. DeliverImmediately asks for it without waiting for the
      // program to become active.
      tokens.push_back(NSDistributedNotificationCenter::defaultCenter().addObserver(
          "com.apple.screenIsUnlocked", std::nullopt,
          NSNotificationSuspensionBehavior::DeliverImmediately, note));
      NSTouchBarItem::addSystemTrayItem(item);
      DFRElementSetControlStripPresenceForIdentifier("local.example.tray", true);
      bar = MakeBar(delegate, "dock");
      NSTouchBar::presentSystemModalTouchBar(bar, 1, "local.example.tray");
    });
    m.step(std::string(R"({"machine": ")") + c.away + R"("})");
    // The presented bar is lost in all three cases, but the tray item goes only with the sleep.
    // After a lock or another session the program has to present its bar again and can keep its
    // tray item.
    EXPECT_TRUE(w.bar.modalStack().empty());
    EXPECT_EQ(w.bar.tray.empty(), c.trayLost);
    // None of the observed notifications comes when the absence begins, so a program watching
    // these hears of it at the end.
    EXPECT_EQ(told, "");
    m.step(std::string(R"({"machine": ")") + c.back + R"("})");
    EXPECT_EQ(told, c.told);
    EXPECT_FALSE(w.bar.asleep);
  }
}

// This is how a program can notice that its tray items may be gone: it watches the list of running
// applications and compares the Control Strip's process number with the one it knew.
TEST(SimTouchBar, AControlStripRestartIsSeenInTheRunningList) {
  Rig m({.settle = 0, .program = QuietProgram});
  int changes = 0;
  ObserverToken token;
  m.onMain([&] { token = NSWorkspace::shared().observeRunningApplications([&] { ++changes; }); });
  const ProcessID before = m.world().controlStrip->pid;
  m.step(R"({"bar": "restartControlStrip"})");
  // The old process going and the new one coming reach the observer as a single change.
  EXPECT_EQ(changes, 1);
  std::optional<ProcessID> now;
  m.onMain([&] {
    auto apps =
        NSRunningApplication::runningApplicationsWithBundleIdentifier("com.apple.controlstrip");
    // Stays empty if no Control Strip is running, and the assertion after the block then stops the
    // test before the value is used.
    if (!apps.empty()) now = apps.front()->processIdentifier();
  });
  ASSERT_TRUE(now);
  EXPECT_NE(*now, before);
}

}  // namespace
