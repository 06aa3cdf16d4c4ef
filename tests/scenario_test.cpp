// World and script files: what a world file sets up on the machine, what each script
// step does to it, malformed files refused with the file, the JSON path and the
// problem, and every example of docs/scenarios.md run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Machine.h"
#include "platform/Events.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "scenario/BuiltIn.h"
#include "scenario/JsonReader.h"
#include "scenario/MireloSim.h"
#include "scenario/ScriptFile.h"
#include "scenario/WorldFile.h"
#include "support/Rig.h"

namespace fs = std::filesystem;
using namespace sim::scenario;

using testing_support::QuietProgram;
using testing_support::ReadText;
using testing_support::Rig;
using testing_support::TempDir;

namespace {

// The label passed here is the file name that a refusal begins with, so the expected texts in the
// malformed-file table start with "world.json: ". A malformed text makes the parser throw
// ScenarioError, which Refusal catches and the other callers leave to fail their test.
WorldSpec World(const std::string& text) {
  return ParseWorldText(text, "world.json");
}

// The problem a world (or a script on a world) is refused for, "" when accepted.
std::string Refusal(const std::string& worldText, const std::string& scriptText = "") {
  // The world is parsed first because the script is checked against it: the names a step uses must
  // exist in that world. A refused world therefore hides whatever is wrong with the script. An
  // empty scriptText skips the script altogether, which is how the world cases in the table are
  // run. An exception of another type is not caught here and fails the test.
  try {
    WorldSpec w = World(worldText);
    if (!scriptText.empty()) ParseScriptText(scriptText, "script.json", w);
  } catch (const ScenarioError& e) {
    return e.what();
  }
  return "";
}

// A machine with a world applied, Mirelo not started.
Rig MachineWith(const std::string& worldText) {
  // With launch off the rig still provides the machine, its home folder and its clock, so a test
  // can read the state the world file produced without the program having changed any of it.
  return Rig({.world = worldText, .launch = false});
}

// A machine whose program installs a global monitor of every kind of event when it
// starts (at 0) and records what it sees.
struct Watched {
  // The rig is built with settle = 0 so that the clock has not moved on before the monitor goes in
  // at time 0; otherwise early script steps could pass unseen. Both members are constructed before
  // this body runs, so the callback has a list to write to. The callback captures this, so a
  // Watched has to stay where it was made and must not be copied or moved.
  explicit Watched(const std::string& worldText)
      : rig({.world = worldText, .settle = 0, .program = QuietProgram}) {
    rig.onMain(
        [this] {
          // The complement of an empty mask has every bit set, so no kind of event is filtered
          // out. Tests can therefore check the exact number of events a script produces, and an
          // extra one shows up as a wrong count.
          NSEvent::addGlobalMonitorForEventsMatchingMask(~NSEventMask{0}, [this](const NSEvent& e) {
            // Seen is filled by position, so these values must stay in the order of its fields;
            // the last two were added at the end for that reason of order. The location comes from
            // the machine's input state at delivery, not from the event, which lets a test compare
            // where the pointer stopped with the motion the event still reported.
            seen.push_back(Seen{rig.now(), e.type, e.deltaX, e.deltaY, e.scrollingDeltaY,
                                e.hasPreciseScrollingDeltas, e.phase, e.modifierFlags,
                                e.cgIntegerValueField(kCGScrollWheelEventDeltaAxis1), e.keyCode,
                                rig.world().input.location, e.scrollingDeltaX,
                                e.cgIntegerValueField(kCGScrollWheelEventDeltaAxis2)});
          });
        },
        0);
  }
  struct Seen {
    double at;
    NSEventType type;
    double dx, dy, scrollY;
    bool precise;
    std::uint64_t phase, modifiers;
    // Axis 1 of the Core Graphics scroll event, the vertical one, in whole lines. It is kept apart
    // from scrollY because a notched wheel may report a distance that differs from its line count.
    std::int64_t lines;
    std::uint16_t key;
    CGPoint location;
    double scrollX;
    // Axis 2 of the same event, the horizontal line count that goes with scrollX.
    std::int64_t horizontalLines;
  };
  Rig rig;
  std::vector<Seen> seen;
};

// Runs mirelo-sim on a world and a script given as text; the transcript and Mirelo's log.
struct CommandRun {
  std::string transcript, log;
};
CommandRun RunCommand(const std::string& worldText, const std::string& scriptText) {
  // Each run gets its own folder for the input files, the home and the output, so nothing stored
  // by one run reaches the next. The results are read into strings by the return statement, before
  // dir goes out of scope.
  TempDir dir;
  std::ostringstream out, err;
  int status = RunMireloSim(ProgramMain,
                            {"--world", dir.write("world.json", worldText).string(), "--script",
                             dir.write("script.json", scriptText).string(), "--home",
                             (dir / "home").string(), "--out", (dir / "out").string()},
                            out, err);
  // An EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
  // function that returns a CommandRun. After a failure the outputs are still read, and the
  // command's error text is shown with the failed check.
  EXPECT_EQ(status, 0) << err.str();
  return {ReadText(dir / "out/transcript.txt"), ReadText(dir / "out/Mirelo.log")};
}

// The script tests rely on this layout. "play" has no width and gets the button default of 72
// points, so a touch at x=36 hits its middle; "songs" has no width either and takes the room that
// is left. Weather is an accessory whose modal bar starts out not presented, and Planner is
// installed but not running, so both can be brought up by a step. Renaming an entry breaks the
// scripts and the expected refusals that name it.
const char* kPlayerWorld = R"({
  "apps": [
    {"name": "Player", "bar": {"children": [
      {"name": "play", "title": "Play"},
      {"name": "stop", "title": "Stop", "width": 60},
      {"name": "songs", "kind": "scrubber", "itemCount": 200, "itemWidth": 80, "itemGap": 4}
    ]}},
    {"name": "Weather", "policy": "accessory",
     "modalBar": {"children": [{"name": "week", "title": "Week"}]}}
  ],
  "installedApps": [{"name": "Planner", "bundleID": "com.example.planner"}]
})";

// ---- world files

TEST(ScenarioWorld, SetsUpScreensBarAndSettings) {
  // Nearly every value here differs from the default, so a key that the parser accepted but did
  // not carry over to the machine would show up below. The second screen leaves out its size and
  // display number on purpose, to test how those are filled in.
  Rig rig = MachineWith(R"({
    "screens": [{"frame": [0, 0, 1440, 900], "sizeMM": [286, 179]},
                {"frame": [1440, 0, 1920, 1080], "builtin": false}],
    "pointer": [2000, 500],
    "bar": {"size": [1004, 30], "appearsAfter": "never", "mode": "app", "controlStripWidth": 200,
            "nits": 100, "privateMethods": false, "closeBox": false},
    "trusted": false,
    "costs": {"capture": 0.5},
    "loginItem": {"status": "requiresApproval", "onRegister": "fail", "errorText": "No."},
    "environment": {"LANG": "C"},
    "language": "sv-SE"
  })");
  sim::World& w = rig.world();
  ASSERT_EQ(w.screens.size(), 2u);
  EXPECT_TRUE(w.screens[0].builtin);
  // A screen without a "display" is numbered by its place in the list, counting from 1.
  EXPECT_EQ(w.screens[1].display, 2u);
  EXPECT_FALSE(w.screens[1].builtin);
  // Without a "sizeMM" the second screen takes the density of the first: 286 mm over 1440 points,
  // so 1920 points come to about 381.3 mm. The tolerance allows for the rounding of that division.
  EXPECT_NEAR(w.screens[1].sizeMM.width, 1920 * 286.0 / 1440, 1e-9);
  EXPECT_EQ(w.input.location.x, 2000);
  EXPECT_EQ(w.bar.size.width, 1004);
  // The word "never" is stored as a negative time, which present() must report as a bar that is
  // not there. Code that compares appearsAfter with the clock has to deal with the negative value
  // first.
  EXPECT_LT(w.bar.appearsAfter, 0);
  EXPECT_FALSE(w.bar.present());
  EXPECT_EQ(w.bar.mode, sim::PresentationMode::App);
  EXPECT_EQ(w.bar.controlStripWidth, 200);
  EXPECT_EQ(w.bar.nits, 100);
  EXPECT_FALSE(w.bar.privateMethods);
  EXPECT_FALSE(w.bar.closeBoxShown);
  EXPECT_FALSE(w.trusted);
  EXPECT_EQ(w.costs.capture, 0.5);
  // Naming one cost leaves the others at their defaults. The expected value is taken from a fresh
  // sim::Costs rather than written out, so that changing a default does not break this test.
  EXPECT_EQ(w.costs.accessibilityRead, sim::Costs{}.accessibilityRead);
  EXPECT_EQ(w.loginItem.status, SMAppServiceStatus::RequiresApproval);
  EXPECT_EQ(w.loginItem.onRegister, "fail");
  EXPECT_EQ(w.loginItem.errorText, "No.");
  EXPECT_EQ(w.programEnvironment["LANG"], "C");
  EXPECT_EQ(w.language, "sv-SE");
  // The mode is the system's setting too.
  auto mode = w.CFPreferencesValue("com.apple.touchbar.agent", "PresentationModeGlobal");
  // The value is optional and may be of another type, so both are asserted before the pointer from
  // string() is dereferenced below.
  ASSERT_TRUE(mode && mode->string());
  EXPECT_EQ(*mode->string(), "app");
}

TEST(ScenarioWorld, AScreenSizeOfZeroOrLessIsTakenAsTheDisplayReportsIt) {
  // The pointer enters the bar 200 points from the screen's left edge: 96 under a
  // 286 mm screen; Mirelo takes a size the display does not know (0 or less) as 286 mm.
  struct Case {
    double widthMM;
    const char* entered;
  };
  // The figures fit a mapping about the screen's middle, at x=720. The pointer is 520 points left
  // of it, which is 103.3 mm on a 286 mm screen and 108.3 mm on a 300 mm one; those 5 mm more move
  // the entry point 22 bar points to the left, from 96 to 74. The 300 mm case proves that a
  // positive size is really used and that the other three do not agree merely because the size is
  // ignored.
  const Case cases[] = {{286, "enter bar at x=96"},
                        {0, "enter bar at x=96"},
                        {-1, "enter bar at x=96"},
                        {300, "enter bar at x=74"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widthMM);
    // The height is 0 in every case and only the width varies, so a different entry point can only
    // come from the width. %g writes 286 and -1 without trailing zeros, which keeps the text valid
    // JSON.
    char world[160];
    std::snprintf(world, sizeof world,
                  R"({"screens": [{"frame": [0, 0, 1440, 900], "sizeMM": [%g, 0]}],
                      "pointer": [200, 450]})",
                  c.widthMM);
    {
      // The machine must hand out the size exactly as the file gave it, even 0 or -1; replacing it
      // with 286 mm is left to the program. The braces end this rig before the command is run on
      // the same world.
      Rig rig = MachineWith(world);
      EXPECT_EQ(CGDisplayScreenSize(1), (CGSize{c.widthMM, 0}));
    }
    // The move brings the pointer from the middle of the screen down to its bottom edge, and the
    // push then drives on past the edge, which is what makes Mirelo enter the bar. Positive
    // vertical motion goes down, although the machine's pointer location counts up from the
    // bottom.
    auto run = RunCommand(world, R"({"steps": [{"at": 0.5, "move": [0, 450], "steps": 10},
                                               {"at": 1.0, "push": 60, "steps": 6}]})");
    EXPECT_NE(run.log.find(c.entered), std::string::npos) << run.log;
  }
}

TEST(ScenarioWorld, DefaultsAreTheBuiltInScreenAndBar) {
  // An empty object is a complete world: every key is optional. The pointer starts in the middle
  // of the screen, 720 being half of 1440 and 450 half of 900, and with no applications there is
  // none in front.
  Rig rig = MachineWith("{}");
  sim::World& w = rig.world();
  ASSERT_EQ(w.screens.size(), 1u);
  EXPECT_EQ(w.screens[0].frame, CGRect(0, 0, 1440, 900));
  EXPECT_EQ(w.screens[0].sizeMM.width, 286);
  EXPECT_TRUE(w.screens[0].builtin);
  EXPECT_EQ(w.input.location.x, 720);
  EXPECT_EQ(w.input.location.y, 450);
  EXPECT_EQ(w.bar.size.width, 1085);
  EXPECT_TRUE(w.bar.present());
  EXPECT_EQ(w.frontmost, nullptr);
}

TEST(ScenarioWorld, AppsRunInLaunchOrderWithRealBundlesInTheHome) {
  // Each application takes a different route. Dock has an absolute bundle path, Notes leaves
  // everything to be derived from its name, Editor has a null bundle identifier and a path
  // relative to the home, and Helper is an accessory listed last, so that simply taking the last
  // entry as frontmost would give the wrong answer.
  Rig rig = MachineWith(R"({
    "apps": [
      {"name": "Dock", "bundleID": "com.apple.dock",
       "bundlePath": "/System/Library/CoreServices/Dock.app", "policy": "accessory"},
      {"name": "Notes"},
      {"name": "Editor", "bundleID": null, "bundlePath": "Tools/Editor.app", "hidden": true},
      {"name": "Helper", "policy": "accessory"}
    ],
    "installedApps": [{"name": "Gallery"}]
  })");
  sim::World& w = rig.world();
  auto dock = w.appByName("Dock"), notes = w.appByName("Notes"), editor = w.appByName("Editor");
  ASSERT_TRUE(dock && notes && editor && w.appByName("Helper"));
  // Process identifiers rise in the order of the file, which is what makes the order of the list
  // the launch order.
  EXPECT_LT(dock->pid, notes->pid);
  EXPECT_LT(notes->pid, editor->pid);
  EXPECT_EQ(dock->policy, NSApplicationActivationPolicy::Accessory);
  // A missing bundleID is made from the name in lower case, while an explicit null, as for Editor,
  // means that the application has none and is stored as an empty string.
  EXPECT_EQ(notes->bundleID, "com.example.notes");
  EXPECT_EQ(editor->bundleID, "");
  EXPECT_TRUE(editor->hidden);
  // The last regular, visible application is in front.
  EXPECT_EQ(w.frontmost, notes);

  const fs::path home = rig.home();
  EXPECT_EQ(notes->bundlePath, (home / "Applications/Notes.app").string());
  EXPECT_EQ(notes->executablePath, (home / "Applications/Notes.app/Contents/MacOS/Notes").string());
  // The bundle is really written to disk, with an executable that the owner may run and an
  // Info.plist that holds the identifier, so code that looks through the file system finds what
  // the process list claims.
  EXPECT_TRUE(fs::is_regular_file(notes->executablePath));
  EXPECT_NE(fs::status(notes->executablePath).permissions() & fs::perms::owner_exec,
            fs::perms::none);
  EXPECT_NE(ReadText(home / "Applications/Notes.app/Contents/Info.plist").find("com.example.notes"),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(home / "Tools/Editor.app/Contents/MacOS"));
  EXPECT_EQ(dock->bundlePath, "/System/Library/CoreServices/Dock.app");
  // An absolute bundle path is kept as it is. Nothing must be created for it, neither at that path
  // nor as a copy of the path under the home.
  EXPECT_FALSE(fs::exists(home / "System"));

  // Installed applications are keyed by their location and are not running.
  const std::string gallery = (home / "Applications/Gallery.app").string();
  // The count has to be asserted before the map is indexed, because operator[] would insert an
  // empty entry for a missing key and hide the mistake.
  ASSERT_EQ(w.installedApps.count(gallery), 1u);
  EXPECT_EQ(w.installedApps[gallery].name, "Gallery");
  EXPECT_EQ(w.appByName("Gallery"), nullptr);
  EXPECT_TRUE(fs::is_directory(gallery));
}

TEST(ScenarioWorld, FrontmostAndModalBarAsTheFileSays) {
  // Notes is listed after Music and is regular and visible, so it would come to the front by the
  // default rule. Music being frontmost shows that the explicit key wins over that rule.
  Rig rig = MachineWith(R"({
    "apps": [
      {"name": "Music", "frontmost": true, "bar": {"children": [{"title": "Play"}]}},
      {"name": "Notes"},
      {"name": "Weather", "policy": "accessory",
       "trayItems": [{"title": "22°", "width": 44}],
       "modalBar": {"children": [{"name": "week", "title": "Week"}]}, "modalPresented": true}
    ]
  })");
  sim::World& w = rig.world();
  EXPECT_EQ(w.frontmost, w.appByName("Music"));
  auto weather = w.appByName("Weather");
  EXPECT_TRUE(weather->modalPresented);
  // "modalPresented" has to do two things: set the flag on the application and put its bar on the
  // machine's stack of modal bars. Checking just one would miss a state where the two disagree.
  ASSERT_EQ(w.bar.modalStack().size(), 1u);
  EXPECT_EQ(w.bar.modalStack().back().app, weather);
  // A full-width modal bar: its button is where the file put it.
  EXPECT_EQ(sim::FindElement(weather->modalBar, "week")->frame, CGRect(0, 0, 72, 30));
  // The tray item shows in the Control Strip, 44 points wide.
  bool inStrip = false;
  // The flag stays false both when no child carries the title and when the child has another
  // width, so one check at the end covers both failures.
  for (const auto& c : w.controlStrip->bar->children)
    if (c->title == "22°") inStrip = c->frame.width() == 44;
  EXPECT_TRUE(inStrip);
}

TEST(ScenarioWorld, ElementsArePlacedOneAfterAnother) {
  // The app bar covers the bar left of the Control Strip; children without a frame
  // follow their previous sibling after the parent's spacing.
  Rig rig = MachineWith(R"({"apps": [{"name": "Studio", "bar": {"spacing": 4, "children": [
      {"name": "a"},
      {"name": "b", "width": 50},
      {"name": "c", "frame": [300, 2, 40, 20]},
      {"name": "d", "kind": "slider", "value": 0.25},
      {"name": "t", "kind": "disclosureTriangle", "value": true},
      {"name": "rest", "kind": "list", "itemCount": 10, "itemWidth": 30}
  ]}}]})");
  auto bar = rig.world().appByName("Studio")->bar;
  EXPECT_EQ(bar->kind, sim::ElementKind::TopLevel);
  // The default Control Strip takes 250 of the bar's 1085 points, which leaves 835 for the
  // application.
  EXPECT_EQ(bar->frame, CGRect(0, 0, 835, 30));
  auto frame = [&](const char* name) { return sim::FindElement(bar, name)->frame; };
  // With a spacing of 4 the places follow from one another: "a" ends at 72, so "b" starts at 76.
  // "c" is put at 300 by its own frame and ends at 340, so "d" starts at 344. The slider's default
  // width of 160 ends at 504, so "t" starts at 508 and, 30 wide, ends at 538.
  EXPECT_EQ(frame("a"), CGRect(0, 0, 72, 30));
  EXPECT_EQ(frame("b"), CGRect(76, 0, 50, 30));
  EXPECT_EQ(frame("c"), CGRect(300, 2, 40, 20));
  EXPECT_EQ(frame("d"), CGRect(344, 0, 160, 30));
  EXPECT_EQ(frame("t"), CGRect(508, 0, 30, 30));
  // A list without a width takes what remains, from 542 to the end of the application's bar at
  // 835. Anything placed after it would have no room, which the malformed-file table tests.
  EXPECT_EQ(frame("rest"), CGRect(542, 0, 835 - 542, 30));
  auto slider = sim::FindElement(bar, "d");
  EXPECT_TRUE(slider->hasValue);
  EXPECT_EQ(slider->value, 0.25);
  // A slider offers no accessibility action, while a plain button offers AXPress. Code that looks
  // for something to press must therefore not expect an action on every element.
  EXPECT_TRUE(slider->actions.empty());
  // The triangle's JSON value is a boolean, but it is stored in the same numeric field as a
  // slider's position, so true becomes 1.
  EXPECT_EQ(sim::FindElement(bar, "t")->value, 1);
  EXPECT_EQ(sim::FindElement(bar, "a")->actions, std::vector<std::string>{"AXPress"});
  EXPECT_EQ(sim::FindElement(bar, "rest")->itemCount, 10);
}

TEST(ScenarioWorld, AnAppBarSpansTheWholeBarWithoutAControlStrip) {
  // In "app" mode there is no Control Strip to make room for, so the bar gets the full 1085 points
  // instead of 835. An empty "bar" object is enough to give the application a bar with no
  // children.
  Rig rig = MachineWith(R"({"bar": {"mode": "app"}, "apps": [{"name": "A", "bar": {}}]})");
  EXPECT_EQ(rig.world().appByName("A")->bar->frame, CGRect(0, 0, 1085, 30));
}

TEST(ScenarioWorld, PreferencesExpandTheHomeAndDefaultsMergeIntoTheStoredFile) {
  TempDir home;
  const char* text = R"({
    "preferences": {"com.apple.dock": {"persistent-apps": [
      {"tile-data": {"file-data": {"_CFURLString": "file://${HOME}/Applications/Notes.app/"}}}]}},
    "defaults": {"DockEnabled": false, "BarWidthMM": 250.5, "Where": "${HOME}/x"}
  })";
  {
    // Stored before the world is applied: the world's defaults merge into it.
    fs::create_directories(home.path() / "Library/Preferences");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the rig reads it. "DockEnabled" is stored with the opposite of the world's
    // value to show which side wins, and "Kept" is absent from the world to show that merging does
    // not drop it.
    std::ofstream(home.path() / "Library/Preferences/local.mirelo.json")
        << R"({"Kept": 7, "DockEnabled": true})";
    // The home is passed in instead of being made by the rig, because the settings file has to
    // exist beforehand and is read again once the rig is gone.
    Rig m({.world = text, .launch = false, .home = home.path()});
    auto apps = m.world().CFPreferencesValue("com.apple.dock", "persistent-apps");
    ASSERT_TRUE(apps && apps->array());
    const PlistValue& url = *apps->array()
                                 ->at(0)
                                 .dictionary()
                                 ->at("tile-data")
                                 .dictionary()
                                 ->at("file-data")
                                 .dictionary()
                                 ->at("_CFURLString")
                                 .string();
    EXPECT_EQ(url, "file://" + home.path().string() + "/Applications/Notes.app/");
  }
  // Read after the machine's scope has ended, so this tests what remains on disk. The world's
  // "DockEnabled" replaced the stored one, "Kept" survived, and ${HOME} was expanded before the
  // value was stored.
  auto stored =
      nlohmann::json::parse(ReadText(home.path() / "Library/Preferences/local.mirelo.json"));
  EXPECT_EQ(stored["Kept"], 7);
  EXPECT_EQ(stored["DockEnabled"], false);
  EXPECT_EQ(stored["BarWidthMM"], 250.5);
  EXPECT_EQ(stored["Where"], home.path().string() + "/x");
}

TEST(ScenarioWorld, LaunchedCopiesDoNotShareElementState) {
  WorldSpec entry = World(kPlayerWorld);
  TempDir home;
  // Two applications made from one description, as happens when an application is quit and
  // launched again. The element tree must be copied in depth: if the pointers were shared,
  // scrolling "songs" in one copy would scroll it in the other and alter the description that
  // later launches start from.
  auto a = MakeApp(entry.apps[0], home.path());
  auto b = MakeApp(entry.apps[0], home.path());
  sim::FindElement(a->bar, "songs")->offset = 100;
  EXPECT_EQ(sim::FindElement(b->bar, "songs")->offset, 0);
  EXPECT_EQ(sim::FindElement(entry.apps[0].app.bar, "songs")->offset, 0);
}

// ---- malformed files

struct Malformed {
  // Printed only when the case fails, to identify it in the table.
  const char* name;
  const char* world;
  const char* script;    // "" for a world case
  const char* expected;  // "FILE: PATH: problem" (a prefix of the problem is enough)
};

// The whole table runs in one test, with EXPECT and not ASSERT, so one run reports every refusal
// whose wording has changed.
TEST(ScenarioMalformed, WorldsAndScriptsAreRefusedWithFilePathAndProblem) {
  // Some expected numbers are derived. The stray brace in the first text is its 11th character,
  // hence column 11; a script of one brace fails at column 2, just past its end. Three items of 50
  // make 150 points, so a list 100 wide scrolls by at most 50 and an offset of 60 is refused. A
  // click at 999999999.5 held for 1 s would end half a second past the clock's limit, although its
  // start is within it. New cases should contain a single fault, so that the expected message does
  // not depend on the order of the checks.
  const std::vector<Malformed> cases = {
      // Worlds.
      {"not JSON", R"({"apps": [})", "", "world.json: /: not valid JSON at line 1, column 11"},
      {"not an object", "[]", "", "world.json: /: expected an object, got an array"},
      {"typo at the top", R"({"app": []})", "",
       R"(world.json: /app: unknown key (did you mean "apps"?))"},
      {"typo in an app", R"({"apps": [{"name": "A", "bundleId": "x"}]})", "",
       R"(world.json: /apps/0/bundleId: unknown key (did you mean "bundleID"?))"},
      {"frame of 3 numbers (the documented example)",
       R"({"apps": [{"name": "A", "bar": {"children": [{}, {"frame": [1, 2, 3]}]}}]})", "",
       "world.json: /apps/0/bar/children/1/frame: expected 2 or 4 numbers, got 3"},
      {"negative width",
       R"({"apps": [{"name": "A", "bar": {"children": [{"frame": [1, -0.5]}]}}]})", "",
       "world.json: /apps/0/bar/children/0/frame: the width and height must not be negative"},
      {"negative height",
       R"({"apps": [{"name": "A", "bar": {"children": [{"frame": [1, 0, 5, -1]}]}}]})", "",
       "world.json: /apps/0/bar/children/0/frame: the width and height must not be negative"},
      {"frame and width",
       R"({"apps": [{"name": "A", "bar": {"children": [{"frame": [1, 5], "width": 3}]}}]})", "",
       "world.json: /apps/0/bar/children/0/width: give a frame or a width, not both"},
      {"unknown kind", R"({"apps": [{"name": "A", "bar": {"children": [{"kind": "knob"}]}}]})", "",
       R"(world.json: /apps/0/bar/children/0/kind: unknown kind "knob")"},
      {"root is not top-level", R"({"apps": [{"name": "A", "bar": {"kind": "group"}}]})", "",
       "world.json: /apps/0/bar/kind: the root of a bar is a \"topLevel\" element"},
      {"top-level inside",
       R"({"apps": [{"name": "A", "bar": {"children": [{"kind": "topLevel"}]}}]})", "",
       "world.json: /apps/0/bar/children/0/kind: \"topLevel\" is only for the root"},
      {"slider value out of range",
       R"({"apps": [{"name": "A", "bar": {"children": [{"kind": "slider", "value": 1.5}]}}]})", "",
       "world.json: /apps/0/bar/children/0/value: a slider's value lies between 0 and 1"},
      {"value on a button", R"({"apps": [{"name": "A", "bar": {"children": [{"value": 1}]}}]})", "",
       "world.json: /apps/0/bar/children/0/value: only sliders and disclosure triangles"},
      {"items on a button", R"({"apps": [{"name": "A", "bar": {"children": [{"itemCount": 3}]}}]})",
       "", "world.json: /apps/0/bar/children/0/itemCount: only scrubbers, scroll areas"},
      {"items without a width",
       R"({"apps": [{"name": "A", "bar": {"children": [{"kind": "list", "itemCount": 3}]}}]})", "",
       "world.json: /apps/0/bar/children/0: a list with itemCount needs an itemWidth"},
      {"offset past the end",
       R"({"apps": [{"name": "A", "bar": {"children": [{"kind": "list", "width": 100, "itemCount": 3, "itemWidth": 50, "offset": 60}]}}]})",
       "",
       "world.json: /apps/0/bar/children/0/offset: beyond the end of the content (the largest "
       "offset is 50)"},
      {"no room left",
       R"({"apps": [{"name": "A", "bar": {"children": [{"kind": "group"}, {"kind": "list"}]}}]})",
       "", "world.json: /apps/0/bar/children/1: no room is left"},
      {"element name used twice",
       R"({"apps": [{"name": "A", "bar": {"children": [{"name": "x"}]}, "modalBar": {"name": "x"}}]})",
       "",
       "world.json: /apps/0/modalBar/name: the name \"x\" is already used at "
       "/apps/0/bar/children/0/name"},
      {"application name used twice",
       R"({"apps": [{"name": "A"}], "installedApps": [{"name": "A"}]})", "",
       "world.json: /installedApps/0/name: another application is also named \"A\" (/apps/0)"},
      {"the program's own name", R"({"apps": [{"name": "Mirelo"}]})", "",
       "world.json: /apps/0/name: \"Mirelo\" is the machine's own"},
      {"missing name", R"({"apps": [{}]})", "", "world.json: /apps/0: missing key \"name\""},
      {"language that is no tag", R"({"language": "Chinese"})", "",
       "world.json: /language: expected a language tag such as \"zh-Hans\""},
      {"language tag with an empty part", R"({"language": "zh--Hans"})", "",
       "world.json: /language: expected a language tag"},
      {"two frontmost",
       R"({"apps": [{"name": "A", "frontmost": true}, {"name": "B", "frontmost": true}]})", "",
       "world.json: /apps/1/frontmost: only one application is frontmost (also /apps/0)"},
      {"accessory in front",
       R"({"apps": [{"name": "A", "policy": "accessory", "frontmost": true}]})", "",
       "world.json: /apps/0/frontmost: only a \"regular\" application can be frontmost"},
      {"unknown policy", R"({"apps": [{"name": "A", "policy": "background"}]})", "",
       "world.json: /apps/0/policy: unknown value \"background\""},
      {"presented without a modal bar", R"({"apps": [{"name": "A", "modalPresented": true}]})", "",
       "world.json: /apps/0/modalPresented: the application has no modalBar"},
      {"installed apps are not frontmost",
       R"({"installedApps": [{"name": "A", "frontmost": true}]})", "",
       "world.json: /installedApps/0/frontmost: unknown key"},
      {"no screens", R"({"screens": []})", "",
       "world.json: /screens: a machine has at least one screen"},
      {"display used twice",
       R"({"screens": [{"frame": [0, 0, 10, 10]}, {"frame": [10, 0, 10, 10], "display": 1}]})", "",
       "world.json: /screens/1/display: display 1 is also /screens/0"},
      {"pointer off the screens", R"({"pointer": [2000, 10]})", "",
       "world.json: /pointer: the pointer must be on a screen"},
      {"bar mode", R"({"bar": {"mode": "dock"}})", "",
       "world.json: /bar/mode: unknown value \"dock\""},
      {"bar appears later", R"({"bar": {"appearsAfter": "later"}})", "",
       "world.json: /bar/appearsAfter: unknown value \"later\"; expected one of \"never\""},
      {"strip wider than the bar", R"({"bar": {"controlStripWidth": 2000}})", "",
       "world.json: /bar/controlStripWidth: wider than the bar"},
      {"a string for a number", R"({"bar": {"nits": "bright"}})", "",
       "world.json: /bar/nits: expected a number, got a string"},
      {"null in preferences", R"({"preferences": {"com.apple.dock": {"persistent-apps": [null]}}})",
       "",
       "world.json: /preferences/com.apple.dock/persistent-apps/0: null is not a property-list "
       "value"},
      {"two modes",
       R"({"bar": {"mode": "app"}, "preferences": {"com.apple.touchbar.agent": {"PresentationModeGlobal": "functionKeys"}}})",
       "",
       "world.json: /preferences/com.apple.touchbar.agent/PresentationModeGlobal: differs from the "
       "bar's mode"},
      {"login item status", R"({"loginItem": {"status": "on"}})", "",
       "world.json: /loginItem/status: unknown value \"on\""},
      {"environment value", R"({"environment": {"A": 1}})", "",
       "world.json: /environment/A: expected a string, got a number"},
      // Scripts (on the player world).
      {"script not JSON", kPlayerWorld, "{", "script.json: /: not valid JSON at line 1, column 2"},
      {"step without an action", kPlayerWorld, R"({"steps": [{"at": 1}]})",
       "script.json: /steps/0: a step needs an action"},
      {"misspelt action", kPlayerWorld, R"({"steps": [{"at": 1, "clik": "left"}]})",
       R"(script.json: /steps/0/clik: unknown key (did you mean "click"?))"},
      {"two actions", kPlayerWorld, R"({"steps": [{"at": 1, "move": [1, 1], "click": "left"}]})",
       "script.json: /steps/0/click: a step does one thing"},
      {"no time", kPlayerWorld, R"({"steps": [{"click": "left"}]})",
       "script.json: /steps/0: missing key \"at\""},
      {"negative time", kPlayerWorld, R"({"steps": [{"at": -1, "click": "left"}]})",
       "script.json: /steps/0/at: must not be negative"},
      {"out of order", kPlayerWorld,
       R"({"steps": [{"at": 2, "note": "a"}, {"at": 1, "note": "b"}]})",
       "script.json: /steps/1/at: steps are in time order"},
      {"option of another action", kPlayerWorld,
       R"({"steps": [{"at": 0, "click": "left", "steps": 3}]})",
       "script.json: /steps/0/steps: unknown key"},
      {"unknown button", kPlayerWorld, R"({"steps": [{"at": 0, "press": "middle"}]})",
       "script.json: /steps/0/press: unknown value \"middle\"; expected one of \"left\", "
       "\"right\""},
      {"move of one number", kPlayerWorld, R"({"steps": [{"at": 0, "move": [5]}]})",
       "script.json: /steps/0/move: expected 2 numbers, got 1"},
      {"zero steps", kPlayerWorld, R"({"steps": [{"at": 0, "push": 50, "steps": 0}]})",
       "script.json: /steps/0/steps: between 1 and 100000 events"},
      {"fractional notches", kPlayerWorld,
       R"({"steps": [{"at": 0, "wheel": [0, 1.5], "precise": false}]})",
       "script.json: /steps/0/wheel: a notched wheel turns by whole lines"},
      {"unknown phase", kPlayerWorld,
       R"({"steps": [{"at": 0, "wheel": [0, 1], "phase": "begun"}]})",
       "script.json: /steps/0/phase: unknown value \"begun\""},
      {"unknown key name", kPlayerWorld, R"({"steps": [{"at": 0, "key": "hyper"}]})",
       "script.json: /steps/0/key: unknown key \"hyper\""},
      {"key code too big", kPlayerWorld, R"({"steps": [{"at": 0, "key": 300}]})",
       "script.json: /steps/0/key: key codes go from 0 to 127"},
      {"unknown modifier", kPlayerWorld,
       R"({"steps": [{"at": 0, "modifiers": ["shift", "meta"]}]})",
       "script.json: /steps/0/modifiers/1: unknown modifier \"meta\""},
      {"finger up that is not down", kPlayerWorld, R"({"steps": [{"at": 0, "finger": "up"}]})",
       "script.json: /steps/0/finger: finger 1 is not down"},
      {"finger down twice", kPlayerWorld,
       R"({"steps": [{"at": 0, "finger": "down", "x": 5}, {"at": 1, "finger": "down", "x": 6}]})",
       "script.json: /steps/1/finger: finger 1 is already down"},
      {"finger down nowhere", kPlayerWorld, R"({"steps": [{"at": 0, "finger": "down"}]})",
       "script.json: /steps/0: a finger going down needs an \"x\""},
      {"finger zero", kPlayerWorld, R"({"steps": [{"at": 0, "tap": 5, "id": 0}]})",
       "script.json: /steps/0/id: real fingers are numbered from 1"},
      {"unknown application", kPlayerWorld, R"({"steps": [{"at": 0, "quit": "Playr"}]})",
       "script.json: /steps/0/quit: no application named \"Playr\""},
      {"moving no element", kPlayerWorld,
       R"({"steps": [{"at": 0, "moveElement": "Player", "frame": [0, 0, 5, 5]}]})",
       "script.json: /steps/0: missing key \"element\""},
      {"moving to a negative size", kPlayerWorld,
       R"({"steps": [{"at": 0, "moveElement": "Player", "element": "play", "frame": [0, 0, -5, 5]}]})",
       "script.json: /steps/0/frame: a frame has no negative size"},
      {"present without a modal bar", kPlayerWorld,
       R"({"steps": [{"at": 0, "present": "Player"}]})",
       "script.json: /steps/0/present: \"Player\" has no modalBar"},
      {"launching a world app as new", kPlayerWorld,
       R"({"steps": [{"at": 0, "launch": {"name": "Player"}}]})",
       "script.json: /steps/0/launch/name: the world already has an application named \"Player\""},
      {"a new app said to be in front", kPlayerWorld,
       R"({"steps": [{"at": 0, "launch": {"name": "Clock", "frontmost": true}}]})",
       "script.json: /steps/0/launch/frontmost: a launched application comes forward unless"},
      {"a new app's malformed bar", kPlayerWorld,
       R"({"steps": [{"at": 0, "launch": {"name": "Clock", "bar": {"children": [{"kind": "dial"}]}}}]})",
       "script.json: /steps/0/launch/bar/children/0/kind: unknown kind \"dial\""},
      {"preference without a value", kPlayerWorld,
       R"({"steps": [{"at": 0, "preference": "com.apple.dock", "key": "autohide"}]})",
       "script.json: /steps/0: missing key \"value\""},
      {"null inside a preference", kPlayerWorld,
       R"({"steps": [{"at": 0, "preference": "com.apple.dock", "key": "k", "value": [1, null]}]})",
       "script.json: /steps/0/value/1: null is not a property-list value"},
      {"empty menu path", kPlayerWorld, R"({"steps": [{"at": 0, "menu": []}]})",
       "script.json: /steps/0/menu: give the titles"},
      {"backwards range", kPlayerWorld,
       R"({"steps": [{"at": 0, "cooperate": "Weather", "holdOver": [[300, 100]]}]})",
       "script.json: /steps/0/holdOver/0: a range goes from its left end"},
      {"stop before the end", kPlayerWorld, R"({"until": 1, "steps": [{"at": 2, "note": "late"}]})",
       "script.json: /until: the script stops at 1 s, before its last event at 2 s"},
      {"steps not a list", kPlayerWorld, R"({"steps": {}})",
       "script.json: /steps: expected an array, got an object"},
      {"lines of a precise wheel", kPlayerWorld,
       R"({"steps": [{"at": 0, "wheel": [0, 3], "lines": [0, 3]}]})",
       "script.json: /steps/0/lines: only a notched wheel (\"precise\": false) counts lines"},
      {"part of a line", kPlayerWorld,
       R"({"steps": [{"at": 0, "wheel": [0, 3], "precise": false, "lines": [0, 1.5]}]})",
       "script.json: /steps/0/lines: line counts are whole numbers"},
      {"defaults not an object", kPlayerWorld,
       R"({"steps": [{"at": 0, "defaults": ["ScrollGain"]}]})",
       "script.json: /steps/0/defaults: expected an object of keys and values"},
      {"defaults without a key", kPlayerWorld, R"({"steps": [{"at": 0, "defaults": {}}]})",
       "script.json: /steps/0/defaults: give at least one key"},
      {"null inside a default", kPlayerWorld,
       R"({"steps": [{"at": 0, "defaults": {"Places": [1, null]}}]})",
       "script.json: /steps/0/defaults/Places/1: null is not a property-list value"},
      // Times beyond the virtual clock's range (at most 1e9 s).
      {"a step beyond the clock", kPlayerWorld, R"({"steps": [{"at": 1e12, "note": "never"}]})",
       "script.json: /steps/0/at: beyond the virtual clock's range (at most 1000000000 s)"},
      {"a stop beyond the clock", kPlayerWorld, R"({"until": 2e9, "steps": []})",
       "script.json: /until: beyond the virtual clock's range (at most 1000000000 s)"},
      {"a hold beyond the clock", kPlayerWorld, R"({"steps": [{"at": 0, "tap": 5, "hold": 1e10}]})",
       "script.json: /steps/0/hold: beyond the virtual clock's range (at most 1000000000 s)"},
      {"a click ending beyond the clock", kPlayerWorld,
       R"({"steps": [{"at": 999999999.5, "click": "left", "hold": 1}]})",
       "script.json: /steps/0: its last event is beyond the virtual clock's range (at most "
       "1000000000 s)"},
      {"a cost beyond the clock", R"({"costs": {"capture": 1e10}})", "",
       "world.json: /costs/capture: beyond the virtual clock's range (at most 1000000000 s)"},
      {"a bar appearing beyond the clock", R"({"bar": {"appearsAfter": 1e10}})", "",
       "world.json: /bar/appearsAfter: beyond the virtual clock's range (at most 1000000000 s)"},
  };
  for (const auto& c : cases) {
    // An accepted file yields an empty string, which differs from the expected text, so a case
    // that stops being refused fails as well.
    std::string refusal = Refusal(c.world, c.script);
    // Only as much of the message as the table gives is compared, so the ends of long messages can
    // be reworded freely. A message shorter than the expected text is compared whole and fails.
    EXPECT_EQ(refusal.substr(0, std::string(c.expected).size()), c.expected)
        << c.name << "\n  got: " << refusal;
  }
}

TEST(ScenarioMalformed, CollapsedElementsAreAccepted) {
  // The two-number form gives x and width, the four-number form x, y, width and height. A size of
  // zero is allowed in either direction, since applications collapse elements that way; the table
  // shows that refusal starts below zero.
  for (const char* frame : {"[1, 0]", "[1, 0, 0, 30]", "[1, 0, 20, 0]"})
    EXPECT_EQ(Refusal(std::string(R"({"apps": [{"name": "A", "bar": {"children": [{"frame": )") +
                      frame + "}]}}]}"),
              "")
        << frame;
}

TEST(ScenarioMalformed, TimesUpToTheClocksRangeAreAccepted) {
  // The limit itself is allowed. In the last of these cases the click starts at 999999999 and its
  // release falls on exactly 1e9, the counterpart of the refused click that ends half a second
  // later.
  EXPECT_EQ(Refusal(R"({"costs": {"capture": 1e9}, "bar": {"appearsAfter": 1e9}})"), "");
  EXPECT_EQ(Refusal(kPlayerWorld, R"({"until": 1e9, "steps": [{"at": 1e9, "note": "last"}]})"), "");
  EXPECT_EQ(Refusal(kPlayerWorld, R"({"steps": [{"at": 999999999, "click": "left", "hold": 1}]})"),
            "");
}

TEST(ScenarioMalformed, TheCommandRefusesBeforeAnythingRunsWithStatus2) {
  TempDir dir;
  auto world =
      dir.write("bad-world.json",
                R"({"apps": [{"name": "A", "bar": {"children": [{}, {"frame": [1, 2, 3]}]}}]})");
  auto goodWorld = dir.write("world.json", kPlayerWorld);
  auto script = dir.write("bad-script.json", R"({"steps": [{"at": 0, "quit": "Nobody"}]})");
  // The expected text is kept without the program's name, which the loop puts in front. The paths
  // are the full ones given on the command line, because that is how the command names the file it
  // refuses.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"--world", world.string()},
       world.string() + ": /apps/0/bar/children/1/frame: expected 2 or 4 numbers, got 3"},
      {{"--world", goodWorld.string(), "--script", script.string()},
       script.string() + ": /steps/0/quit: no application named \"Nobody\""},
      // A script checked against the built-in world.
      {{"--script", script.string()}, script.string() + ": /steps/0/quit: no application"},
      {{"--world", (dir.path() / "missing.json").string()},
       (dir.path() / "missing.json").string() + ": /: cannot read the file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // The options are added with empty places for their values, which are then filled by counting
    // from the end: size - 3 follows "--home" and size - 1 follows "--out". Adding another option
    // here means changing both of those indexes.
    for (const char* a : {"--home", "", "--out", ""})
      args.push_back(a);
    args[args.size() - 3] = (dir.path() / "home").string();
    args[args.size() - 1] = (dir.path() / "out").string();
    std::ostringstream out, err;
    EXPECT_EQ(RunMireloSim(ProgramMain, args, out, err), 2) << c.expected;
    const std::string message = err.str();
    // rfind with a start of 0 can match only at the beginning, so this checks that the message
    // starts with the program's name, the file and the path.
    EXPECT_EQ(message.rfind("mirelo-sim: " + c.expected, 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "one line: " << message;
    EXPECT_EQ(out.str(), "") << "nothing runs";
    // Neither folder may exist, which shows that the files were checked before anything was
    // created. The cases share one folder, so something left behind by one case would also fail
    // the cases after it.
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
    EXPECT_FALSE(fs::exists(dir.path() / "home"));
  }
}

// ---- scripts

TEST(ScenarioScript, PointerStepsSplitTheirMotionIntoEvents) {
  // The pointer starts 20 points above the bottom of the screen, close enough for the push to
  // reach the edge partway through its events.
  Watched watched(R"({"pointer": [720, 20]})");
  auto& seen = watched.seen;
  watched.rig.runScriptFile(R"({"steps": [
    {"at": 0.5, "move": [30, -12], "steps": 3, "over": 0.1},
    {"at": 1.0, "push": 30, "steps": 5, "over": 0.2},
    {"at": 1.5, "moveTo": [100, 10], "steps": 2}
  ]})",
                            2);
  // Three events of the move, five of the push and two of the moveTo. Asserted first because the
  // checks below index the list directly.
  ASSERT_EQ(seen.size(), 10u);
  // The total is divided evenly, 30 by 3 and -12 by 3. "over" is the time from the first event to
  // the last, so three events over 0.1 s are 0.05 s apart.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].type, NSEventType::MouseMoved);
    EXPECT_NEAR(seen[i].at, 0.5 + 0.05 * i, 1e-9);
    EXPECT_EQ(seen[i].dx, 10);
    EXPECT_EQ(seen[i].dy, -4);
  }
  // A motion of -12 goes up, and the location counts from the bottom, so y rises from 20 to 32.
  EXPECT_EQ(seen[2].location.x, 750);
  EXPECT_EQ(seen[2].location.y, 32);
  // The push goes down the 31 points to the bottom row (y = 1), then 30 more: five
  // events of 12.2; the pointer stops there while the events still carry the motion.
  for (int i = 3; i < 8; ++i) {
    EXPECT_NEAR(seen[i].dy, 61.0 / 5, 1e-9);
    EXPECT_NEAR(seen[i].at, 1.0 + 0.05 * (i - 3), 1e-9);
  }
  // From 32 the pointer comes to 19.8 and then 7.6; the third event would take it to -4.6 and is
  // stopped at row 1. Index 5 is that third event and index 7 the last one, which still carries
  // its full 12.2.
  EXPECT_EQ(seen[5].location.y, 1);
  EXPECT_EQ(seen[7].location.y, 1);
  // moveTo measures from where the pointer is, 1/60 s between its events.
  EXPECT_NEAR(seen[8].dx, -325, 1e-9);
  // The distance from 750 to 100 is -650, which two events share as -325 each. No "over" was
  // given, so the default interval of 1/60 s applies.
  EXPECT_NEAR(seen[9].at, 1.5 + 1.0 / 60, 1e-9);
  EXPECT_EQ(seen[9].location.x, 100);
  EXPECT_EQ(seen[9].location.y, 10);
}

TEST(ScenarioScript, WheelScrollKeysAndButtons) {
  Watched watched("{}");
  auto& seen = watched.seen;
  watched.rig.runScriptFile(R"({"steps": [
    {"at": 0.1, "wheel": [0, -3], "precise": false},
    {"at": 0.2, "wheel": [0, 8], "phase": "began", "momentumPhase": "none"},
    {"at": 0.3, "scroll": [0, -60], "steps": 3, "over": 0.09},
    {"at": 0.5, "modifiers": ["shift", "fn"]},
    {"at": 0.6, "key": "a"},
    {"at": 0.7, "key": "return", "modifiers": []},
    {"at": 0.8, "click": "right", "hold": 0.05}
  ]})",
                            1);
  // Two single wheel events, four for the scroll gesture, one change of modifiers, two key presses
  // and two for the click. The key steps are seen as key-down events alone, and the empty modifier
  // list given with "return" adds no event of its own.
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen[0].type, NSEventType::ScrollWheel);
  EXPECT_FALSE(seen[0].precise);
  EXPECT_EQ(seen[0].lines, -3);
  EXPECT_TRUE(seen[1].precise);
  EXPECT_EQ(seen[1].phase, NSEventPhaseBegan);
  EXPECT_EQ(seen[1].scrollY, 8);
  // The gesture: began, changed, changed with the distance, then ended without.
  const std::uint64_t phases[] = {NSEventPhaseBegan, NSEventPhaseChanged, NSEventPhaseChanged,
                                  NSEventPhaseEnded};
  // Here the time is divided by the number of steps and not by one less, as it is for a move: 0.09
  // s over 3 steps is 0.03 s, and the closing event takes the place at the end, at 0.39. The
  // distance of -60 is used up by the first three events, -20 each.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[2 + i].phase, phases[i]);
    EXPECT_EQ(seen[2 + i].scrollY, i < 3 ? -20 : 0);
    EXPECT_NEAR(seen[2 + i].at, 0.3 + 0.03 * i, 1e-9);
  }
  const std::uint64_t held = NSEventModifierFlagShift | NSEventModifierFlagFunction;
  EXPECT_EQ(seen[6].type, NSEventType::FlagsChanged);
  EXPECT_EQ(seen[6].modifiers, held);
  // Holding fn is also a state of the machine's bar, so the modifiers step has to set it there as
  // well as send the event.
  EXPECT_TRUE(watched.rig.world().bar.fnHeld);
  EXPECT_EQ(seen[7].type, NSEventType::KeyDown);
  EXPECT_EQ(seen[7].key, 0);
  // A key step without modifiers of its own carries those still held from the earlier step. The
  // next one gives an empty list, which replaces them for that event, so its modifiers are 0.
  EXPECT_EQ(seen[7].modifiers, held);
  // Key names become the Mac's virtual key codes: "a" is 0 and "return" is 36. Zero is therefore a
  // valid key and cannot stand for "no key".
  EXPECT_EQ(seen[8].key, 36);
  EXPECT_EQ(seen[8].modifiers, 0u);
  EXPECT_EQ(seen[9].type, NSEventType::RightMouseDown);
  EXPECT_EQ(seen[10].type, NSEventType::RightMouseUp);
  EXPECT_NEAR(seen[10].at, 0.85, 1e-9);
}

TEST(ScenarioScript, NotchedWheelEventsMayCountLinesOfTheirOwn) {
  Watched watched("{}");
  auto& seen = watched.seen;
  watched.rig.runScriptFile(R"({"steps": [
    {"at": 0.1, "wheel": [0, 2], "precise": false},
    {"at": 0.2, "wheel": [0, 0.4], "precise": false, "lines": [0, 0]},
    {"at": 0.3, "wheel": [-2.5, 7.5], "precise": false, "lines": [-1, 3]}
  ]})",
                            1);
  // The fields have the same order as the JSON pairs, horizontal before vertical. In the last case
  // the signs also differ between the axes, so swapped axes or a lost sign would be noticed.
  struct Expected {
    double scrollX, scrollY;
    std::int64_t horizontalLines, lines;
  };
  const Expected expected[] = {
      {0, 2, 0, 2},        // the lines are the distance
      {0, 0.4, 0, 0},      // a part of a notch counts no line
      {-2.5, 7.5, -1, 3},  // an accelerated wheel: fewer lines than its distance
  };
  // A wheel event must be delivered even when it counts no lines at all, as in the second case, so
  // three steps give three events.
  ASSERT_EQ(seen.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(seen[i].precise);
    EXPECT_EQ(seen[i].scrollX, expected[i].scrollX);
    EXPECT_EQ(seen[i].scrollY, expected[i].scrollY);
    EXPECT_EQ(seen[i].horizontalLines, expected[i].horizontalLines);
    EXPECT_EQ(seen[i].lines, expected[i].lines);
  }
}

TEST(ScenarioScript, MirelosWheelDistanceCountsTheLinesNotTheDistance) {
  // On the bar, a notched turn of 3 whose Core Graphics form counts 12 lines: 12 x 24
  // points, reported as implausible with both figures.
  auto run = RunCommand("{}", R"({"steps": [
    {"at": 0.5, "move": [0, 450], "steps": 10},
    {"at": 1.0, "push": 60, "steps": 6},
    {"at": 1.5, "wheel": [0, 3], "precise": false, "lines": [0, 12]}
  ]})");
  // This confirms that the pointer was on the bar before the wheel turned. It stood in the middle
  // of the screen, at 720 of 1440, which maps to the middle of the 1085 point bar, 542.5, logged
  // as 542.
  EXPECT_NE(run.log.find("enter bar at x=542"), std::string::npos) << run.log;
  // The logged line has to show both the distance of 3 and the count of 12. With 12 lines at 24
  // points the turn would come to 288 points, while taking the distance alone would give 72.
  EXPECT_NE(run.log.find("wheel event with an implausible distance: precise=0 scrollingDelta=(0, "
                         "3) delta=(0, 3) lines=12 phase=0 momentum=0"),
            std::string::npos)
      << run.log;
}

TEST(ScenarioScript, ADefaultsStepChangesMirelosSettingsWhileItRuns) {
  TempDir home;
  const char* world = R"({"defaults": {"Old": 1}})";
  const char* script = R"({"steps": [{"at": 1, "defaults": {"Gain": 2.5, "Old": null}}]})";
  const auto stored = [&] {
    return nlohmann::json::parse(ReadText(home.path() / "Library/Preferences/local.mirelo.json"));
  };
  for (bool running : {true, false}) {
    SCOPED_TRACE(running ? "while Mirelo runs" : "before Mirelo starts");
    // Both passes use the same home. Without this the second pass would start from the settings
    // file the first one left behind, with "Gain" already stored, and would prove nothing about
    // its own step.
    fs::remove_all(home.path() / "Library");
    Rig m({.world = world, .launch = running, .settle = 0, .home = home.path()});
    int notices = 0;
    std::optional<double> gainSeen;
    // Scheduled between the start at 0 and the step at 1, so that the old value is read first and
    // a stale copy of the settings would be caught later. The observer is added in both passes; in
    // the second one a count of zero therefore means that no notice was sent, not that nobody was
    // listening.
    m.at(0.5, [&] {
      // The process has read its settings by now.
      EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("Old"), 1);
      NSNotificationCenter::defaultCenter().addObserver(
          NSUserDefaultsDidChangeNotification, [&](const NSNotification&) {
            ++notices;
            // Read inside the callback because the new value must already be in place when the
            // notice arrives; a notice sent before the change would record 0 here.
            gainSeen = NSUserDefaults::standardUserDefaults().doubleForKey("Gain");
          });
    });
    m.runScriptFile(script, 2);
    // Stored in the file, and in what the process reads, either way.
    EXPECT_EQ(stored()["Gain"], 2.5);
    EXPECT_FALSE(stored().contains("Old"));
    // Both start with the wrong answer, so the checks also fail if the callback below is not run.
    double gainNow = 0;
    bool oldNow = true;
    // The script has already run the clock to 2, so this is scheduled for the present moment and
    // needs the further run to 2.5 to be carried out.
    m.at(2, [&] {
      gainNow = NSUserDefaults::standardUserDefaults().doubleForKey("Gain");
      oldNow = NSUserDefaults::standardUserDefaults().objectForKey("Old").has_value();
    });
    m.runUntil(2.5);
    EXPECT_EQ(gainNow, 2.5);
    EXPECT_FALSE(oldNow);
    EXPECT_TRUE(m.transcript().contains("    1.000  defaults changed outside Mirelo: Gain = 2.5"));
    EXPECT_TRUE(m.transcript().contains("    1.000  defaults changed outside Mirelo: Old removed"));
    // The running program hears of it once, with the new values in place; a program that
    // is not running hears nothing.
    EXPECT_EQ(notices, running ? 1 : 0);
    // An optional keeps "no notice came" apart from "a notice came and the value was 0".
    EXPECT_EQ(gainSeen, running ? std::optional<double>(2.5) : std::nullopt);
  }
}

TEST(ScenarioScript, FingersOnTheBarReachTheAppsElements) {
  Rig rig = MachineWith(kPlayerWorld);
  rig.runScriptFile(R"({"steps": [
    {"at": 0.5, "tap": 36},
    {"at": 1.0, "stroke": [600, 400], "steps": 8, "over": 0.2},
    {"at": 1.5, "finger": "down", "x": 700, "id": 2},
    {"at": 1.6, "finger": "move", "x": 650, "id": 2},
    {"at": 1.7, "finger": "up", "id": 2}
  ]})",
                    2);
  auto bar = rig.world().appByName("Player")->bar;
  // "play" covers 0 to 72, so the tap at 36 lands on it once, and the later strokes, from 600 and
  // 700, begin on the songs instead.
  EXPECT_EQ(sim::FindElement(bar, "play")->fired, 1);
  // A tap without a "hold" lasts 0.08 s, so the finger that went down at 0.5 comes up at 0.58.
  EXPECT_TRUE(rig.world().transcript.contains("    0.580  finger 1 up at x=36.0"));
  // The stroke dragged the songs 200 points, the second finger 50 more.
  EXPECT_EQ(sim::FindElement(bar, "songs")->offset, 250);
  EXPECT_TRUE(rig.world().transcript.contains("    1.700  finger 2 up at x=650.0"));
}

TEST(ScenarioScript, AnApplicationMovesAnElementOfItsBarOrItsModalBar) {
  Rig rig = MachineWith(kPlayerWorld);
  // Both moves at 0.1 take place before the first tap. "songs" is narrowed to 200 to 400, which
  // keeps it clear of the button's new place from 500 to 560, and the tap at 530 hits the button's
  // middle. The tap at 36 goes where the button used to be.
  rig.runScriptFile(R"({"steps": [
    {"at": 0.1, "moveElement": "Player", "element": "songs", "frame": [200, 0, 200, 30]},
    {"at": 0.1, "moveElement": "Player", "element": "play", "frame": [500, 0, 60, 30]},
    {"at": 0.5, "tap": 530},
    {"at": 0.6, "tap": 36},
    {"at": 0.7, "moveElement": "Weather", "element": "week", "frame": [10, 0, 0, 30]},
    {"at": 0.8, "moveElement": "Player", "element": "volume", "frame": [0, 0, 10, 30]},
    {"at": 0.9, "quit": "Player"},
    {"at": 1.0, "moveElement": "Player", "element": "play", "frame": [0, 0, 10, 30]}
  ]})",
                    1.5);
  sim::World& w = rig.world();
  // The button answers where it now is.
  EXPECT_TRUE(w.transcript.contains("    0.100  Player moved “play” to {{500, 0}, {60, 30}}"));
  EXPECT_TRUE(w.transcript.contains("    0.580  Player: “Play” fired")) << w.transcript.text();
  // No child covers x=36 any longer, so the touch falls to the root element of the bar. This would
  // fail if touches were still looked up by the old frames.
  EXPECT_TRUE(w.transcript.contains(
      "    0.600  finger 1 down at x=36.0 on Player FunctionRowTopLevelElement"));
  // Weather's modal bar is not presented at this time, yet its element can be moved, and a width
  // of zero is accepted just as it is in a world file.
  EXPECT_EQ(sim::FindElement(w.appByName("Weather")->modalBar, "week")->frame,
            CGRect(10, 0, 0, 30));
  // An element name that does not exist is reported in the transcript when the step runs, not
  // refused when the script is parsed, and the script carries on. An application unknown to the
  // world is refused by the parser, but one that has quit meanwhile, like Player at 1.0, can only
  // be noticed at run time.
  EXPECT_TRUE(
      w.transcript.contains("    0.800  script: moveElement Player: it has no element “volume”"));
  EXPECT_TRUE(w.transcript.contains("    1.000  script: moveElement Player: it is not running"));
}

TEST(ScenarioScript, ApplicationsLaunchQuitAndComeBack) {
  Rig rig = MachineWith(kPlayerWorld);
  // The two forms of launch differ: a string names an application that the world already
  // describes, while an object describes a new one. After that, "Clock" can be named by later
  // steps even once it has quit.
  rig.runScriptFile(R"({"steps": [
    {"at": 1, "launch": "Planner"},
    {"at": 1.5, "quit": "Planner"},
    {"at": 2, "launch": "Planner", "activate": false},
    {"at": 2.5, "launch": {"name": "Clock", "policy": "accessory"}},
    {"at": 3, "hide": "Player"},
    {"at": 3.5, "quit": "Clock"},
    {"at": 3.6, "activate": "Clock"},
    {"at": 4, "present": "Weather"}
  ]})",
                    5);
  sim::World& w = rig.world();
  auto lines = w.transcript.matching("launched Planner");
  // Asserted before the two lines are indexed. Both launches of Planner must be recorded, as the
  // second starts it again after a quit and does not bring back the old process.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("    1.000  launched Planner (pid ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("    2.000  launched Planner (pid ", 0), 0u) << lines[1];
  EXPECT_NE(lines[0], lines[1]) << "a relaunch gets a new process id";
  EXPECT_TRUE(w.transcript.contains("    1.000  Planner is frontmost"));
  auto planner = w.appByName("Planner");
  ASSERT_TRUE(planner);
  // The relaunched application is built from the entry under installedApps, so its identifier and
  // its bundle on disk are there again after the quit.
  EXPECT_EQ(planner->bundleID, "com.example.planner");
  EXPECT_TRUE(fs::is_directory(planner->bundlePath));
  EXPECT_NE(w.frontmost, planner) << "launched without activating";
  EXPECT_TRUE(w.appByName("Player")->hidden);
  // Quitting takes an application out of the list of running ones, so a lookup by name finds
  // nothing. The activate step after it then has no target and leaves a line in the transcript
  // instead of stopping the script.
  EXPECT_EQ(w.appByName("Clock"), nullptr);
  EXPECT_TRUE(w.transcript.contains("    3.600  script: activate Clock: it is not running"));
  EXPECT_TRUE(w.appByName("Weather")->modalPresented);
}

TEST(ScenarioScript, ACooperatingAppAnswersThePointerPosts) {
  Rig rig = MachineWith(kPlayerWorld);
  // These posts are scheduled before runScriptFile because that call runs the clock up to 4. They
  // stand in for Mirelo, which is not started on this rig.
  rig.at(1.0,
         [&] { rig.world().postDistributed("local.mirelo.pointer", "150.0 700.0", "Mirelo"); });
  rig.at(2.0,
         [&] { rig.world().postDistributed("local.mirelo.pointer", "400.0 900.0", "Mirelo"); });
  rig.at(3.0, [&] { rig.world().postDistributed("local.mirelo.pointer", "-1", "Mirelo"); });
  rig.runScriptFile(
      R"({"steps": [{"at": 0.5, "cooperate": "Weather", "holdOver": [[100, 300]], "answerAfter": 0.01}]})",
      4);
  auto answers = rig.world().transcript.matching("local.mirelo.hold");
  // Three posts but two answers: the "-1" at 3.0 gets none. 150 lies within the range 100 to 300
  // and is answered with 1, 400 lies outside it and is answered with 0, and each answer comes the
  // configured 0.01 s after its post.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], "    1.010  notification local.mirelo.hold “1” from Weather");
  EXPECT_EQ(answers[1], "    2.010  notification local.mirelo.hold “0” from Weather");
}

TEST(ScenarioScript, MachineStepsChangeTheWorld) {
  Rig rig = MachineWith(kPlayerWorld);
  // The order of the first two steps matters: the picture at 0.6 has to be taken after the bar
  // fell asleep at 0.5 for the colour check at the end to mean anything.
  rig.runScriptFile(R"({"steps": [
    {"at": 0.5, "bar": "sleep"},
    {"at": 0.6, "picture": "asleep"},
    {"at": 1.0, "mode": "functionKeys"},
    {"at": 1.1, "preference": "com.apple.dock", "key": "tile", "value": {"path": "${HOME}/A"}},
    {"at": 1.2, "trust": false},
    {"at": 1.3, "alertAnswer": "OK"},
    {"at": 1.3, "menuChoice": ["Keep", "Now"]},
    {"at": 1.4, "note": "done"}
  ]})",
                    2);
  sim::World& w = rig.world();
  EXPECT_TRUE(w.bar.asleep);
  EXPECT_EQ(w.bar.mode, sim::PresentationMode::FunctionKeys);
  // The mode is kept in two places, on the bar and in the preference that programs read, and the
  // step must change both, just as a world file sets both.
  EXPECT_EQ(*w.CFPreferencesValue("com.apple.touchbar.agent", "PresentationModeGlobal")->string(),
            "functionKeys");
  auto tile = w.CFPreferencesValue("com.apple.dock", "tile");
  ASSERT_TRUE(tile && tile->dictionary());
  // ${HOME} is expanded inside script values too, even when it is nested in a dictionary.
  EXPECT_EQ(*tile->dictionary()->at("path").string(), rig.home().string() + "/A");
  EXPECT_FALSE(w.trusted);
  // The answers wait in queues until the program asks for them. Mirelo was not started here, so
  // nothing has taken them yet and they can be checked as they were given.
  EXPECT_EQ(w.program().alertAnswers, std::deque<std::string>{"OK"});
  ASSERT_EQ(w.program().menuChoices.size(), 1u);
  EXPECT_EQ(w.program().menuChoices[0], (std::vector<std::string>{"Keep", "Now"}));
  EXPECT_TRUE(w.transcript.contains("    1.400  note: done"));
  ASSERT_EQ(w.film.size(), 1u);
  EXPECT_EQ(w.film[0].label, "asleep");
  EXPECT_DOUBLE_EQ(w.film[0].seconds, 0.6);
  // A sleeping bar is dark in its picture.
  EXPECT_EQ(w.film[0].picture->colorAt(100, 30), CGColor::black());
}

TEST(ScenarioScript, APreferenceStepRemovesWithNull) {
  // The key is set by the world first, so that its absence afterwards is the work of the step. As
  // the whole value, null means removal; inside an array it is refused.
  Rig rig = MachineWith(R"({"preferences": {"com.apple.dock": {"autohide": true}}})");
  rig.runScriptFile(
      R"({"steps": [{"at": 0.5, "preference": "com.apple.dock", "key": "autohide", "value": null}]})",
      1);
  EXPECT_FALSE(rig.world().CFPreferencesValue("com.apple.dock", "autohide").has_value());
  EXPECT_TRUE(
      rig.world().transcript.contains("    0.500  preference com.apple.dock autohide removed"));
}

TEST(ScenarioScript, NoPicturesBeforeTheBarAppears) {
  Rig rig = MachineWith(R"({"bar": {"appearsAfter": 1}})");
  const Script script = rig.runScriptFile(
      R"({"steps": [{"at": 0.5, "picture": "early"}, {"at": 1.5, "picture": "late"}]})", 2);
  // The picture asked for at 0.5 is left out and does not produce an empty frame, because the bar
  // appears at 1. The entry at index 0 is therefore the later one.
  ASSERT_EQ(rig.world().film.size(), 1u);
  EXPECT_EQ(rig.world().film[0].label, "late");
  // These two describe the script and not the run: it asks for pictures even though one of them
  // was not taken, and its last event is at 1.5 although the machine ran on to 2.
  EXPECT_TRUE(script.pictures);
  EXPECT_DOUBLE_EQ(script.lastEvent, 1.5);
}

// ---- the shipped files and the documentation

TEST(ScenarioBuiltIn, TheShippedScenariosAreTheBuiltInOnes) {
  const fs::path dir = fs::path(MIRELO_SOURCE_DIR) / "scenarios";
  // Parsed values are compared, not text, so differences in layout do not matter, but a value
  // changed in one copy and not in the other does. Whoever edits a shipped file has to change the
  // built-in text with it.
  EXPECT_EQ(ReadJsonFile(dir / "macbook.json"), ParseJsonText(BuiltInWorldText(), "built-in"));
  EXPECT_EQ(ReadJsonFile(dir / "demo.json"), ParseJsonText(BuiltInDemoText(), "built-in"));
}

TEST(ScenarioBuiltIn, TheMacBookHasWhatTheDemoNeeds) {
  Rig rig = MachineWith(BuiltInWorldText());
  sim::World& w = rig.world();
  ASSERT_EQ(w.screens.size(), 1u);
  EXPECT_EQ(w.screens[0].frame, CGRect(0, 0, 1440, 900));
  EXPECT_EQ(w.screens[0].sizeMM.width, 286);
  EXPECT_EQ(w.bar.size.width, 1085);
  // Asserted because the name and the bar are read through this pointer in the lines that follow.
  ASSERT_TRUE(w.frontmost);
  EXPECT_EQ(w.frontmost->name, "Music");
  auto bar = w.frontmost->bar;
  int buttons = 0;
  for (const auto& c : bar->children)
    if (c->kind == sim::ElementKind::Button) {
      ++buttons;
      EXPECT_LE(c->frame.width(), 120);
      EXPECT_FALSE(c->title.empty());
    }
  EXPECT_GE(buttons, 3);
  EXPECT_TRUE(sim::FindElement(bar, "volume")->kind == sim::ElementKind::Slider);
  EXPECT_GE(sim::FindElement(bar, "tracks")->itemCount, 100);
  EXPECT_TRUE(w.appByBundleID("com.apple.dock"));
  EXPECT_GE(w.installedApps.size(), 2u);
  // This has to hold together with the check on bundles below: the preference lists what the dock
  // shows, and each entry must lead to an application folder that really exists in the home.
  auto pinned = w.CFPreferencesValue("com.apple.dock", "persistent-apps");
  ASSERT_TRUE(pinned && pinned->array());
  // More tiles than the bar holds (Finder and the trash come with them).
  EXPECT_GT(pinned->array()->size() * 37, w.bar.size.width);
  // Pinned apps point at real bundles in the home.
  for (const auto& tile : *pinned->array()) {
    std::string url = *tile.dictionary()
                           ->at("tile-data")
                           .dictionary()
                           ->at("file-data")
                           .dictionary()
                           ->at("_CFURLString")
                           .string();
    // The prefix is asserted before it is cut off; it is 7 characters long. What follows is used
    // as a path without decoding, so a pinned path has to be written without percent escapes to
    // pass.
    ASSERT_EQ(url.rfind("file://", 0), 0u);
    EXPECT_TRUE(fs::is_directory(url.substr(7))) << url;
  }
}

// The shipped timer scenario: a cover over another application's full-width bar, a
// click through it, the live surface verified, the bar's sleep and the idle leave.
TEST(ScenarioBuiltIn, TheTimerScenarioShowsTheCoverTheLiveSurfaceAndTheSleep) {
  const fs::path dir = fs::path(MIRELO_SOURCE_DIR) / "scenarios";
  // Mirelo is started here and settle is 0, so the times in the script count from the program's
  // own start.
  Rig rig({.world = ReadText(dir / "timer.json"), .launch = true, .settle = 0});
  rig.runScriptFile(ReadText(dir / "timer-script.json"), 12);
  const auto log = rig.logLines();
  const auto& transcript = rig.world().transcript;
  // Finds the first log line that contains the text and returns its time. stod reads the number at
  // the start of the line and ignores the rest, and taking off the constant makes the result
  // comparable with the times in the transcript. The result is -1 when no line matches, and the
  // checks for a time later than another are the ones that catch this, since the upper limits
  // alone would pass.
  auto logAt = [&](const std::string& piece) {
    std::istringstream in(rig.machine().log());
    std::string line;
    while (std::getline(in, line))
      if (line.find(piece) != std::string::npos) return std::stod(line) - 788950800.0;
    return -1.0;
  };

  // The cover's frames: the timer's full-height buttons and list items showing at least
  // 16 points of their width (the list cuts its last one).
  auto timer = rig.world().appByName("Timer");
  // The expected number is worked out from the timer's own bar and not written as a figure, so the
  // scenario file can gain or lose buttons without breaking this test.
  std::size_t wide = 0;
  for (const auto& e : timer->modalBar->children) {
    if (e->kind == sim::ElementKind::Button) wide += e->frame.width() >= 16;
    for (long i = 0; i < e->itemCount; ++i) {
      // An item is cut to the list's frame before it is measured. One that lies wholly outside
      // gives an empty rectangle, and one cut by the edge counts only if 16 points of it are still
      // visible.
      const CGRect shown = e->itemFrame(i).intersection(e->frame);
      wide += !shown.isEmpty() && shown.width() >= 16;
    }
  }
  // Whole lines are compared, so both the wording and the number of frames must match, and the
  // cover must have been shown exactly twice.
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "cover shown, " + std::to_string(wide) + " frames from the picture"),
            2);
  // The click went through the cover to the centre of the Start button.
  EXPECT_TRUE(transcript.contains("posted touch down at x=170.0 on Timer Button “Start”"));
  EXPECT_TRUE(transcript.contains("Timer: “Start” fired"));
  // The live surface once the timer's bar went, confirmed within 1.5 s.
  const double live = std::stod(transcript.matching("Mirelo presented bar “cursor”")[0]);
  EXPECT_GT(logAt("beacon confirmed"), live);
  EXPECT_LE(logAt("beacon confirmed") - live, 1.5);
  // Asleep and awake, with the notice above the bottom of the screen meanwhile.
  EXPECT_EQ(
      std::count(log.begin(), log.end(),
                 "the Touch Bar has gone to sleep; it ignores touches until a key is pressed"),
      1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "the Touch Bar is awake again"), 1);
  // The text starts in the middle of the frame so that the horizontal place is left open, while
  // the height above the bottom, 102, and the size of 345 by 32 are fixed. The pixel check near
  // the end uses the same 102.
  EXPECT_TRUE(
      transcript.contains(", 102}, {345, 32}} level 1000, ignores the mouse showing “Touch Bar "
                          "已休眠，按一下键盘任意键（如 "
                          "Shift）唤醒”"));
  // Eight seconds after the last touch the pointer leaves.
  const double touched = std::stod(transcript.matching("posted touch up")[0]);
  // The lower limit shows that the pointer does not leave early. The upper one allows 0.15 s for
  // the program to notice that the time is up.
  EXPECT_GT(logAt("leave bar") - touched, 8);
  EXPECT_LE(logAt("leave bar") - touched, 8.15);

  // The film: the cover and the live surface carry the beacon, the sleeping bar is dark.
  const auto& film = rig.world().film;
  ASSERT_EQ(film.size(), 6u);
  EXPECT_EQ(film[0].label, "cover with the pointer");
  EXPECT_EQ(film[2].label, "live surface");
  EXPECT_EQ(film[3].label, "asleep: the notice on the screen above the dark bar");
  // Frame 3 is left out because it is a composite with the screen above the bar, and frame 5
  // because the pointer has left by then. The beacon is looked for near the lower left corner as a
  // dim green without any red, and a range is used because its exact brightness may vary.
  for (int i : {0, 1, 2, 4}) {
    const auto& picture = *film[i].picture;
    const CGColor beacon = picture.colorAt(1, 58);
    EXPECT_TRUE(beacon.green > 0.04 && beacon.green < 0.25 && beacon.red == 0) << film[i].label;
  }
  // The sleeping bar, dark beneath the screen (2880 pixels wide, 1800 high, 48 between),
  // and the notice on the screen: its dark box 102 points up, in the middle.
  const auto& both = *film[3].picture;
  // The width is asserted because the coordinates below are worked out from it: two pixels to a
  // point, with the bar centred beneath the screen.
  ASSERT_EQ(both.pixelsWide(), 2880);
  bool dark = true;
  // The bar is 1085 points wide, so 2170 pixels, and starts at (2880 - 2170) / 2 = 355. The row is
  // 30 pixels into it, halfway down its 60. Sampling every seventh pixel keeps the loop short
  // while still crossing the whole width.
  for (int x = 0; x < 2170; x += 7)
    dark = dark && both.colorAt(355 + x, 1800 + 48 + 30) == CGColor::black();
  EXPECT_TRUE(dark);
  // Rows count down from the top of the picture, so 102 points above the bottom of the screen is
  // row 1800 - 204 = 1596. Two pixels above that row lies inside the box and two below lies on the
  // desktop, which places the box's lower edge to within a few pixels.
  const CGColor box = both.colorAt(1440, 1800 - 2 * 102 - 2);
  const CGColor below = both.colorAt(1440, 1800 - 2 * 102 + 2);
  EXPECT_LT(box.blue, 0.2);
  EXPECT_GT(below.blue, 0.5);
  EXPECT_NE(film[5].picture->colorAt(1, 58), film[2].picture->colorAt(1, 58))
      << "no beacon once the pointer left";
}

// The fenced examples of docs/scenarios.md: tag ("world" or "script"), name and text.
struct Example {
  std::string tag, name, text;
  // The line of the opening fence, used in failure messages and to give each example a file name
  // of its own.
  int line;
};

// Returns the examples in the order of the document, which the caller depends on. JSON blocks that
// carry neither tag are reported through untagged, so that an example whose tag was forgotten or
// misspelt is not skipped in silence.
std::vector<Example> DocExamples(std::vector<std::string>* untagged) {
  std::ifstream in(fs::path(MIRELO_SOURCE_DIR) / "docs/scenarios.md");
  std::vector<Example> out;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // An opening fence: ``` then the language, a tag and a name, split by spaces.
    if (line.rfind("```", 0) != 0 || line.size() == 3) continue;
    // The block's words are read whatever its language is, because its body has to be consumed
    // too; otherwise its closing fence and its contents would be looked at as ordinary lines.
    // Words that are missing leave their strings empty, so a script without a name gets the empty
    // name.
    std::istringstream words(line.substr(3));
    std::string language, tag, name;
    words >> language >> tag >> name;
    Example e{tag, name, "", number};
    // Reads up to a line that is exactly the closing fence, counting as it goes. The fence itself
    // ends the loop uncounted, which is why the number is raised once more afterwards; without
    // that, every later example would be reported too far up.
    while (std::getline(in, line) && line != "```") {
      ++number;
      e.text += line + "\n";
    }
    ++number;
    // Blocks in other languages, such as shell commands, match neither branch and are dropped on
    // purpose.
    if (language == "json" && (e.tag == "world" || e.tag == "script"))
      out.push_back(e);
    else if (language == "json")
      untagged->push_back("line " + std::to_string(e.line));
  }
  return out;
}

TEST(ScenarioDocs, EveryExampleRuns) {
  std::vector<std::string> untagged;
  auto examples = DocExamples(&untagged);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(untagged.empty()) << "json blocks that are neither world nor script examples: "
                                << untagged.front();
  TempDir dir;
  // Filled as the loop goes along, so a script can use only a world that stands above it in the
  // document. If a name is used again, later scripts get the newer world.
  std::map<std::string, fs::path> worlds;
  int scripts = 0;
  for (const auto& e : examples) {
    SCOPED_TRACE("docs/scenarios.md line " + std::to_string(e.line));
    // The files stay in the folder for the whole test because a world written in one pass is used
    // again by the scripts that follow it.
    auto file = dir.write("example-" + std::to_string(e.line) + ".json", e.text);
    std::vector<std::string> args = {"--home", (dir.path() / "home").string(), "--out",
                                     (dir.path() / "out").string()};
    if (e.tag == "world") {
      ASSERT_FALSE(e.name.empty()) << "world examples are named";
      worlds[e.name] = file;
      // A world has no script that would end the run, so it is given one second, enough to show
      // that Mirelo starts on it.
      args.insert(args.end(), {"--world", file.string(), "--until", "1"});
    } else {
      ++scripts;
      // A script without a name gets no "--world" and runs on the built-in world, so its steps may
      // use just the applications found there.
      if (!e.name.empty()) {
        ASSERT_EQ(worlds.count(e.name), 1u) << "no world example named " << e.name << " above";
        args.insert(args.end(), {"--world", worlds[e.name].string()});
      }
      args.insert(args.end(), {"--script", file.string()});
    }
    // Settings and bundles from the previous example are cleared away, so each example works on
    // its own and in any order a reader may try it.
    fs::remove_all(dir.path() / "home");
    std::ostringstream out, err;
    ASSERT_EQ(RunMireloSim(ProgramMain, args, out, err), 0) << err.str();
    std::string transcript = ReadText(dir.path() / "out/transcript.txt");
    // Steps that could not be carried out leave a line marked "script: " in the transcript while
    // the command still ends with status 0, so the status alone would not show that an example
    // does nothing.
    EXPECT_EQ(transcript.find("script: "), std::string::npos)
        << "a step found its application not running:\n"
        << transcript;
    EXPECT_NE(transcript.find("Mirelo starts"), std::string::npos);
    // A plain search of the text is enough to tell that the example asks for a picture, in which
    // case the film strip must have been written.
    if (e.text.find("\"picture\"") != std::string::npos) {
      EXPECT_TRUE(fs::exists(dir.path() / "out/filmstrip.png"));
    }
  }
  // Lower limits guard against a loop that passes because it found nothing, for instance after the
  // way examples are fenced in the document has changed.
  EXPECT_GE(worlds.size(), 5u);
  EXPECT_GE(scripts, 5);
}

}  // namespace
