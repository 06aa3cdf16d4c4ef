// Pictures of the screen: what the screen renderer draws of the menu bar and Mirelo's
// status item, the status menu left open with a submenu, alerts held open until a step
// answers them, the sleep notice, the capture panel's outline and the cursor; and the
// script steps that keep menus and alerts open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/Screen.h"
#include "scenario/BuiltIn.h"
#include "support/Rig.h"

using testing_support::Rig;
using testing_support::RigOptions;
using testing_support::WorldWith;

namespace {

constexpr double kScale = 2;  // pixels per point

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The pixel at a screen point (global points, y up) of a picture of `screen`.
Rgb At(const NSBitmapImageRep& p, const CGRect& screen, double x, double y) {
  int px = static_cast<int>(std::floor((x - screen.minX()) * kScale));
  int py = static_cast<int>(std::floor((screen.maxY() - y) * kScale));
  px = std::clamp(px, 0, p.pixelsWide() - 1);
  py = std::clamp(py, 0, p.pixelsHigh() - 1);
  const std::uint8_t* s = p.bitmapData() + py * p.bytesPerRow() + px * p.samplesPerPixel();
  return {s[0], s[1], s[2]};
}

// How many pixels of a rectangle of the screen (points) pass a test.
int Count(const NSBitmapImageRep& p, const CGRect& screen, const CGRect& r,
          const std::function<bool(Rgb)>& test) {
  int n = 0;
  for (double y = r.minY() + 0.25; y < r.maxY(); y += 0.5)
    for (double x = r.minX() + 0.25; x < r.maxX(); x += 0.5)
      n += test(At(p, screen, x, y)) ? 1 : 0;
  return n;
}

bool Dark(Rgb c) {
  return c.r < 90 && c.g < 90 && c.b < 90;
}
bool Black(Rgb c) {
  return c.r < 30 && c.g < 30 && c.b < 30;
}
bool Blue(Rgb c) {  // the accent colour of selections and default buttons
  return c.b > 200 && c.r < 60 && c.g > 60 && c.g < 140;
}
bool Magenta(Rgb c) {
  return c.r > 200 && c.g < 60 && c.b > 150;
}
bool Desktop(Rgb c) {  // the plain desktop, within a level or two
  return std::abs(c.r - 51) <= 2 && std::abs(c.g - 92) <= 2 && std::abs(c.b - 140) <= 2;
}

// The built-in MacBook Pro with the Dock on the bar off, Mirelo started.
RigOptions MacBook() {
  return RigOptions{.world = WorldWith(sim::scenario::BuiltInWorldText(),
                                       R"({"defaults": {"DockEnabled": false}})")};
}

TEST(ScreenPicture, TheMenuBarHasTheFrontApplicationAndMirelosItemAtTheRight) {
  Rig rig(MacBook());
  const sim::ScreenScene scene = rig.world().screenScene();
  const auto picture = sim::DrawScreenScene(scene);
  ASSERT_EQ(picture->pixelsWide(), 2880);
  ASSERT_EQ(picture->pixelsHigh(), 1800);
  EXPECT_EQ(scene.frontApp, "Music");
  ASSERT_EQ(scene.statusItems.size(), 1u);
  ASSERT_TRUE(scene.statusItems[0].image);
  EXPECT_EQ(scene.statusItems[0].image->symbolName(), "cursorarrow.rays");

  const CGRect item = sim::StatusItemFrame(scene, 0);
  // In the menu bar, in its right part, left of the clock.
  EXPECT_EQ(item.maxY(), 900);
  EXPECT_EQ(item.height(), 24);
  EXPECT_GT(item.minX(), 1440 - 200);
  EXPECT_LT(item.maxX(), 1440 - 40);
  // Its symbol is drawn there in dark ink; the menu bar left of it is empty.
  EXPECT_GT(Count(*picture, scene.frame, item, Dark), 20);
  EXPECT_EQ(Count(*picture, scene.frame, CGRect(item.minX() - 200, 878, 190, 20), Dark), 0);
  // The front application's name at the left.
  EXPECT_GT(Count(*picture, scene.frame, CGRect(0, 878, 120, 20), Dark), 20);
  // Below the menu bar, the desktop (nothing else is open).
  EXPECT_TRUE(Desktop(At(*picture, scene.frame, 700, 700)));
  // The system Dock along the bottom: Mail's badge in red.
  EXPECT_GT(Count(*picture, scene.frame, CGRect(0, 0, 1440, 70),
                  [](Rgb c) { return c.r > 220 && c.g < 80 && c.b < 80; }),
            20);
}

TEST(ScreenPicture, TheStatusMenuStaysOpenWithTheRolesSubmenuBesideIt) {
  Rig rig(MacBook());
  rig.step(R"({"openMenu": ["Touch Bar 上的程序"]})");
  EXPECT_TRUE(rig.transcriptHas("menu opened: “启用” ✓"));
  EXPECT_TRUE(rig.transcriptHas("menu “Touch Bar 上的程序” opened: "));
  EXPECT_TRUE(rig.transcriptHas("menu: left open, with “Touch Bar 上的程序” open"));
  rig.runFor(0.5);  // the machine runs on while it is open

  const sim::ScreenScene scene = rig.world().screenScene();
  ASSERT_EQ(scene.menus.size(), 2u);
  const auto placed = sim::PlaceMenus(scene);
  ASSERT_EQ(placed.size(), 2u);
  const auto picture = sim::DrawScreenScene(scene);
  const auto& items = scene.menus[0].items;
  auto row = [&](const std::string& title) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].title == title && !items[i].separator) return placed[0].rows[i];
    ADD_FAILURE() << "no item " << title;
    return CGRect();
  };
  // Under Mirelo's item, below the menu bar, pushed left as far as it must to stay on
  // the screen.
  const CGRect item = sim::StatusItemFrame(scene, 0);
  const CGRect root = placed[0].frame;
  EXPECT_EQ(root.minX(), std::min(item.minX(), 1440 - root.width()));
  EXPECT_LE(root.minX(), item.minX());
  EXPECT_LE(root.maxY(), 900 - 24);
  EXPECT_GE(root.maxY(), 900 - 26);
  // The check mark on "启用" and none on "打字时显示输入法候选" (off in this world).
  const CGRect on = row("启用"), off = row("打字时显示输入法候选");
  auto checkColumn = [](const CGRect& r) { return CGRect(r.minX() + 4, r.minY(), 18, r.height()); };
  EXPECT_GT(Count(*picture, scene.frame, checkColumn(on), Dark), 10);
  EXPECT_EQ(Count(*picture, scene.frame, checkColumn(off), Dark), 0);
  // The title is drawn in its row.
  EXPECT_GT(Count(*picture, scene.frame, on.insetBy(24, 0), Dark), 20);
  // The roles item is highlighted, and its submenu beside it (on the left: there is no
  // room on the right), its first row level with it.
  const CGRect roles = row("Touch Bar 上的程序");
  EXPECT_GT(Count(*picture, scene.frame, roles.insetBy(8, 2), Blue), 200);
  EXPECT_EQ(Count(*picture, scene.frame, row("退出 Mirelo").insetBy(8, 2), Blue), 0);
  const CGRect sub = placed[1].frame;
  EXPECT_NEAR(sub.maxX(), root.minX(), 4);
  ASSERT_FALSE(placed[1].rows.empty());
  EXPECT_EQ(placed[1].rows[0].maxY(), roles.maxY());
  // Its background is the menu's, not the desktop.
  EXPECT_FALSE(Desktop(At(*picture, scene.frame, sub.midX(), sub.maxY() - 3)));
  EXPECT_TRUE(Desktop(At(*picture, scene.frame, sub.minX() - 30, sub.midY())));
}

TEST(ScreenPicture, MenuStepsOpenDismissAndChoose) {
  Rig rig(MacBook());
  rig.step(R"({"openMenu": []})");
  EXPECT_TRUE(rig.transcriptHas("menu: left open"));
  EXPECT_EQ(rig.world().screenScene().menus.size(), 1u);
  rig.step(R"({"dismissMenu": true})");
  EXPECT_TRUE(rig.transcriptHas("the menu was dismissed without a choice"));
  EXPECT_TRUE(rig.world().screenScene().menus.empty());
  rig.step(R"({"dismissMenu": true})");
  EXPECT_TRUE(rig.transcriptHas("menu: no menu is open to dismiss"));
  // A path that does not lead to a submenu leaves nothing open.
  rig.step(R"({"openMenu": ["启用"]})");
  EXPECT_TRUE(rig.transcriptHas("menu: “启用” has no submenu; the menu closed"));
  EXPECT_TRUE(rig.world().screenScene().menus.empty());
  rig.step(R"({"openMenu": ["Nothing here"]})");
  EXPECT_TRUE(rig.transcriptHas("menu: no item “Nothing here”; the menu closed"));
  // A choice closes the open menu and is made in the menu opened afresh.
  rig.step(R"({"openMenu": ["Touch Bar 上的 Dock"]})");
  rig.step(R"({"menu": ["启用"]})");
  EXPECT_TRUE(rig.transcriptHas("menu: chose “启用”"));
  EXPECT_TRUE(rig.world().screenScene().menus.empty());
  EXPECT_FALSE(rig.delegate()->enabled);
}

// The built-in machine with its bar in F1 to F12 and the Dock on: 4 s after the start
// Mirelo asks whether to change the mode, with two buttons.
RigOptions AskingMacBook() {
  return RigOptions{
      .world = WorldWith(sim::scenario::BuiltInWorldText(),
                         R"({"bar": {"mode": "functionKeys"}, "defaults": {"DockEnabled": true}})"),
      .settle = 0.2};
}

TEST(ScreenPicture, AHeldAlertShowsItsButtonsWithTheDefaultOneMarkedUntilAnswered) {
  Rig rig(AskingMacBook());
  std::shared_ptr<NSBitmapImageRep> picture;
  sim::ScreenScene scene;
  bool frontWhileHeld = false;
  // Step times count from the rig's start, 0.2 s in.
  rig.schedule(R"([{"at": 0.1, "holdAlerts": true}, {"at": 5.6, "answerAlert": "Nope"},
                   {"at": 5.8, "answerAlert": "先不改"}])");
  rig.at(5, [&] {
    scene = rig.world().screenScene();
    picture = sim::DrawScreenScene(scene);
    frontWhileHeld = rig.world().frontmost == rig.world().programApp;
  });
  rig.runUntil(7);

  ASSERT_TRUE(picture);
  ASSERT_EQ(scene.alerts.size(), 1u);
  const auto& alert = scene.alerts[0];
  EXPECT_EQ(alert.message, "Touch Bar 现在只显示 F1–F12");
  ASSERT_EQ(alert.buttons, (std::vector<std::string>{"改成展开的控制条", "先不改"}));
  EXPECT_TRUE(frontWhileHeld);
  EXPECT_EQ(scene.frontApp, "Mirelo");
  const CGRect box = sim::AlertFrame(scene, 0);
  EXPECT_NEAR(box.midX(), 720, 0.5);
  // The default button at the right end, filled with the accent colour; the other
  // white with dark text. The box is drawn over the desktop.
  const double buttonsY = box.minY() + 20 + 12;
  const CGRect right(box.maxX() - 80, buttonsY - 8, 50, 16);
  EXPECT_GT(Count(*picture, scene.frame, right, Blue), 300);
  EXPECT_EQ(Count(*picture, scene.frame, CGRect(box.minX() + 10, buttonsY - 8, 150, 16), Blue), 0);
  EXPECT_FALSE(Desktop(At(*picture, scene.frame, box.midX(), box.maxY() - 4)));
  EXPECT_TRUE(Desktop(At(*picture, scene.frame, box.midX(), box.maxY() + 20)));
  EXPECT_GT(Count(*picture, scene.frame, box.insetBy(90, 20), Dark), 100);  // its text

  // Held from 4 s until the answer; a title it has not is refused, the alert staying.
  const auto& t = rig.transcript();
  EXPECT_TRUE(t.contains("alert “Touch Bar 现在只显示 F1–F12” / “这样 Dock 和光标都出不来。"));
  EXPECT_TRUE(t.contains("] held open"));
  EXPECT_TRUE(t.contains("alert “Touch Bar 现在只显示 F1–F12” has no button “Nope”"));
  const auto answered = t.matching("alert “Touch Bar 现在只显示 F1–F12” answered “先不改”");
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].substr(0, 9), "    6.000");
  // The program went on only after the answer: the mode is as it was.
  EXPECT_FALSE(t.contains("PresentationModeGlobal"));
  EXPECT_TRUE(rig.world().screenScene().alerts.empty());
}

TEST(ScreenPicture, QueuedAnswersStillAnswerAtOnceAndARunMayEndWithAnAlertOpen) {
  {
    Rig rig(AskingMacBook());
    rig.schedule(R"([{"at": 0.1, "holdAlerts": true}, {"at": 0.1, "alertAnswer": "先不改"}])");
    rig.runUntil(5);
    EXPECT_TRUE(rig.transcriptHas("answered “先不改”"));
    EXPECT_FALSE(rig.transcriptHas("] held open"));
  }
  {
    Rig rig(AskingMacBook());
    rig.schedule(R"([{"at": 0.1, "holdAlerts": true}])");
    rig.runUntil(6);
    EXPECT_TRUE(
        rig.transcriptHas("the run ended while Mirelo waited in the alert “Touch Bar "
                          "现在只显示 F1–F12”"));
    EXPECT_EQ(rig.world().screenScene().alerts.size(), 1u);
    EXPECT_TRUE(rig.machine().kernel().stopped());
  }
}

TEST(ScreenPicture, TheSleepNoticeIsCentredWithItsBottom102PointsAboveTheScreensBottom) {
  Rig rig;
  rig.enterAt(300);  // the pointer on the bar notices the sleep
  rig.step(R"({"bar": "sleep"})", 2);
  const sim::ScreenScene scene = rig.world().screenScene();
  // The capture panel along the bottom, and the notice above it.
  ASSERT_EQ(scene.programWindows.size(), 2u);
  const CGRect notice = scene.programWindows[1]->frame();
  EXPECT_NEAR(notice.midX(), 720, 1e-9);
  EXPECT_NEAR(notice.minY(), 102, 1e-9);
  const auto picture = sim::DrawScreenScene(scene);
  // Read from the pixels: the box's dark rows start 102 points up, and its dark columns
  // lie as far from the left edge as from the right.
  const double y = notice.midY();
  EXPECT_TRUE(Dark(At(*picture, scene.frame, 720, notice.minY() + 0.25)));
  EXPECT_TRUE(Desktop(At(*picture, scene.frame, 720, notice.minY() - 0.25)));
  double leftEdge = -1, rightEdge = -1;
  for (double x = 0; x < 1440; x += 0.5)
    if (Dark(At(*picture, scene.frame, x, y))) {
      if (leftEdge < 0) leftEdge = x;
      rightEdge = x + 0.5;
    }
  ASSERT_GE(leftEdge, 0);
  EXPECT_NEAR(leftEdge, 1440 - rightEdge, 1);
  EXPECT_NEAR(rightEdge - leftEdge, notice.width(), 1);
  // Its text in white.
  EXPECT_GT(Count(*picture, scene.frame, notice.insetBy(14, 8),
                  [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }),
            100);
}

TEST(ScreenPicture, TheCursorIsDrawnWhileShownAndTheClearPanelOutlinedOnlyWhenAsked) {
  Rig rig;
  rig.placePointer({600, 500});
  sim::ScreenScene scene = rig.world().screenScene();
  auto picture = sim::DrawScreenScene(scene);
  ASSERT_TRUE(scene.cursor);
  const CGRect around(600 - 2, 500 - 18, 20, 20);
  EXPECT_GT(Count(*picture, scene.frame, around, Black), 20);

  rig.enterAt(300);  // on the bar: the cursor hides and the capture panel shows
  ASSERT_TRUE(rig.panelShown());
  scene = rig.world().screenScene();
  EXPECT_FALSE(scene.cursor);
  const CGPoint p = rig.world().input.location;
  picture = sim::DrawScreenScene(scene);
  EXPECT_EQ(Count(*picture, scene.frame, CGRect(p.x - 2, p.y - 18, 20, 20 + 2), Black), 0);
  // The capture panel along the bottom is clear: no outline ...
  ASSERT_EQ(scene.programWindows.size(), 1u);
  const CGRect panel = scene.programWindows[0]->frame();
  EXPECT_EQ(Count(*picture, scene.frame, panel, Magenta), 0);
  // ... unless panels are shown.
  rig.world().outlinesPanels = true;
  picture = rig.world().screenPicture();
  EXPECT_GT(Count(*picture, scene.frame, CGRect(panel.minX(), panel.maxY() - 1, 400, 1), Magenta),
            200);
}

TEST(ScreenPicture, OtherApplicationsWindowsStackInWorldOrderWithoutHiddenOnes) {
  Rig rig(RigOptions{.world = R"({"apps": [
      {"name": "Notes", "frontmost": true, "windows": [{"title": "Shopping", "frame": [100, 100, 400, 300]}]},
      {"name": "Mail", "windows": [{"title": "Inbox", "frame": [300, 200, 400, 300]},
                                   {"title": "Draft", "frame": [800, 100, 300, 200]}]},
      {"name": "Secret", "hidden": true, "windows": [{"title": "Hidden", "frame": [900, 500, 300, 200]}]}
    ]})"});
  const sim::ScreenScene scene = rig.world().screenScene();
  std::vector<std::string> titles;
  for (const auto& w : scene.appWindows)
    titles.push_back(w.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Draft", "Inbox", "Shopping"}));
  // Accessibility's frames (y down) as screen frames (y up).
  EXPECT_EQ(scene.appWindows.back().frame, CGRect(100, 900 - 100 - 300, 400, 300));
  const auto picture = sim::DrawScreenScene(scene);
  // Notes in front where the two overlap: its white body over Mail's title bar.
  auto white = [](Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; };
  EXPECT_TRUE(white(At(*picture, scene.frame, 450, 900 - 215)));
  // Mail's title bar where Notes does not cover it, and nothing where the hidden one is.
  EXPECT_FALSE(white(At(*picture, scene.frame, 650, 900 - 215)));
  EXPECT_FALSE(Desktop(At(*picture, scene.frame, 650, 900 - 215)));
  EXPECT_TRUE(Desktop(At(*picture, scene.frame, 1050, 900 - 600)));
}

TEST(ScreenPicture, BothPutsTheBarBeneathTheScreenCentred) {
  Rig rig;
  const auto both = rig.world().pictureOf(sim::PictureOf::Both);
  const auto bar = rig.world().pictureOf(sim::PictureOf::Bar);
  ASSERT_TRUE(both && bar);
  EXPECT_EQ(both->pixelsWide(), 2880);
  EXPECT_EQ(both->pixelsHigh(), 1800 + 48 + 60 + 32);
  // The bar's pixels, row for row, in the middle below the screen.
  const int left = (2880 - bar->pixelsWide()) / 2;
  for (int y : {0, 30, 59})
    EXPECT_EQ(0, std::memcmp(both->bitmapData() + (1800 + 48 + y) * both->bytesPerRow() + 4 * left,
                             bar->bitmapData() + y * bar->bytesPerRow(),
                             static_cast<std::size_t>(bar->bytesPerRow())));
}

}  // namespace
