// The shipped Dock scenario, run as `mirelo-sim --world scenarios/dock.json --script
// scenarios/dock-script.json -- --dock` runs it: Mirelo's Dock on the bar under a finger.
// The transcript has the applications switched, hidden and quit, and each picture of the
// film strip shows what the gesture before it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dock/host/DockHost.h"
#include "support/Rig.h"
#include "support/TempDir.h"

using testing_support::ReadText;
using testing_support::Rig;

namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};
Rgb At(const NSBitmapImageRep& p, double x, double yFromBottom) {
  const CGColor c = p.colorAt(static_cast<int>(x * 2), 59 - static_cast<int>(yFromBottom * 2));
  return {static_cast<int>(c.red * 255 + 0.5), static_cast<int>(c.green * 255 + 0.5),
          static_cast<int>(c.blue * 255 + 0.5)};
}
bool Red(Rgb c) {
  return c.r > 200 && c.g < 100 && c.b < 100;
}
bool Dark(Rgb c) {
  return c.r < 30 && c.g < 30 && c.b < 30;
}
bool White(Rgb c) {
  return c.r > 220 && c.g > 220 && c.b > 220;
}

TEST(ShippedDockScenario, EachGestureIsSeenOnTheMachineAndInTheFilm) {
  const fs::path dir = fs::path(MIRELO_SOURCE_DIR) / "scenarios";
  Rig rig({.world = ReadText(dir / "dock.json"), .arguments = {"--dock"}, .settle = 0});
  // The hint while Draft, asked to quit, waits on its question.
  std::string hint;
  rig.at(13.5, [&] {
    const DockRow& row = rig.delegate()->dock->dock->row();
    if (!row.hint()->isHidden()) hint = row.hintText()->string();
  });
  rig.runScriptFile(ReadText(dir / "dock-script.json"), 42);
  const auto& t = rig.world().transcript;

  // The tap switched, the double tap hid, the hold quit; Draft asked and stays.
  EXPECT_TRUE(t.contains("Dock: “Calendar” pressed through accessibility"));
  EXPECT_TRUE(t.contains("Calendar is frontmost"));
  EXPECT_TRUE(t.contains("hid Messages"));
  EXPECT_TRUE(t.contains("quit Sketch"));
  EXPECT_TRUE(t.contains("Draft asks whether to save its changes"));
  EXPECT_TRUE(rig.world().appByName("Draft"));
  EXPECT_EQ(hint, "「Draft」没有退出，可能在等你回答");
  // Fn and the break stepped the Dock aside and it came back: at 18.5 and 19.5, then for
  // 20 s from the tap on the cup.
  EXPECT_EQ(t.matching("Mirelo dismissed bar “local.mirelo.dock”").size(), 2u);
  EXPECT_EQ(t.matching("Mirelo presented bar “local.mirelo.dock”").size(), 3u);
  EXPECT_TRUE(t.contains("40.580  Mirelo presented bar “local.mirelo.dock”"));
  // No touch was posted: the fingers were real.
  EXPECT_TRUE(rig.posted().empty());

  const auto& film = rig.world().film;
  ASSERT_EQ(film.size(), 16u);
  auto frame = [&](const std::string& start) -> const NSBitmapImageRep& {
    for (const auto& f : film)
      if (f.label.rfind(start, 0) == 0) return *f.picture;
    ADD_FAILURE() << "no picture " << start;
    return *film.front().picture;
  };
  // Slots of 37 points from x = 4: Finder, Mail (41), Notes, Music (115), ..., Calendar (189),
  // Messages (263), ... Stocks (522); the open ones from 571 (Sketch, then Draft).
  const auto& first = frame("the Dock:");
  EXPECT_TRUE(Red(At(first, 41 + 29, 26)));  // Mail's badge, top right
  EXPECT_TRUE(White(At(first, 59.5, 2)));    // Mail's dot: in front
  EXPECT_TRUE(Dark(At(first, 133.5, 2)));    // Music has none: not running
  EXPECT_FALSE(Dark(At(first, 565, 15)));    // the divider between pinned and open
  EXPECT_TRUE(Dark(At(first, 565, 3)));      // ... 18 points high, from 6
  EXPECT_FALSE(Dark(At(first, 1063, 15)));   // the coffee cup's button
  const auto& tapped = frame("tap:");
  EXPECT_TRUE(White(At(tapped, 207.5, 2)));  // Calendar's dot: in front
  EXPECT_FALSE(White(At(tapped, 59.5, 2)));  // Mail's: no longer
  const auto& holding = frame("holding Sketch");
  EXPECT_TRUE(Red(At(holding, 571 + 8 + 2, 0.5)));    // the progress bar, under the picture
  EXPECT_TRUE(Dark(At(holding, 571 + 8 + 20, 0.5)));  // ... not yet at its end
  const auto& gone = frame("Sketch quit");
  // Draft moved into Sketch's slot.
  EXPECT_FALSE(Dark(At(gone, 589.5, 15)));
  const auto& waiting = frame("Draft is asked");
  EXPECT_TRUE(Dark(At(waiting, 589.5, 15)));  // shrunk away while it is asked to quit
  const auto& end = frame("the row at its end");
  EXPECT_FALSE(Dark(At(end, 1039 - 4 - 18.5, 15)));  // the trash, last, at the row's end
  const auto& fn = frame("Fn held");
  EXPECT_FALSE(Dark(At(fn, 45, 15)));  // F1
  const auto& pause = frame("a break");
  EXPECT_TRUE(Dark(At(pause, 500, 15)));  // the system's bar: the Dock is gone
}

// The pointer on the Dock, run as `mirelo-sim --world scenarios/dock.json --script
// scenarios/dock-pointer-script.json -- --dock`: a click switches to Calendar, the wheel
// scrolls the row, a right click opens the system Dock's menu, and the pointer is drawn
// over the Dock in each picture while it is on the bar.
TEST(ShippedDockScenario, ThePointerClicksScrollsAndOpensTheMenuOnTheDock) {
  const fs::path dir = fs::path(MIRELO_SOURCE_DIR) / "scenarios";
  Rig rig({.world = ReadText(dir / "dock.json"), .arguments = {"--dock"}, .settle = 0});
  double offsetBeforeWheel = -1;
  rig.at(3.4, [&] { offsetBeforeWheel = rig.delegate()->dock->dock->row().offset(); });
  rig.runScriptFile(ReadText(dir / "dock-pointer-script.json"), 6);
  const auto& t = rig.world().transcript;
  EXPECT_TRUE(t.contains("Dock: “Calendar” pressed through accessibility"));
  EXPECT_TRUE(t.contains("Calendar is frontmost"));
  EXPECT_TRUE(t.contains("Dock: the menu of “Terminal” was asked for"));
  EXPECT_TRUE(rig.logHas("dock: menu at x=207"));
  EXPECT_FALSE(rig.delegate()->inBar);
  // Nothing went to the bar as a touch.
  EXPECT_TRUE(rig.posted().empty());
  EXPECT_EQ(offsetBeforeWheel, 0);
  EXPECT_GT(rig.delegate()->dock->dock->row().offset(), 100);

  const auto& film = rig.world().film;
  ASSERT_EQ(film.size(), 5u);
  // The pointer's frame (white) around Calendar's tile, at 189 ... 226, while over it.
  EXPECT_TRUE(White(At(*film[1].picture, 191, 15)) || White(At(*film[1].picture, 190, 15)));
  EXPECT_TRUE(White(At(*film[2].picture, 207.5, 2)));  // Calendar's dot: in front
  // Off the bar, no pointer: Calendar's slot scrolled away shows another tile, unframed.
  EXPECT_FALSE(White(At(*film[4].picture, 191, 15)) && White(At(*film[4].picture, 190, 15)));
}

}  // namespace
