// The Dock row on the simulated Touch Bar: tiles laid out and reused, dots, badges,
// dividers, the scroll offset and the hint bubble; and the gestures a finger or the mouse
// makes on it: taps, double taps, holds that quit, slides and glides.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "support/DockRowRig.h"

using dock_testing::RowOnBar;
using dock_testing::WorldWithApps;
using G = DockLayout::Group;

namespace {

int ModificationDateReads(RowOnBar& r) {
  const auto& reads = r.rig.world().modificationDateReads;
  return std::accumulate(reads.begin(), reads.end(), 0,
                         [](int n, const auto& entry) { return n + entry.second; });
}

double Scale(const CALayer& layer) {
  return layer.transform().a;
}

// ---- drawing

TEST(DockRowDrawing, AnEqualListDoesNoLayoutAndReadsNoBundle) {
  RowOnBar r;
  r.show(r.usual());
  const int layouts = r.row->relayoutCountForTest();
  const int reads = ModificationDateReads(r);
  EXPECT_GT(reads, 0);
  // A copy of the same list, made anew.
  r.show(r.usual());
  EXPECT_EQ(r.row->relayoutCountForTest(), layouts);
  EXPECT_EQ(ModificationDateReads(r), reads);
}

// Forty icons, one badge changed: a layout in which each tile reads its bundle's date at
// most once (to see whether its picture is still good), and renders nothing anew.
TEST(DockRowDrawing, OneChangedBadgeAmongFortyReadsAtMostOneDatePerTile) {
  RowOnBar r({.world = WorldWithApps(34)});
  auto icons = r.usual();
  for (int i = 1; i <= 34; ++i)
    icons.insert(icons.end() - 1, r.app("App " + std::to_string(i), i % 2 ? G::kept : G::open));
  ASSERT_EQ(icons.size(), 40u);
  r.show(icons);
  std::vector<std::shared_ptr<NSImage>> pictures;
  for (const auto& icon : icons)
    pictures.push_back(r.row->tiles().at(icon.key())->currentImage);
  auto before = r.rig.world().modificationDateReads;
  const int reads = ModificationDateReads(r);
  icons[7].badge = "5";
  r.show(icons);
  EXPECT_LE(ModificationDateReads(r) - reads, 40);
  EXPECT_GT(ModificationDateReads(r) - reads, 0);
  for (const auto& [path, n] : r.rig.world().modificationDateReads)
    EXPECT_LE(n - before[path], 1) << path;
  for (std::size_t i = 0; i < icons.size(); ++i)
    EXPECT_EQ(r.row->tiles().at(icons[i].key())->currentImage, pictures[i]) << icons[i].name;
}

TEST(DockRowDrawing, ABadgeDotOrFrontChangeKeepsTheTileAndItsPicture) {
  struct Case {
    const char* name;
    std::function<void(DockIcon&)> change;
    bool dotHidden;
    double dotAlpha;
    const char* badge;  // empty: hidden
  };
  const Case cases[] = {
      {"a badge comes", [](DockIcon& i) { i.badge = "3"; }, false, 1.0, "3"},
      {"it is no longer in front", [](DockIcon& i) { i.isFront = false; }, false, 0.55, ""},
      {"it stops running", [](DockIcon& i) { i.running.clear(), i.isFront = false; }, true, 0.55,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RowOnBar r;
    auto icons = r.usual();
    r.show(icons);
    auto before = r.tile("Mail");
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->dot->isHidden());
    auto picture = before->currentImage;
    ASSERT_TRUE(picture);
    c.change(icons[1]);
    r.show(icons);
    auto after = r.tile("Mail");
    EXPECT_EQ(after, before);
    EXPECT_EQ(after->currentImage, picture);
    EXPECT_EQ(after->dot->isHidden(), c.dotHidden);
    EXPECT_EQ(after->dot->backgroundColor()->alpha, c.dotAlpha);
    EXPECT_EQ(after->badge->isHidden(), std::string(c.badge).empty());
    if (!after->badge->isHidden()) {
      EXPECT_EQ(after->badge->string(), c.badge);
    }
  }
}

TEST(DockRowDrawing, ANewIconFadesInOnlyOnScreen) {
  for (bool onScreen : {true, false}) {
    SCOPED_TRACE(onScreen ? "on screen" : "off screen");
    RowOnBar r({.onScreen = onScreen});
    auto icons = r.usual();
    r.show({icons[0], icons[5]});
    r.show(icons);
    auto mail = r.tile("Mail");
    EXPECT_EQ(mail->opacity(), 1);
    auto fade = mail->animations().find("opacity");
    if (!onScreen) {
      EXPECT_EQ(fade, mail->animations().end());
      continue;
    }
    ASSERT_NE(fade, mail->animations().end());
    EXPECT_EQ(std::get<double>(*fade->second.fromValue), 0);
    EXPECT_EQ(fade->second.duration, DockRow::kLayoutAnimation);
    // Finder was there: its fade is the one of its own arrival, before.
    auto finder = r.tile("Finder")->animations().find("opacity");
    ASSERT_NE(finder, r.tile("Finder")->animations().end());
    EXPECT_LT(finder->second.beginTime, fade->second.beginTime);
  }
}

TEST(DockRowDrawing, AHiddenTrashHasAHiddenTile) {
  RowOnBar r;
  r.rig.onMain([&] { r.row->setPlaces({KeptPlace::left, OpenPlace::left, TrashPlace::hidden}); });
  r.show(r.usual());
  auto trash = r.row->tiles().at("trash");
  EXPECT_TRUE(trash->isHidden());
  EXPECT_FALSE(r.tile("Mail")->isHidden());
  r.rig.onMain([&] { r.row->setPlaces({}); });
  EXPECT_FALSE(trash->isHidden());
}

// The badge sits 2 points past the picture's right edge, unless that would pass the
// tile's: then it ends at the tile's right edge.
TEST(DockRowDrawing, AWideBadgeIsPulledLeftToTheTilesEdge) {
  struct Case {
    double gap;
    double badgeEnd;  // in the tile, from its left edge
  };
  // Slots of 37 (picture from 4 to 33), 31 (1 to 30) and 29 (0 to 29).
  const Case cases[] = {{8, 35}, {2, 31}, {0, 29}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    RowOnBar r;
    r.rig.onMain([&] { r.row->setGap(c.gap); });
    auto icons = r.usual();
    icons[1].badge = "12";
    r.show(icons);
    auto badge = r.tile("Mail")->badge;
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->frame().maxX(), c.badgeEnd);
    EXPECT_GE(badge->frame().width(), TileLayer::kBadgeMinWidth);
    EXPECT_EQ(badge->frame().minY(), 30 - TileLayer::kBadgeHeight);
  }
}

TEST(DockRowDrawing, TheOffsetStaysWithinTheContent) {
  struct Case {
    const char* name;
    int extraApps;
    double asked, offset;
    double contentWidth;  // < 0: the layout's width
  };
  const Case cases[] = {
      {"narrow content, scrolled right", 0, 100, 0, 1085},
      {"narrow content, scrolled left", 0, -40, 0, 1085},
      {"wide content, before its start", 40, -5, 0, -1},
      {"wide content, within", 40, 200, 200, -1},
      {"wide content, past its end", 40, 1e6, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RowOnBar r({.world = WorldWithApps(c.extraApps)});
    auto icons = r.usual();
    for (int i = 1; i <= c.extraApps; ++i)
      icons.insert(icons.end() - 1, r.app("App " + std::to_string(i), G::open));
    r.show(icons);
    r.rig.onMain([&] { r.row->setOffset(c.asked); });
    const double width = r.row->arrangement().width;
    EXPECT_EQ(r.row->offset(), c.offset < 0 ? width - 1085 : c.offset);
    EXPECT_EQ(r.row->content()->frame(),
              CGRect(-r.row->offset(), 0, c.contentWidth < 0 ? width : c.contentWidth, 30));
  }
}

TEST(DockRowDrawing, DividersAreReusedByPosition) {
  RowOnBar r;
  r.rig.onMain([&] { r.row->setPlaces({KeptPlace::left, OpenPlace::middle, TrashPlace::right}); });
  auto icons = r.usual();
  r.show(icons);
  // Open apps in the middle, touching neither side: no divider. Crowded on a narrow row,
  // two; back on the wide row the pool keeps both, hidden.
  EXPECT_EQ(r.row->dividerLayers().size(), 0u);
  r.rig.onMain([&] {
    r.row->setFrameSize({200, 30});
    r.row->layoutSubtreeIfNeeded();
  });
  ASSERT_EQ(r.row->dividerLayers().size(), 2u);
  auto first = r.row->dividerLayers()[0];
  EXPECT_EQ(first->frame(), CGRect(r.row->arrangement().dividers[0] - 0.5, 6, 1, 18));
  EXPECT_FALSE(first->isHidden());
  r.rig.onMain([&] {
    r.row->setFrameSize({1085, 30});
    r.row->layoutSubtreeIfNeeded();
  });
  ASSERT_EQ(r.row->dividerLayers().size(), 2u);
  EXPECT_EQ(r.row->dividerLayers()[0], first);
  EXPECT_TRUE(first->isHidden());
}

// The hint opens towards the middle of the row and keeps 2 points from its visible edges.
TEST(DockRowDrawing, TheHintOpensTowardsTheMiddleAndKeepsOffTheEdges) {
  struct Case {
    const char* name;
    int apps;  // pinned after Finder, the last first: "App N" ... "App 1"
    const char* icon;
    std::string text;
    double offset;
    const char* side;  // "right of", "left of", "at the left edge", "at the right edge"
  };
  // Wider than half the bar, narrower than all of it.
  const std::string kLong(60, 'W');
  const Case cases[] = {
      {"near the left end", 0, "Finder", "Finder", 0, "right of"},
      {"near the right end", 0, "废纸篓", "Trash", 0, "left of"},
      // Slots 14 (522 to 559) and 15 (559 to 596) lie either side of the middle (542.5).
      {"left of the middle, too long for the room on its right", 20, "App 7", kLong, 0,
       "at the right edge"},
      {"right of the middle, too long for the room on its left", 20, "App 6", kLong, 0,
       "at the left edge"},
      {"scrolled, near the visible left end", 30, "App 26", "Hi", 150, "right of"},
      {"scrolled, too long for the room on its left", 30, "App 12", kLong, 150, "at the left edge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RowOnBar r({.world = WorldWithApps(c.apps)});
    auto icons = r.usual();
    for (int i = 1; i <= c.apps; ++i)
      icons.insert(icons.begin() + 1, r.app("App " + std::to_string(i)));
    r.show(icons);
    r.rig.onMain([&] {
      r.row->setOffset(c.offset);
      r.row->showHint(c.text, r.tile(c.icon)->shown->key());
    });
    ASSERT_EQ(r.row->offset(), c.offset);
    ASSERT_EQ(r.hint(), c.text);
    const CGRect bubble = r.row->hint()->frame();
    const CGRect tile = r.tile(c.icon)->frame();
    const std::string side = c.side;
    EXPECT_EQ(bubble.height(), 28);
    EXPECT_EQ(bubble.minY(), 1);
    EXPECT_LT(bubble.width(), 1085 - 4);
    if (side == "right of") {
      EXPECT_EQ(bubble.minX(), tile.maxX() + 4);
    }
    if (side == "left of") {
      EXPECT_EQ(bubble.maxX(), tile.minX() - 4);
    }
    if (side == "at the left edge") {
      EXPECT_EQ(bubble.minX(), c.offset + 2);
    }
    if (side == "at the right edge") {
      EXPECT_EQ(bubble.maxX(), c.offset + 1085 - 2);
    }
    // Its text in the middle, the bubble above every tile.
    EXPECT_EQ(r.row->hintText()->frame().width(), bubble.width());
    EXPECT_EQ(r.row->content()->sublayers().back(), r.row->hint());
  }
}

// ---- gestures

// Presses by a finger on the bar, on a row of Finder, Mail and Music pinned, Notes and
// Sketch open and the trash; what the row asked for, in order.
TEST(DockRowGestures, PressesBecomeTapsDoubleTapsAndHolds) {
  struct Case {
    const char* name;
    std::function<void(RowOnBar&)> setUp;
    std::function<std::string(RowOnBar&)> steps;  // script steps, by icon positions
    std::vector<std::string> log;
  };
  auto at = [](RowOnBar& r, const char* icon) { return std::to_string(r.x(icon)); };
  const Case cases[] = {
      {"a tap within 0.3 s",
       nullptr,
       [&](RowOnBar& r) { return R"({"tap": )" + at(r, "Mail") + R"(, "hold": 0.29})"; },
       {"tap Mail"}},
      {"a press in a gap",
       nullptr,
       [&](RowOnBar& r) { return R"({"tap": )" + std::to_string(r.x("Music") + 24) + "}"; },
       {}},
      {"a press in the margin", nullptr, [&](RowOnBar&) { return R"({"tap": 2})"; }, {}},
      {"a hold of 2 s quits",
       nullptr,
       [&](RowOnBar& r) { return R"({"tap": )" + at(r, "Mail") + R"(, "hold": 2.1})"; },
       {"hold Mail"}},
      {"released during the hold feedback",
       nullptr,
       [&](RowOnBar& r) { return R"({"tap": )" + at(r, "Mail") + R"(, "hold": 1.5})"; },
       {}},
      {"held with ⌥",
       nullptr,
       [&](RowOnBar& r) {
         return R"({"modifiers": ["option"]}, {"tap": )" + at(r, "Notes") + R"(, "hold": 2.1})";
       },
       {"forced hold Notes"}},
      {"held on Finder",
       nullptr,
       [&](RowOnBar& r) { return R"({"tap": )" + at(r, "Finder") + R"(, "hold": 3})"; },
       {"tap Finder"}},
      {"held on the trash",
       nullptr,
       [&](RowOnBar& r) { return R"({"tap": )" + at(r, "废纸篓") + R"(, "hold": 3})"; },
       {"tap 废纸篓"}},
      {"held on a pinned app that is not running",
       nullptr,
       [&](RowOnBar& r) { return R"({"tap": )" + at(r, "Music") + R"(, "hold": 3})"; },
       {"tap Music"}},
      {"held with holdSeconds 0",
       [](RowOnBar& r) { r.row->holdSeconds = 0; },
       [&](RowOnBar& r) { return R"({"tap": )" + at(r, "Mail") + R"(, "hold": 3})"; },
       {"tap Mail"}},
      {"a short hold setting still gives 0.5 s",
       [](RowOnBar& r) { r.row->holdSeconds = 0.1; },
       [&](RowOnBar& r) {
         return R"({"tap": )" + at(r, "Mail") + R"(, "hold": 0.45}, {"at": 1, "tap": )" +
                at(r, "Sketch") + R"(, "hold": 0.55})";
       },
       {"hold Sketch"}},
      {"a double tap",
       nullptr,
       [&](RowOnBar& r) { return R"({"doubleTap": )" + at(r, "Mail") + "}"; },
       {"tap Mail", "double tap Mail"}},
      {"two taps 0.36 s apart",
       nullptr,
       [&](RowOnBar& r) {
         return R"({"doubleTap": )" + at(r, "Mail") + R"(, "hold": 0.05, "gap": 0.31})";
       },
       {"tap Mail", "tap Mail"}},
      {"a double tap on the trash",
       nullptr,
       [&](RowOnBar& r) { return R"({"doubleTap": )" + at(r, "废纸篓") + "}"; },
       {"tap 废纸篓", "tap 废纸篓"}},
      {"a double tap with doubleTapHides off",
       [](RowOnBar& r) { r.row->doubleTapHides = false; },
       [&](RowOnBar& r) { return R"({"doubleTap": )" + at(r, "Mail") + "}"; },
       {"tap Mail", "tap Mail"}},
      {"taps on two icons",
       nullptr,
       [&](RowOnBar& r) {
         return R"({"tap": )" + at(r, "Mail") + R"(, "hold": 0.05}, {"at": 0.15, "tap": )" +
                at(r, "Notes") + R"(, "hold": 0.05})";
       },
       {"tap Mail", "tap Notes"}},
      {"a hold moved 10 points stays a hold",
       nullptr,
       [&](RowOnBar& r) {
         const double x = r.x("Mail");
         return R"({"finger": "down", "x": )" + std::to_string(x) +
                R"(}, {"at": 1, "finger": "move", "x": )" + std::to_string(x + 10) +
                R"(}, {"at": 2.1, "finger": "up"})";
       },
       {"hold Mail"}},
      {"a hold moved 10.5 points is a slide",
       nullptr,
       [&](RowOnBar& r) {
         const double x = r.x("Mail");
         return R"({"finger": "down", "x": )" + std::to_string(x) +
                R"(}, {"at": 1, "finger": "move", "x": )" + std::to_string(x - 10.5) +
                R"(}, {"at": 2.1, "finger": "up"})";
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RowOnBar r;
    r.show(r.usual());
    if (c.setUp) r.rig.onMain([&] { c.setUp(r); });
    r.rig.script("[" + c.steps(r) + "]", 0.5);
    EXPECT_EQ(r.log, c.log);
    EXPECT_FALSE(r.row->press());
  }
}

// The hold's feedback: the tile's picture shrinks and fades, its dot hides, a red bar
// grows, and the hint names the application and how to force it; released early, the
// tile comes back whole.
TEST(DockRowGestures, TheHoldShowsItsProgressAndComesBackWhenReleasedEarly) {
  RowOnBar r;
  r.show(r.usual());
  auto mail = r.tile("Mail");
  r.finger(kDFRFingerDown, r.x("Mail"), 0.1);
  EXPECT_DOUBLE_EQ(Scale(*mail->picture), DockRow::kPressedScale);
  EXPECT_EQ(r.hint(), "");
  r.rig.runFor(0.3);  // the feedback runs from 0.3 s to 2 s
  EXPECT_TRUE(mail->holding);
  EXPECT_TRUE(mail->dot->isHidden());
  EXPECT_FALSE(mail->progress->isHidden());
  EXPECT_EQ(mail->progress->bounds().width(), 21);
  ASSERT_EQ(mail->progress->animations().count("hold"), 1u);
  EXPECT_DOUBLE_EQ(mail->progress->animations().at("hold").duration, 1.7);
  EXPECT_EQ(mail->picture->opacity(), DockRow::kHoldOpacity);
  EXPECT_EQ(r.hint(), "继续按住，退出「Mail」（按住 ⌥ 强制退出）");
  // ⌥ goes down: within a tenth of a second the hint offers to force it.
  r.rig.step(R"({"modifiers": ["option"]})", 0.1);
  EXPECT_EQ(r.hint(), "继续按住，强制退出「Mail」");
  r.rig.step(R"({"modifiers": []})", 0.1);
  EXPECT_EQ(r.hint(), "继续按住，退出「Mail」（按住 ⌥ 强制退出）");
  r.finger(kDFRFingerUp, r.x("Mail"), 0.1);
  EXPECT_TRUE(r.log.empty());
  EXPECT_FALSE(mail->holding);
  EXPECT_TRUE(mail->progress->isHidden());
  EXPECT_FALSE(mail->dot->isHidden());
  EXPECT_EQ(mail->picture->animations().count("hold scale"), 0u);
  EXPECT_EQ(mail->picture->animations().count("hold fade"), 0u);
  EXPECT_DOUBLE_EQ(Scale(*mail->picture), 1);
  EXPECT_EQ(mail->picture->opacity(), 1);
  EXPECT_EQ(r.hint(), "");
}

// A finished hold leaves the picture shrunk away until the application is gone; a quit
// that did not happen brings it back with the hint for 2.5 s.
TEST(DockRowGestures, AFinishedHoldVanishesUntilTheAppGoesOrTheQuitFails) {
  for (bool quits : {true, false}) {
    SCOPED_TRACE(quits ? "the application quits" : "the quit fails");
    RowOnBar r;
    auto icons = r.usual();
    r.show(icons);
    auto notes = r.tile("Notes");
    r.rig.step(R"({"tap": )" + std::to_string(r.x("Notes")) + R"(, "hold": 2.2})", 2.3);
    ASSERT_EQ(r.log, std::vector<std::string>{"hold Notes"});
    EXPECT_TRUE(notes->vanished);
    EXPECT_EQ(notes->picture->opacity(), 0);
    // Released after the hold completed, the picture stays shrunk away.
    EXPECT_DOUBLE_EQ(Scale(*notes->picture), DockRow::kVanishedScale);
    EXPECT_TRUE(notes->dot->isHidden());
    EXPECT_EQ(r.hint(), "");
    if (quits) {
      icons[3].running.clear();
      r.show(icons);
      EXPECT_FALSE(notes->vanished);
      EXPECT_EQ(notes->picture->opacity(), 1);
      EXPECT_TRUE(notes->dot->isHidden());  // not running
      continue;
    }
    r.rig.onMain([&] { r.row->quitFailed(icons[3]); }, 2.4);
    EXPECT_FALSE(notes->vanished);
    EXPECT_EQ(notes->picture->opacity(), 1);
    EXPECT_DOUBLE_EQ(Scale(*notes->picture), 1);
    EXPECT_FALSE(notes->dot->isHidden());
    EXPECT_EQ(r.hint(), "「Notes」没有退出，可能在等你回答");
    r.rig.runFor(0.2);
    EXPECT_EQ(r.hint(), "");
  }
}

TEST(DockRowGestures, AQuitFailedHintStaysForAHoldThatRunsByThen) {
  RowOnBar r;
  auto icons = r.usual();
  r.show(icons);
  r.rig.onMain([&] { r.row->quitFailed(icons[3]); }, 1);
  EXPECT_EQ(r.hint(), "「Notes」没有退出，可能在等你回答");
  r.finger(kDFRFingerDown, r.x("Mail"), 1.6);
  EXPECT_EQ(r.hint(), "继续按住，退出「Mail」（按住 ⌥ 强制退出）");
  r.finger(kDFRFingerUp, r.x("Mail"));
}

TEST(DockRowGestures, APressOnATileThatGoesAwayIsCancelled) {
  RowOnBar r;
  auto icons = r.usual();
  r.show(icons);
  r.finger(kDFRFingerDown, r.x("Notes"), 0.5);
  ASSERT_TRUE(r.row->press());
  EXPECT_TRUE(r.tile("Notes")->holding);
  icons.erase(icons.begin() + 3);
  r.show(icons);
  EXPECT_FALSE(r.row->press());
  EXPECT_EQ(r.hint(), "");
  r.finger(kDFRFingerUp, 500, 2);
  EXPECT_TRUE(r.log.empty());
}

// One press at a time: a second finger, a finger while the mouse presses, and the mouse
// while a finger presses are all ignored.
TEST(DockRowGestures, OnePressAtATimeWhateverPresses) {
  RowOnBar r;
  r.show(r.usual());
  const std::string mail = std::to_string(r.x("Mail")), notes = std::to_string(r.x("Notes"));
  // A second finger comes and goes while the first is down.
  r.rig.script(R"([{"finger": "down", "x": )" + mail +
               R"(}, {"at": 0.05, "finger": "down", "id": 2, "x": )" + notes +
               R"(}, {"at": 0.1, "finger": "up", "id": 2}, {"at": 0.15, "finger": "up"}])");
  EXPECT_EQ(r.log, std::vector<std::string>{"tap Mail"});
  r.log.clear();
  // The mouse presses; a finger comes meanwhile.
  r.rig.onMain([&] { r.row->began(r.x("Notes"), DockRow::Source::mouse); });
  r.rig.step(R"({"tap": )" + mail + R"(, "hold": 0.05})", 0.1);
  EXPECT_TRUE(r.log.empty());
  r.rig.onMain([&] { r.row->ended(r.x("Notes"), DockRow::Source::mouse); });
  EXPECT_EQ(r.log, std::vector<std::string>{"tap Notes"});
  r.log.clear();
  // A finger presses; the mouse comes meanwhile.
  r.finger(kDFRFingerDown, r.x("Mail"));
  r.rig.onMain([&] {
    r.row->began(r.x("Notes"), DockRow::Source::mouse);
    r.row->ended(r.x("Notes"), DockRow::Source::mouse);
  });
  r.finger(kDFRFingerUp, r.x("Mail"));
  EXPECT_EQ(r.log, std::vector<std::string>{"tap Mail"});
}

// A slide moves the content with the finger; a quick one glides on and slows down; a
// row that fits never glides; a glide that reaches an end stops at the first tick that
// cannot move.
TEST(DockRowGestures, SlidesAndGlides) {
  // Fits: a slide moves nothing and nothing glides.
  {
    RowOnBar r;
    r.show(r.usual());
    r.rig.step(R"({"flick": [700, 300]})", 0.2);
    EXPECT_EQ(r.row->offset(), 0);
    EXPECT_FALSE(r.row->gliding());
    EXPECT_TRUE(r.log.empty());
  }
  RowOnBar r({.world = WorldWithApps(80)});
  auto icons = r.usual();
  for (int i = 1; i <= 80; ++i)
    icons.insert(icons.end() - 1, r.app("App " + std::to_string(i), G::open));
  r.show(icons);
  const double end = r.row->arrangement().width - 1085;
  ASSERT_GT(end, 2000);
  // A slow slide from the gap between the pinned and the open apps follows the finger one
  // to one, and stops with it.
  const double gap = r.x("Music") + 24;
  r.rig.step(R"({"stroke": [)" + std::to_string(gap) + ", " + std::to_string(gap - 120) +
                 R"(], "steps": 12, "over": 1.2})",
             0.1);
  EXPECT_DOUBLE_EQ(r.row->offset(), 120);
  EXPECT_FALSE(r.row->gliding());
  EXPECT_TRUE(r.log.empty());
  // A flick glides on, slowing, against the finger's direction.
  r.rig.step(R"({"flick": [800, 600]})", 0.001);
  ASSERT_TRUE(r.row->gliding());
  const double afterFlick = r.row->offset();
  EXPECT_NEAR(afterFlick, 320, 1);
  double last = afterFlick, lastStep = 1e9;
  for (int tick = 0; tick < 20 && r.row->gliding(); ++tick) {
    r.rig.runFor(DockRow::kGlideTick);
    const double step = r.row->offset() - last;
    EXPECT_GT(step, 0);
    EXPECT_LT(step, lastStep);
    last = r.row->offset(), lastStep = step;
  }
  // A new press stops it.
  r.rig.step(R"({"tap": 2, "hold": 0.05})");
  EXPECT_FALSE(r.row->gliding());
  // A flick towards the end: it stops on the first tick after the offset reached it.
  r.rig.step(R"({"flick": [1000, 200]})", 0.001);
  ASSERT_TRUE(r.row->gliding());
  int ticksAtEnd = 0;
  for (int tick = 0; tick < 600 && r.row->gliding(); ++tick) {
    r.rig.runFor(DockRow::kGlideTick);
    if (r.row->offset() == end) ++ticksAtEnd;
  }
  EXPECT_FALSE(r.row->gliding());
  EXPECT_EQ(r.row->offset(), end);
  EXPECT_EQ(ticksAtEnd, 2);  // the tick that reached it, and the one that could not move
  // The wheel stops a glide too.
  r.rig.step(R"({"flick": [200, 1000]})", 0.001);
  ASSERT_TRUE(r.row->gliding());
  r.rig.onMain([&] { r.row->scroll(10); });
  EXPECT_FALSE(r.row->gliding());
}

}  // namespace
