// What gestures on Dock tiles do on the simulated machine: open through the system Dock's
// item or by location, hide with one retry, quit with its check three seconds later, and
// the fit button that fills the visible frame and puts windows back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dock/model/DockActions.h"
#include "support/DockWorld.h"

using dock_testing::DockWorld;
using Strings = std::vector<std::string>;

namespace {

// Checks what opening, hiding, quitting and fitting windows through DockActions does to a
// simulated machine. Each test describes that machine in JSON, makes its calls inside onMain and
// lets simulated time pass before looking at the outcome. Outcomes are read from the transcript,
// from process and window state, or from what a callback was told. Tests that compare transcript
// lines first note the transcript's length once the world stands, so that lines from building it
// stay out. The fit tests also depend on the list behind DockActions::savedFrames(), which
// outlives a single press and decides whether the next one restores or centres.
DockIcon AppIcon(std::optional<std::string> url, std::string name,
                 std::vector<ProcessID> running = {}) {
  DockIcon icon;
  icon.url = std::move(url);
  icon.name = std::move(name);
  icon.running = std::move(running);
  return icon;
}

// No location is set, so the kind has to identify this icon. The name differs from the “Trash” in
// the expected transcript lines, which shows that the item is not found by its title.
DockIcon TrashIcon() {
  DockIcon icon;
  icon.kind = DockIcon::Kind::trash;
  icon.group = DockLayout::Group::trash;
  icon.name = "废纸篓";
  return icon;
}

// A transcript line without its time.
std::string Text(const std::string& line) {
  // Skips leading digits, dots and spaces together, so a text that itself began with a digit would
  // lose it. A line made of nothing else would make substr throw, because the search then yields
  // npos.
  return line.substr(line.find_first_not_of(" 0123456789."));
}

// The transcript's lines from `from` on, without their times or process ids.
Strings LinesSince(sim::World& w, std::size_t from) {
  Strings out;
  const auto& lines = w.transcript.lines();
  for (std::size_t i = from; i < lines.size(); ++i) {
    std::string text = Text(lines[i]);
    // Cuts from the space before the bracket through the closing bracket, first occurrence only.
    // In "launched Music (pid 501)" the match is at 14 and the bracket closes at 23, so 23 + 1 -
    // 14 = 10 characters go and "launched Music" stays.
    if (auto pid = text.find(" (pid "); pid != std::string::npos)
      text.erase(pid, text.find(')', pid) + 1 - pid);
    out.push_back(text);
  }
  return out;
}

// ---- Open

TEST(DockActionsOpen, ATapOpensThroughTheDocksItemElseByLocation) {
  struct Case {
    const char* what;
    const char* world;
    bool trash;
    Strings expected;  // the transcript's lines after the tap
  };
  // The order of lines is part of the expectation. By location, an application's launch is logged
  // before its "opened" line, while for the trash folder the "opened" line comes first.
  const std::vector<Case> cases = {
      {"a closed pinned application, through its item",
       R"({"installedApps": [{"name": "Music", "bundlePath": "/Applications/Music.app"}],
           "dock": {"pinned": ["Music"]}})",
       false,
       {"Dock: “Music” pressed through accessibility", "launched Music", "Music is frontmost"}},
      {"a closed pinned application without a Dock item, by location",
       R"({"installedApps": [{"name": "Music", "bundlePath": "/Applications/Music.app"}]})",
       false,
       {"launched Music", "Music is frontmost", "opened /Applications/Music.app"}},
      {"the same without permission",
       R"({"trusted": false, "installedApps": [{"name": "Music", "bundlePath": "/Applications/Music.app"}],
           "dock": {"pinned": ["Music"]}})",
       false,
       {"launched Music", "Music is frontmost", "opened /Applications/Music.app"}},
      {"the trash, through its item",
       R"({"apps": [{"name": "Finder", "bundleID": "com.apple.finder", "bundlePath": "/System/Library/CoreServices/Finder.app"},
                   {"name": "Mail", "frontmost": true}], "dock": {}})",
       true,
       {"Dock: “Trash” pressed through accessibility", "Finder opened the trash",
        "Finder is frontmost"}},
      {"the trash without permission, as a folder",
       R"({"trusted": false, "apps": [{"name": "Finder", "bundleID": "com.apple.finder", "bundlePath": "/System/Library/CoreServices/Finder.app"},
                   {"name": "Mail", "frontmost": true}], "dock": {}})",
       true,
       {"opened file://HOME/.Trash/", "Finder opened the trash", "Finder is frontmost"}},
  };
  for (const auto& c : cases) {
    DockWorld d(c.world);
    const std::size_t before = d.w().transcript.lines().size();
    d.onMain([&] {
      DockActions::open(c.trash ? TrashIcon() : AppIcon("/Applications/Music.app", "Music"));
    });
    // A copy, because the case is const and the home directory is known only once this case's
    // world exists. HOME is a four-character placeholder, hence the 4 in the replacement.
    Strings expected = c.expected;
    for (auto& line : expected)
      if (auto at = line.find("HOME"); at != std::string::npos)
        line.replace(at, 4, d.w().home.string());
    EXPECT_EQ(LinesSince(d.w(), before), expected) << c.what;
  }
}

TEST(DockActionsOpen, AnApplicationIconWithoutALocationOpensNothing) {
  DockWorld d(R"({"installedApps": [{"name": "Music"}], "dock": {"pinned": ["Music"]}})");
  const std::size_t before = d.w().transcript.lines().size();
  // The item is pinned and the icon carries both a name and a bundle ID, yet neither serves as a
  // substitute for the missing location.
  DockIcon icon = AppIcon(std::nullopt, "Music");
  icon.bundleID = "com.example.music";
  d.onMain([&] { DockActions::open(icon); });
  EXPECT_EQ(LinesSince(d.w(), before), Strings{});
}

// ---- Hide and quit

TEST(DockActionsHide, HiddenAtOnceOrAtTheOneRetry) {
  struct Case {
    int ignoresHides;
    std::optional<double> hiddenAfter;  // seconds; none: still shown
  };
  // With no ignored request the process hides at 0 s. With one ignored, the retry at 0.4 s hides
  // it. With two ignored, the retry fails as well and no third request follows.
  for (const Case c : {Case{0, 0.0}, Case{1, 0.4}, Case{2, std::nullopt}}) {
    DockWorld d(R"({"apps": [{"name": "Notes", "ignoresHides": )" + std::to_string(c.ignoresHides) +
                R"(}, {"name": "Notes 2", "bundleID": "com.example.notes",
                "bundlePath": "Applications/Notes.app"}]})");
    const DockIcon icon =
        AppIcon(d.bundlePath("Notes"), "Notes", {d.app("Notes")->pid, d.app("Notes 2")->pid});
    const double start = d.now();
    // The 2 seconds run well past the retry at 0.4 s, so a further attempt would show up too.
    d.onMain([&] { DockActions::hide(icon); }, 2);
    // The second process hides at once; the first as it lets requests pass.
    EXPECT_TRUE(d.app("Notes 2")->hidden);
    // Checked apart from the times below, since that loop would pass without a single matching
    // line.
    EXPECT_EQ(d.app("Notes")->hidden, c.hiddenAfter.has_value()) << c.ignoresHides;
    // The search is by substring and also finds "hid Notes 2", so the stripped text is compared
    // whole. The time is read from the untouched line, where stod stops after the leading number.
    for (const auto& line : d.w().transcript.matching("hid Notes"))
      if (Text(line) == "hid Notes") {
        ASSERT_TRUE(c.hiddenAfter) << line;
        EXPECT_NEAR(std::stod(line) - start, *c.hiddenAfter, 0.002) << line;
      }
    EXPECT_EQ(d.w().transcript.matching("let a hide request pass").size(),
              static_cast<std::size_t>(std::min(c.ignoresHides, 2)));
  }
}

TEST(DockActionsQuit, DoneTellsWhetherEveryProcessQuitThreeSecondsLater) {
  struct Case {
    const char* what;
    const char* app;  // Notes, as a world's application
    bool force;
    bool done;
  };
  // The limit is three seconds: quitting after 1.5 s counts as done, after 4 s does not. Force
  // gets past both the slow quit and the save question. The second process quits in each case, so
  // Notes alone decides the result.
  const std::vector<Case> cases = {
      {"quits at once", R"({"name": "Notes"})", false, true},
      {"quits after 1.5 s", R"({"name": "Notes", "quitsAfter": 1.5})", false, true},
      {"quits after 4 s", R"({"name": "Notes", "quitsAfter": 4})", false, false},
      {"asks to save", R"({"name": "Notes", "asksToSave": true})", false, false},
      {"asks to save, forced", R"({"name": "Notes", "asksToSave": true})", true, true},
      {"quits after 4 s, forced", R"({"name": "Notes", "quitsAfter": 4})", true, true},
  };
  for (const auto& c : cases) {
    DockWorld d(std::string(R"({"apps": [)") + c.app + R"(, {"name": "Notes 2", "bundleID":
                "com.example.notes", "bundlePath": "Applications/Notes.app"}]})");
    const DockIcon icon =
        AppIcon(d.bundlePath("Notes"), "Notes", {d.app("Notes")->pid, d.app("Notes 2")->pid});
    // Collects every call with its time, so a second call would be noticed as well as a wrong
    // answer.
    std::vector<std::pair<double, bool>> told;
    d.onMain([&] {
      DockActions::quit(icon, c.force, [&](bool all) { told.emplace_back(d.now(), all); });
    });
    // Read after onMain returns, about a millisecond after the request. The check therefore comes
    // about 2.999 s after this moment, not 3.
    const double start = d.now();
    d.runFor(2.9);
    EXPECT_TRUE(told.empty()) << c.what;
    // Runs to 7.9 s, past the late quit at 4 s, which must not bring a second call.
    d.runFor(5);
    ASSERT_EQ(told.size(), 1u) << c.what;
    EXPECT_NEAR(told[0].first - start, 3.0 - 0.001, 0.002) << c.what;
    EXPECT_EQ(told[0].second, c.done) << c.what;
  }
}

TEST(DockActionsQuit, NothingHappensForAnIconWhoseProcessesAreGone) {
  DockWorld d(R"({"apps": [{"name": "Notes"}]})", R"({"steps": [{"at": 0.5, "quit": "Notes"}]})");
  // Taken while Notes still runs; the step at 0.5 s ends it, and the icon then keeps a stale
  // process id.
  const ProcessID pid = d.app("Notes")->pid;
  d.runFor(1);
  bool told = false;
  const std::size_t before = d.w().transcript.lines().size();
  // Even a forced quit does not call back when no process is left, so a caller must not wait for
  // an answer in that case.
  d.onMain([&] {
    DockActions::quit(AppIcon(d.bundlePath("Notes"), "Notes", {pid}), true,
                      [&](bool) { told = true; });
    DockActions::hide(AppIcon(d.bundlePath("Notes"), "Notes", {pid}));
  });
  // Longer than the three-second check and the hide retry, so a delayed effect would be caught
  // too.
  d.runFor(5);
  EXPECT_FALSE(told);
  EXPECT_EQ(LinesSince(d.w(), before), Strings{});
}

TEST(DockActionsRunning, TheIconsProcessesInOrderWithoutThoseGone) {
  DockWorld d(R"({"apps": [{"name": "A"}, {"name": "B"}]})",
              R"({"steps": [{"at": 1, "quit": "B"}]})");
  const ProcessID a = d.app("A")->pid, b = d.app("B")->pid;
  // Lists B before A, with an id between them that belongs to no process. The result must follow
  // the icon's order, not the world's, and skip the unknown id.
  const DockIcon icon = AppIcon("/x.app", "x", {b, 12345, a});
  std::vector<ProcessID> found;
  auto pids = [&] {
    found.clear();
    d.onMain([&] {
      for (const auto& app : DockActions::running(icon))
        found.push_back(app->processIdentifier());
    });
    return found;
  };
  EXPECT_EQ(pids(), (std::vector<ProcessID>{b, a}));
  d.runFor(1);
  EXPECT_EQ(pids(), (std::vector<ProcessID>{a}));
}

// ---- The fit button

// A 1440 x 900 screen whose visible frame, in window coordinates (y down), is
// (0, 24, 1440, 876), and a 1920 x 1080 screen to its right, all of it visible:
// (1440, -180, 1920, 1080).
std::string FitWorld(const std::string& apps) {
  // Frames in the JSON have y up from the first screen's bottom. The second screen's top is at
  // 1080, so with y down it starts at 900 - 1080 = -180. The argument is spliced into the array,
  // so several applications need commas between them.
  return R"({
    "screens": [{"frame": [0, 0, 1440, 900]},
                {"frame": [1440, 0, 1920, 1080], "display": 2, "builtin": false,
                 "visibleFrame": [1440, 0, 1920, 1080]}],
    "apps": [)" +
         apps + "]}";
}

CGRect Frame(DockWorld& d, const std::string& app, std::size_t window = 0) {
  return d.app(app)->windows[window]->frame;
}

// Takes no window: the press acts on whichever application is in front, so tests with several
// applications must activate the right one first.
void Fit(DockWorld& d) {
  d.onMain([] { DockActions::toggleFill(); });
}

const CGRect kShopping{100, 80, 600, 400};
const CGRect kVisible{0, 24, 1440, 876};
// 70 % by 80 % of the visible frame, centred, in whole points.
const CGRect kCentred{216, 111, 1008, 702};

TEST(DockActionsFit, FillsTheVisibleFrameThenPutsTheWindowBack) {
  DockWorld d(FitWorld(
      R"({"name": "Notes", "windows": [{"title": "Shopping", "frame": [100, 80, 600, 400]}]})"));
  std::size_t before = d.w().transcript.lines().size();
  Fit(d);
  EXPECT_EQ(Frame(d, "Notes"), kVisible);
  // Position, size, position again.
  EXPECT_EQ(LinesSince(d.w(), before),
            (Strings{"Notes: window “Shopping” AXPosition set to {0, 24} through accessibility",
                     "Notes: window “Shopping” AXSize set to {1440, 876} through accessibility",
                     "Notes: window “Shopping” AXPosition set to {0, 24} through accessibility"}));
  // Stops the test here if the list is empty, before its first entry is read.
  ASSERT_EQ(DockActions::savedFrames().size(), 1u);
  EXPECT_EQ(DockActions::savedFrames()[0].frame, kShopping);
  Fit(d);
  EXPECT_EQ(Frame(d, "Notes"), kShopping);
  // The entry stays: a third press fills again, a fourth restores again.
  EXPECT_EQ(DockActions::savedFrames().size(), 1u);
  Fit(d);
  Fit(d);
  EXPECT_EQ(Frame(d, "Notes"), kShopping);
}

TEST(DockActionsFit, AWindowThatFillsWithoutASavedFrameShrinksToTheCentre) {
  // Within 12 points of the visible frame's position and 24 of its size it fills.
  struct Case {
    CGRect window;
    CGRect after;
  };
  // Both limits are exclusive. An offset of 11.9 still counts as filling, so the window shrinks,
  // while exactly 12 does not, so it is filled. Likewise a width of 1416.1 is 23.9 short and
  // counts, and 1416 is 24 short and does not. Larger sizes are measured the same way.
  const std::vector<Case> cases = {
      {kVisible, kCentred},
      {{11.9, 24, 1440, 876}, kCentred},
      {{12, 24, 1440, 876}, kVisible},
      {{0, 12.1, 1440, 876}, kCentred},
      {{0, 12, 1440, 876}, kVisible},
      {{0, 24, 1416.1, 876}, kCentred},
      {{0, 24, 1416, 876}, kVisible},
      {{0, 24, 1440, 899.9}, kCentred},
      {{0, 24, 1440, 900}, kVisible},
  };
  DockWorld d(FitWorld(
      R"({"name": "Notes", "windows": [{"title": "Shopping", "frame": [100, 80, 600, 400]}]})"));
  for (const auto& c : cases) {
    d.onMain([&] {
      // One world serves all the cases, and a press that fills leaves a saved frame behind. Kept,
      // it could make the next press restore that frame instead of centring.
      DockActions::savedFrames().clear();
      d.w().setWindowFrame(d.app("Notes"), *d.app("Notes")->windows[0], c.window);
    });
    Fit(d);
    EXPECT_EQ(Frame(d, "Notes"), c.after) << NSStringFromRect(c.window);
  }
}

TEST(DockActionsFit, AWindowMovedToAnotherScreenIsCentredThere) {
  DockWorld d(
      FitWorld(
          R"({"name": "Notes", "windows": [{"title": "Shopping", "frame": [100, 80, 600, 400]}]})"),
      R"({"steps": [{"at": 1, "window": "Notes", "frame": [1440, -180, 1920, 1080]}]})");
  Fit(d);
  EXPECT_EQ(Frame(d, "Notes"), kVisible);
  d.runFor(1);
  // The saved frame lies on the first screen: not used on the second.
  Fit(d);
  // On the second screen 70 % by 80 % is 1344 by 864, which leaves 288 at the sides and 108 above
  // and below: x = 1440 + 288 and y = -180 + 108.
  EXPECT_EQ(Frame(d, "Notes"), (CGRect{1728, -72, 1344, 864}));
  // Mostly on the second screen: that one's visible frame is filled.
  d.onMain([&] {
    // The window spans x from 1300 to 1700, with 140 points on the first screen and 260 on the
    // second.
    d.w().setWindowFrame(d.app("Notes"), *d.app("Notes")->windows[0], CGRect(1300, 100, 400, 300));
  });
  Fit(d);
  EXPECT_EQ(Frame(d, "Notes"), (CGRect{1440, -180, 1920, 1080}));
}

TEST(DockActionsFit, SixteenWindowsAreRemembered) {
  std::string apps;
  for (int i = 0; i < 17; ++i)
    apps += std::string(i ? "," : "") + R"({"name": "App )" + std::to_string(i) +
            R"(", "windows": [{"title": "W", "frame": [100, 80, 600, 400]}]})";
  DockWorld d(FitWorld(apps));
  for (int i = 0; i < 17; ++i) {
    // Brings the application to the front so that the press reaches its window; each press adds
    // one entry to the list.
    d.onMain([&] { d.w().activate(d.app("App " + std::to_string(i))); });
    Fit(d);
  }
  EXPECT_EQ(DockActions::savedFrames().size(), 16u);
  // The newest is put back where it was, the first (fallen off) in the centre.
  Fit(d);
  EXPECT_EQ(Frame(d, "App 16"), kShopping);
  d.onMain([&] { d.w().activate(d.app("App 0")); });
  Fit(d);
  // Its window still fills the screen from the first round, but with its entry gone it is treated
  // like any filling window without a saved frame.
  EXPECT_EQ(Frame(d, "App 0"), kCentred);
}

TEST(DockActionsFit, TheMainWindowWhenNoneIsFocused) {
  // The main window's index counts from zero, so 1 means B; A must stay where it was.
  DockWorld d(FitWorld(R"({"name": "Draft", "focusedWindow": null, "mainWindow": 1,
      "windows": [{"title": "A", "frame": [10, 40, 300, 200]}, {"title": "B", "frame": [100, 80, 600, 400]}]})"));
  Fit(d);
  EXPECT_EQ(Frame(d, "Draft", 0), (CGRect{10, 40, 300, 200}));
  EXPECT_EQ(Frame(d, "Draft", 1), kVisible);
}

TEST(DockActionsFit, NothingMovesWithoutPermissionAWindowOrAnotherApplicationInFront) {
  const std::string notes =
      R"({"name": "Notes", "windows": [{"title": "Shopping", "frame": [100, 80, 600, 400]}]})";
  struct Case {
    const char* what;
    std::string world;
    std::function<void(DockWorld&)> before;
  };
  // The first world is written out because FitWorld has no place for the trusted setting. The
  // others have permission and lack either a foreign application in front or a usable window.
  const std::vector<Case> cases = {
      {"no permission", R"({"trusted": false, "apps": [)" + notes + "]}", nullptr},
      {"Mirelo in front", FitWorld(notes), [](DockWorld& d) { d.w().activate(d.w().programApp); }},
      {"nothing in front", FitWorld(notes), [](DockWorld& d) { d.w().hide(d.app("Notes")); }},
      {"no window", FitWorld(R"({"name": "Notes"})"), nullptr},
      {"no focused or main window",
       FitWorld(R"({"name": "Notes", "focusedWindow": null, "mainWindow": null,
                    "windows": [{"title": "Shopping", "frame": [100, 80, 600, 400]}]})"),
       nullptr},
  };
  for (const auto& c : cases) {
    DockWorld d(c.world);
    // An empty std::function tests false; calling it would throw.
    if (c.before) d.onMain([&] { c.before(d); });
    Fit(d);
    // "set to" occurs in the transcript line of each position or size change, so its absence means
    // that no window was moved.
    EXPECT_FALSE(d.w().transcript.contains("set to")) << c.what;
    EXPECT_TRUE(DockActions::savedFrames().empty()) << c.what;
    // The request for permission must appear in the first case and stay away in the others, where
    // permission is not what is lacking.
    EXPECT_EQ(d.w().transcript.contains("the system asks the user to let Mirelo use accessibility"),
              std::string(c.what) == "no permission")
        << c.what;
  }
}

}  // namespace
