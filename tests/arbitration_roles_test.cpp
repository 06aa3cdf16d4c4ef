// Bar apps and their roles: which applications are found showing bars of their own and
// remembered, the inspection of the role holders by the role tick, and the roles menu.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "arbitration/BarApp.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "support/BarApps.h"

using bar_apps::kRoles;
using bar_apps::kTunes;
using bar_apps::kWeather;
using testing_support::Rig;
using testing_support::RigOptions;

namespace {

std::shared_ptr<NSRunningApplication> RunningNamed(const std::string& name) {
  for (const auto& app : NSWorkspace::shared().runningApplications())
    if (app->localizedName() == name) return app;
  return nullptr;
}

// A defaults dictionary as key → string value.
std::map<std::string, std::string> StoredDict(const std::string& key) {
  std::map<std::string, std::string> out;
  if (auto d = NSUserDefaults::standardUserDefaults().dictionaryForKey(key))
    for (const auto& [k, v] : *d)
      out[k] = v.string() ? *v.string() : "?";
  return out;
}

// Top-level bar reads the machine answered so far.
std::uint64_t TopLevelReads(Rig& rig) {
  return rig.world().accessibilityReads["AXFunctionRowTopLevelElements"];
}

}  // namespace

TEST(BarApps, KeysAndNamesComeFromTheBundleOrTheExecutable) {
  Rig rig(bar_apps::World(R"(
    {"name": "Weather", "bundleID": "com.example.weather"},
    {"name": "Helper", "bundleID": null,
     "bundlePath": "Applications/Suite.app/Contents/Helpers/Helper.app",
     "executablePath": "Applications/Suite.app/Contents/Helpers/Helper.app/Contents/MacOS/helper"},
    {"name": "Tool", "bundleID": null, "bundlePath": null, "executablePath": "bin/tool"})"));
  struct Case {
    const char* app;
    const char* key;
    const char* name;
  };
  for (const Case& c : {Case{"Weather", "com.example.weather", "Weather"},
                        // The outermost bundle names a program inside it.
                        Case{"Helper", "helper", "Suite"},
                        // Without a bundle: the executable's file name and the app's name.
                        Case{"Tool", "tool", "Tool"}}) {
    SCOPED_TRACE(c.app);
    auto app = RunningNamed(c.app);
    ASSERT_TRUE(app);
    EXPECT_EQ(AppKey(*app), c.key);
    EXPECT_EQ(AppName(*app), c.name);
  }
}

TEST(BarApps, TheScanRemembersTrayItemsAndBarsOfBackgroundApplicationsOnly) {
  Rig rig(bar_apps::World(kWeather + "," + R"(
    {"name": "Overlay", "bundleID": "com.example.overlay", "policy": "accessory",
     "modalBar": {"children": [{"title": "Done"}]}, "modalPresented": true},
    {"name": "Panel", "bundleID": "com.example.panel", "frontmost": false,
     "modalBar": {"children": [{"title": "Close"}]}, "modalPresented": true},
    {"name": "Idle", "bundleID": "com.example.idle", "policy": "accessory"})"));
  // Weather has a tray item, Overlay is a background app with a bar up. The regular
  // Editor (its bar in front) and Panel (a bar over the whole bar, but no tray item) are
  // not bar apps; neither are Mirelo and the Control Strip, whose tray holds buttons.
  EXPECT_EQ(StoredDict("KnownBarApps"),
            (std::map<std::string, std::string>{{"com.example.overlay", "Overlay"},
                                                {"com.example.weather", "Weather"}}));
  EXPECT_FALSE(rig.delegate()->scanningApps);
}

TEST(BarApps, AnInspectionFindsTheBarAndTheTrayButtonAZeroWidthTrayItemIsPartOfTheBar) {
  struct Case {
    const char* trayItem;
    bool barUp, trayButton;
  };
  for (const Case& c :
       {Case{R"({"width": 44, "children": [{"title": "22°", "width": 44}]})", false, true},
        Case{R"({"frame": [0, 0], "children": [{"title": "22°"}]})", true, false}}) {
    SCOPED_TRACE(c.trayItem);
    Rig rig(bar_apps::World(R"({"name": "Ticker", "bundleID": "com.example.ticker",
                                "policy": "accessory", "trayItems": [)" +
                            std::string(c.trayItem) + "]}"));
    BarApp app;
    app.pid = RunningNamed("Ticker")->processIdentifier();
    bool found = false;
    rig.onMain([&] { found = InspectBarApp(app, 1085); });
    EXPECT_TRUE(found);
    EXPECT_EQ(app.barUp, c.barUp);
    EXPECT_EQ(static_cast<bool>(app.trayButton), c.trayButton);
    EXPECT_EQ(app.contents.empty(), !c.barUp);
    if (c.barUp) {
      EXPECT_NE(app.contents.find("AXButton 22°"), std::string::npos) << app.contents;
    }
  }
}

// An inspection starts from nothing: a record inspected again keeps nothing of the
// earlier reading, whether the new one succeeds or fails part-way (here for "Stuck",
// Weather's twin whose elements' children cannot be read: the top-level elements are
// read, then the reads fail).
TEST(BarApps, AnInspectionAgainKeepsNothingOfTheEarlierOneEvenWhenItFailsPartWay) {
  std::string stuck = kWeather;
  for (auto [from, to] : {std::pair<std::string, std::string>{R"("Weather")", R"("Stuck")"},
                          {"com.example.weather", "com.example.stuck"},
                          {R"("policy")", R"("failingRequests": ["AXChildren"], "policy")"}})
    stuck.replace(stuck.find(from), from.size(), to);
  Rig rig(bar_apps::World(kWeather + "," + stuck));
  BarApp app;
  app.pid = RunningNamed("Weather")->processIdentifier();
  bool found = false;
  rig.onMain([&] { found = InspectBarApp(app, 1085); });
  ASSERT_TRUE(found);
  ASSERT_TRUE(app.barUp && app.trayButton);
  const std::string first = app.contents;
  EXPECT_NE(first.find("AXButton Today"), std::string::npos) << first;
  rig.onMain([&] { found = InspectBarApp(app, 1085); });
  EXPECT_TRUE(found);
  EXPECT_EQ(app.contents, first);

  app.pid = RunningNamed("Stuck")->processIdentifier();
  const std::size_t before = rig.transcript().matching("Stuck failed").size();
  rig.onMain([&] { found = InspectBarApp(app, 1085); });
  EXPECT_GT(rig.transcript().matching("Stuck failed the accessibility request AXChildren").size(),
            before);
  EXPECT_FALSE(found);
  EXPECT_FALSE(app.barUp);
  EXPECT_FALSE(app.trayButton);
  EXPECT_EQ(app.contents, "");
}

TEST(BarApps, TheRoleTickInspectsTheRoleHoldersOnly) {
  struct Case {
    const char* roles;
    bool inspects;
  };
  for (const Case& c : {Case{"{}", false}, Case{R"({"com.example.gone": "info"})", false},
                        Case{R"({"com.example.weather": "info"})", true}}) {
    SCOPED_TRACE(c.roles);
    Rig rig(RigOptions{.world = bar_apps::World(kWeather, c.roles), .settle = 1.5});
    const std::uint64_t before = TopLevelReads(rig);
    rig.runFor(5);
    // No look for bar apps comes within 30 s of the first.
    EXPECT_EQ(TopLevelReads(rig) > before, c.inspects);
    EXPECT_EQ(rig.delegate()->infoApps.size(), c.inspects ? 1u : 0u);
  }
}

TEST(BarApps, TheRoleTickSortsTheRunningRoleHoldersIntoOperateAndInfoApps) {
  Rig rig(RigOptions{.world = bar_apps::World(kWeather + "," + kTunes, kRoles), .settle = 1.5});
  auto d = rig.delegate();
  ASSERT_EQ(d->infoApps.size(), 1u);
  ASSERT_EQ(d->operateApps.size(), 1u);
  const BarApp& weather = d->infoApps[0];
  EXPECT_EQ(weather.key, "com.example.weather");
  EXPECT_EQ(weather.name, "Weather");
  EXPECT_TRUE(weather.barUp);
  EXPECT_TRUE(weather.trayButton);
  EXPECT_NE(weather.contents.find("AXButton Today 150 100;"), std::string::npos)
      << weather.contents;
  const BarApp& tunes = d->operateApps[0];
  EXPECT_EQ(tunes.key, "com.example.tunes");
  EXPECT_FALSE(tunes.barUp);
  EXPECT_TRUE(tunes.trayButton);
  EXPECT_FALSE(d->checkingRoles);

  // A quit role holder leaves its list at the next tick.
  rig.step(R"({"quit": "Weather"})", 1.1);
  EXPECT_TRUE(d->infoApps.empty());
}

TEST(BarApps, TheRolesMenuListsTheKnownAppsWithTheirRolesAndStoresTheChoice) {
  Rig rig(bar_apps::World(kWeather + "," + kTunes, R"({"com.example.weather": "info"})"));
  rig.step(
      R"({"menu": ["Touch Bar 上的程序", "Weather：信息类", "操作类：鼠标移到 bar 上才显示"]})");
  EXPECT_TRUE(rig.transcriptHas(
      "menu “Touch Bar 上的程序” opened: “鼠标不在 bar 上时：显示「信息类」，藏起「操作类」” "
      "(disabled), “鼠标移到 bar 上时：显示「操作类」” (disabled), —, “Tunes” ›, "
      "“Weather：信息类” ›"));
  EXPECT_TRUE(
      rig.transcriptHas("menu “Weather” opened: “信息类：鼠标不在 bar 上时显示” ✓, "
                        "“操作类：鼠标移到 bar 上才显示”, “不区分”"));
  EXPECT_TRUE(rig.logHas("role of com.example.weather: operate"));
  EXPECT_EQ(StoredDict("BarAppRoles"),
            (std::map<std::string, std::string>{{"com.example.weather", "operate"}}));
  // The role tick ran at once: Weather is an operate app now.
  rig.runFor(0.2);
  ASSERT_EQ(rig.delegate()->operateApps.size(), 1u);
  EXPECT_EQ(rig.delegate()->operateApps[0].key, "com.example.weather");

  // "不区分" takes the role away.
  rig.step(R"({"menu": ["Touch Bar 上的程序", "Weather：操作类", "不区分"]})", 0.2);
  EXPECT_TRUE(
      rig.transcriptHas("menu “Weather” opened: “信息类：鼠标不在 bar 上时显示”, "
                        "“操作类：鼠标移到 bar 上才显示” ✓, “不区分”"));
  EXPECT_TRUE(rig.logHas("role of com.example.weather: none"));
  EXPECT_TRUE(StoredDict("BarAppRoles").empty());
  EXPECT_TRUE(rig.delegate()->operateApps.empty());
}

TEST(BarApps, TheRolesMenuSaysSoWhenNoBarAppIsKnownAndLooksAgain) {
  Rig rig(bar_apps::World(""));
  const std::uint64_t before = TopLevelReads(rig);
  rig.onMain([&] { rig.world().chooseStatusMenuItem({"Touch Bar 上的程序", "?"}); }, 0.5);
  EXPECT_TRUE(rig.transcriptHas(
      "menu “Touch Bar 上的程序” opened: “鼠标不在 bar 上时：显示「信息类」，藏起「操作类」” "
      "(disabled), “鼠标移到 bar 上时：显示「操作类」” (disabled), —, "
      "“还没发现会盖住 Touch Bar 的程序” (disabled)"));
  // Opening the menu looked for bar apps again.
  EXPECT_GT(TopLevelReads(rig), before);
}

// The known applications are listed as the user's language sorts them, without regard
// to case: in Chinese (the machine's language unless the world says otherwise) the Han
// names first, by pinyin (bei, di, ri, tian, yin, zhao), then the Latin ones with
// accented letters beside their base letters; in English the Han names come after the
// Latin ones, in the order of their code points; in Swedish Å and Ö follow Z.
TEST(BarApps, TheRolesMenuSortsTheNamesAsTheUsersLanguageDoes) {
  // Stored in this order (by key), which is no language's.
  const std::vector<std::string> names = {"Zebra",  "天气", "apple", "Éclair",   "照片",
                                          "Banana", "地图", "echo",  "Ångström", "备忘录",
                                          "Öl",     "音乐", "日历"};
  struct Case {
    const char* language;  // none: the machine's own
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {nullptr,
       {"备忘录", "地图", "日历", "天气", "音乐", "照片", "Ångström", "apple", "Banana", "echo",
        "Éclair", "Öl", "Zebra"}},
      {"en-US",
       {"Ångström", "apple", "Banana", "echo", "Éclair", "Öl", "Zebra", "地图", "备忘录", "天气",
        "日历", "照片", "音乐"}},
      {"sv",
       {"apple", "Banana", "echo", "Éclair", "Zebra", "Ångström", "Öl", "地图", "备忘录", "天气",
        "日历", "照片", "音乐"}},
  };
  nlohmann::json known = nlohmann::json::object();
  for (std::size_t i = 0; i < names.size(); ++i)
    known["com.example.app" + std::string(i < 10 ? "0" : "") + std::to_string(i)] = names[i];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language ? c.language : "the machine's language");
    nlohmann::json more = {{"defaults", {{"KnownBarApps", known}}}};
    if (c.language) more["language"] = c.language;
    Rig rig(bar_apps::World("", "{}", more.dump()));
    rig.onMain([&] { rig.world().chooseStatusMenuItem({"Touch Bar 上的程序", "?"}); }, 0.5);
    std::string items;
    for (const auto& name : c.order)
      items += ", “" + name + "” ›";
    const auto opened = rig.transcript().matching("menu “Touch Bar 上的程序” opened: ");
    ASSERT_EQ(opened.size(), 1u);
    // The two lines of help and a separator, then the applications.
    const std::string tail = "(disabled), —" + items;
    const std::string& line = opened.front();
    EXPECT_TRUE(line.size() > tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        << line;
  }
}

TEST(BarApps, AScanStopsBetweenTwoApplicationsWhenATouchBegins) {
  // Weather answers slowly: a touch begins while it is inspected, and Overlay, next in
  // line, is not looked at.
  Rig rig(
      RigOptions{.world = bar_apps::World(R"({"name": "Weather", "bundleID": "com.example.weather",
          "policy": "accessory", "answersAfter": 0.05,
          "trayItems": [{"children": [{"title": "22°"}]}]},
        {"name": "Overlay", "bundleID": "com.example.overlay", "policy": "accessory",
         "modalBar": {"children": [{"title": "Done"}]}, "modalPresented": true})"),
                 .settle = 0.02,
                 .checkEveryItem = false});
  rig.setTouchInProgressForTest(true);
  rig.runFor(1);
  rig.setTouchInProgressForTest(false);
  EXPECT_EQ(StoredDict("KnownBarApps"),
            (std::map<std::string, std::string>{{"com.example.weather", "Weather"}}));
  // No scan starts while a touch is in progress.
  rig.setTouchInProgressForTest(true);
  rig.onMain([&] { rig.delegate()->scanForBarApps(); }, 0);
  EXPECT_FALSE(rig.delegate()->scanningApps);
  rig.setTouchInProgressForTest(false);
}

// Found by the soak (an arrangement made from a role tick whose inspection began before
// a click on the bar): what the tick read across a synthetic touch is dropped, and the
// next tick reads again.
TEST(BarApps, ARoleTickWhoseInspectionSpansATouchIsReadAgainNotApplied) {
  Rig rig(RigOptions{.world = bar_apps::World(
                         testing_support::WorldWith(kWeather, R"({"answersAfter": 0.05})"), kRoles),
                     .settle = 0.1});
  auto d = rig.delegate();
  rig.enterAt(400);
  auto runUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
      rig.runFor(0.01);
    return done();
  };
  ASSERT_TRUE(runUntil([&] { return d->checkingRoles; }));
  rig.step(R"({"click": "left", "hold": 0.03})", 0.1);  // a touch while Weather is read
  ASSERT_FALSE(rig.posted().empty());
  ASSERT_TRUE(runUntil([&] { return !d->checkingRoles; }));
  EXPECT_TRUE(d->infoApps.empty());
  // The next tick, with no touch across it, is applied.
  ASSERT_TRUE(runUntil([&] { return d->checkingRoles; }));
  ASSERT_TRUE(runUntil([&] { return !d->checkingRoles; }));
  ASSERT_EQ(d->infoApps.size(), 1u);
  EXPECT_EQ(d->infoApps[0].name, "Weather");
}
