// The Dock's model on the simulated machine: the pinned entries read from the system
// Dock's preferences, the icons rebuilt from them, the running applications and the
// snapshot of the system Dock, and when the model tells of a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dock/model/DockModel.h"
#include "platform/Notifications.h"
#include "support/DockWorld.h"

using dock_testing::DockWorld;
using Strings = std::vector<std::string>;

namespace {

// ---- Pinned entries

TEST(DockModelKept, PinnedEntriesAreExistingApplicationBundlesAfterFinder) {
  // Of the twelve tiles five are kept. The other seven each fail in one way: a folder tile, no
  // type, no data, a location that is a number, a broken escape, an extension in capitals, and a
  // bundle that is not there. Upper.APP is installed, so it is dropped for its extension alone.
  DockWorld d(R"({
    "installedApps": [
      {"name": "Mail", "bundlePath": "/Applications/Mail.app"},
      {"name": "Notes", "bundlePath": "/Applications/Notes.app"},
      {"name": "Music", "bundlePath": "/Applications/Music.app"},
      {"name": "Upper", "bundlePath": "/Applications/Upper.APP"},
      {"name": "Sticky", "bundlePath": "/Applications/Sticky Notes.app"}
    ],
    "preferences": {"com.apple.dock": {"persistent-apps": [
      {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file:///Applications/Mail.app/"},
        "file-label": "Post", "bundle-identifier": "com.example.mail"}},
      {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "/Applications/Notes.app"}}},
      {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "Applications/Music.app"},
        "file-label": 7, "bundle-identifier": 8}},
      {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file:///Applications/Sticky%20Notes.app/"}}},
      {"tile-type": "directory-tile", "tile-data": {"file-data": {"_CFURLString": "file:///Applications/Mail.app/"}}},
      {"tile-data": {"file-data": {"_CFURLString": "file:///Applications/Mail.app/"}}},
      {"tile-type": "file-tile"},
      {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": 12}}},
      {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file:///Applications/Mail%zz.app/"}}},
      {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file:///Applications/Upper.APP/"}}},
      {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file:///Applications/Gone.app/"}}},
      {"tile-type": "file-tile", "tile-data": {"file-data": {"_CFURLString": "file:///Applications/Mail.app/"},
        "file-label": "Mail again"}}
    ]}}
  })");
  auto model = d.makeModel();
  using Entry = DockModel::KeptEntry;
  // An entry holds location, identifier and name, in that order. The location loses its URL form
  // and trailing slash. Without a usable label the name is the bundle's file name without ".app",
  // so "Sticky%20Notes.app" gives "Sticky Notes". The identifier comes from the tile alone and
  // stays absent when the tile has none.
  const std::vector<Entry> expected = {
      {"/System/Library/CoreServices/Finder.app", "com.apple.finder", "Finder"},
      {"/Applications/Mail.app", "com.example.mail", "Post"},
      {"/Applications/Notes.app", std::nullopt, "Notes"},
      // A relative location is taken from the current folder; a label or identifier that
      // is not a string is not used.
      {"/Applications/Music.app", std::nullopt, "Music"},
      {"/Applications/Sticky Notes.app", std::nullopt, "Sticky Notes"},
      // Entries are neither deduplicated nor checked against running applications.
      {"/Applications/Mail.app", std::nullopt, "Mail again"},
  };
  EXPECT_EQ(model->kept, expected);
}

TEST(DockModelKept, AnythingButAListOfDictionariesGivesFinderAlone) {
  DockWorld d(R"({"installedApps": [{"name": "Mail", "bundlePath": "/Applications/Mail.app"}]})");
  auto model = d.makeModel();
  // A tile that is valid by itself. The first case shows that it is accepted, so when a later case
  // built around it gives Finder alone, the shape of the whole value is the reason.
  const PlistDict mail = {
      {"tile-type", "file-tile"},
      {"tile-data",
       PlistDict{{"file-data", PlistDict{{"_CFURLString", "/Applications/Mail.app"}}}}}};
  struct Case {
    const char* what;
    std::optional<PlistValue> value;
    std::size_t entries;
  };
  // One member that is not a dictionary discards the whole list, even the good tile before it.
  // This differs from a dictionary with missing or wrong contents, which is skipped by itself
  // while its neighbours stay. An absent value removes the preference.
  const std::vector<Case> cases = {
      {"one tile", PlistArray{mail}, 2},
      {"missing", std::nullopt, 1},
      {"a string", "file:///Applications/Mail.app/", 1},
      {"a dictionary", mail, 1},
      {"a list holding a string", PlistArray{mail, "Mail"}, 1},
      {"an empty list", PlistArray{}, 1},
  };
  for (const auto& c : cases) {
    d.onMain([&] {
      d.w().setPreference("com.apple.dock", "persistent-apps", c.value);
      // Calling readKept directly is enough to renew the pinned entries. Each call replaces them,
      // so the tile accepted in the first case does not linger in the later ones.
      model->readKept();
    });
    EXPECT_EQ(model->kept.size(), c.entries) << c.what;
    EXPECT_EQ(model->kept.front().name, "Finder") << c.what;
  }
}

// ---- Pinned icons

TEST(DockModelIcons, FinderIsAlwaysTheFirstPinnedIcon) {
  DockWorld d(R"({"apps": [{"name": "Mail"}], "dock": {}})");
  auto model = d.makeModel();
  // Each icon is written as its group and name, then the names of its processes after "running",
  // then "front" if it is the frontmost. Mail is not pinned here, so it stands among the open
  // icons.
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "open Mail running Mail front", "trash"}));
  d.onMain([&] {
    // Finder has no process in this world, so it counts as closed, yet it must stay when closed
    // pinned icons are switched off. An ordinary pinned application would disappear here.
    model->showsClosedKept = false;
    model->refresh();
  });
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "open Mail running Mail front", "trash"}));
}

TEST(DockModelIcons, AClosedPinnedApplicationShowsOnlyWhenWantedAndRunsInItsPinnedPlace) {
  DockWorld d(R"({
    "apps": [{"name": "Mail", "bundlePath": "/Applications/Mail.app"}, {"name": "Editor"}],
    "installedApps": [{"name": "Music", "bundlePath": "/Applications/Music.app"},
                      {"name": "Notes", "bundlePath": "/Applications/Notes.app"}],
    "dock": {"pinned": ["Mail", "Music", "Notes"]}
  })",
              R"({"steps": [{"at": 1, "launch": "Music"}]})");
  auto model = d.makeModel();
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "kept Mail running Mail", "kept Music",
                                      "kept Notes", "open Editor running Editor front", "trash"}));
  d.onMain([&] {
    // Only Music and Notes go, since they are pinned but not running. Mail keeps its pinned icon
    // because it has a process.
    model->showsClosedKept = false;
    model->refresh();
  });
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "kept Mail running Mail",
                                      "open Editor running Editor front", "trash"}));
  // The launch's notification rebuilds the icons: Music joins in its pinned place.
  d.runFor(1);
  // Music returns between Mail and Editor, not at the end with the open icons, and without an
  // explicit refresh. Notes is still closed and stays hidden, and Editor loses the front to the
  // application just launched.
  EXPECT_EQ(d.icons(*model),
            (Strings{"kept Finder", "kept Mail running Mail", "kept Music running Music front",
                     "open Editor running Editor", "trash"}));
}

TEST(DockModelIcons, AMovedCopyRunsOnThePinnedIconUnlessThePinnedBundleRuns) {
  DockWorld d(R"({
    "apps": [{"name": "Notes copy", "bundleID": "com.example.notes", "bundlePath": "Downloads/Notes.app"}],
    "installedApps": [{"name": "Notes", "bundleID": "com.example.notes", "bundlePath": "/Applications/Notes.app"}],
    "dock": {"pinned": ["Notes"]}
  })",
              R"({"steps": [{"at": 1, "launch": "Notes"}]})");
  // The running copy and the pinned bundle have different locations but the same identifier. As
  // nothing runs from the pinned location, the identifier decides and the copy is shown on the
  // pinned icon.
  auto model = d.makeModel();
  // The copy's location then counts as pinned: it is not shown again among the open.
  EXPECT_EQ(d.icons(*model),
            (Strings{"kept Finder", "kept Notes running Notes copy front", "trash"}));
  // The icon keeps the pinned location and does not take on that of the copy, although the process
  // it shows runs from elsewhere.
  EXPECT_EQ(model->icons[1].url, "/Applications/Notes.app");
  d.runFor(1);
  // Now a process runs from the pinned location itself, and that match goes before the one by
  // identifier. The copy loses the pinned icon and gets one of its own among the open icons.
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "kept Notes running Notes front",
                                      "open Notes copy running Notes copy", "trash"}));
}

TEST(DockModelIcons, AProcessClaimedByOnePinnedEntryIsNotTakenByAnother) {
  DockWorld d(R"({
    "apps": [{"name": "Notes copy", "bundleID": "com.example.notes", "bundlePath": "Downloads/Notes.app"}],
    "dock": {"pinned": [{"path": "/Applications/Notes.app", "label": "Notes", "bundleID": "com.example.notes"},
                        {"path": "/Applications/Notes 2.app", "label": "Notes 2", "bundleID": "com.example.notes"}]},
    "links": {"/Applications/Notes.app": "/Users/Shared/Notes.app", "/Applications/Notes 2.app": "/Users/Shared/Notes.app"},
    "installedApps": [{"name": "Shared", "bundleID": "com.example.notes", "bundlePath": "/Users/Shared/Notes.app"}]
  })");
  // Both pinned paths are links to one bundle and both tiles carry the identifier of the single
  // running copy, so either could claim it. The entries are served in their pinned order: the
  // first takes the process, and the second is shown as closed.
  auto model = d.makeModel();
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "kept Notes running Notes copy front",
                                      "kept Notes 2", "trash"}));
}

TEST(DockModelIcons, TwoProcessesOfOneBundleGiveOneIconWithBoth) {
  DockWorld d(R"({
    "apps": [{"name": "Mail", "bundlePath": "/Applications/Mail.app"},
             {"name": "Term", "bundlePath": "/Applications/Term.app"},
             {"name": "Mail helper", "bundleID": "com.example.mail", "bundlePath": "/Applications/Mail.app"},
             {"name": "Term 2", "bundleID": "com.example.term", "bundlePath": "/Applications/Term.app", "frontmost": true}],
    "dock": {"pinned": ["Mail"]}
  })");
  auto model = d.makeModel();
  // Processes are grouped by the location of their bundle, both on the pinned icon and among the
  // open ones, and are listed in the order of the world's applications. One frontmost process is
  // enough to mark the whole icon as front, as Term 2 does for Term.
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "kept Mail running Mail,Mail helper",
                                      "open Term running Term,Term 2 front", "trash"}));
}

TEST(DockModelIcons, OnlyRegularApplicationsWithABundleGetAnIcon) {
  DockWorld d(R"({
    "apps": [{"name": "tool", "bundlePath": null},
             {"name": "Helper", "policy": "accessory"},
             {"name": "Agent", "policy": "prohibited"}],
    "dock": {}
  })");
  auto model = d.makeModel();
  // The three applications fail for separate reasons: the first is regular but has no bundle, the
  // other two have bundles but are not regular. Only the two fixed icons at the ends are left.
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "trash"}));
}

TEST(DockModelIcons, TheTrashIsLastAndFullOnlyForABooleanTrue) {
  DockWorld d(R"({"apps": [{"name": "Mail"}]})");
  auto model = d.makeModel();
  // The value must be a boolean: the number 1 and the text "YES" do not count, although a looser
  // reading would take both as true. An absent value takes the preference away altogether.
  const std::vector<std::pair<std::optional<PlistValue>, std::string>> cases = {
      {true, "trash full"}, {false, "trash"},        {1, "trash"},
      {"YES", "trash"},     {std::nullopt, "trash"},
  };
  for (const auto& [value, expected] : cases) {
    d.onMain([&] {
      // The preference is written before the refresh in the same step, because the state of the
      // trash is read while the icons are rebuilt.
      d.w().setPreference("com.apple.dock", "trash-full", value);
      model->refresh();
    });
    EXPECT_EQ(d.icons(*model).back(), expected);
    EXPECT_EQ(model->icons.back().name, "废纸篓");
  }
}

// ---- Order of the open icons and the system Dock's snapshot

TEST(DockModelOrder, OpenIconsFollowFirstSightThenTheSystemDocksOrder) {
  DockWorld d(R"({
    "installedApps": [{"name": "Atlas"}, {"name": "Books"}, {"name": "Clock"}],
    "dock": {}
  })",
              R"({"steps": [
    {"at": 1, "launch": "Atlas"},
    {"at": 1.5, "launch": "Books"},
    {"at": 2, "launch": "Clock", "activate": false},
    {"at": 2.2, "dockOrder": ["Clock", "Books"]},
    {"at": 2.2, "badge": "Books", "text": "2"},
    {"at": 6, "quit": "Clock"},
    {"at": 6.5, "launch": "Clock", "activate": false}
  ]})");
  auto model = d.makeModel();
  // By now all three have been launched and the system Dock has changed its order, but polling is
  // still off. The icons therefore stand in the order in which the model first saw them, and no
  // badge is known.
  d.runFor(2.5);
  EXPECT_EQ(d.icons(*model),
            (Strings{"kept Finder", "open Atlas running Atlas", "open Books running Books front",
                     "open Clock running Clock", "trash"}));
  EXPECT_TRUE(model->dockOrder.empty());
  // Once a snapshot lists Clock and Books first, they come first, with Books' badge.
  d.onMain([&] { model->setPolling(true); });
  // Atlas is not in the order set for the system Dock and so follows the two that are. The badge
  // arrives with the same snapshot.
  d.runFor(1);
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "open Clock running Clock",
                                      "open Books running Books front badge 2",
                                      "open Atlas running Atlas", "trash"}));
  // Clock quits and comes back: it was seen again last, and the Dock lists it last.
  d.runFor(5);
  EXPECT_EQ(d.icons(*model),
            (Strings{"kept Finder", "open Books running Books front badge 2",
                     "open Atlas running Atlas", "open Clock running Clock", "trash"}));
  // The model's own order is kept apart from the one shown. Atlas still stands before Books here
  // although the icons show Books first. Clock was dropped when it quit and added at the end when
  // it returned, so an application does not get its old place back.
  EXPECT_EQ(model->openOrder,
            (Strings{d.bundlePath("Atlas"), d.bundlePath("Books"), d.bundlePath("Clock")}));
}

TEST(DockModelOrder, WithoutPermissionTheSnapshotIsEmpty) {
  DockWorld d(
      R"({"trusted": false, "apps": [{"name": "Mail"}], "dock": {"badges": {"Mail": "1"}}})");
  auto model = d.makeModel();
  // The world does have a badge for Mail, so the empty results come from the missing permission
  // and not from an empty Dock. The model must also not be left waiting for a snapshot, and the
  // icons are still built from the running applications.
  d.onMain([&] { model->setPolling(true); }, 1);
  EXPECT_FALSE(model->reading());
  EXPECT_TRUE(model->dockOrder.empty());
  EXPECT_TRUE(model->badges.empty());
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "open Mail running Mail front", "trash"}));
}

// ---- Telling of changes

TEST(DockModelChanges, OnlyAChangeIsToldOnceByCallbackAndNotification) {
  DockWorld d(R"({"apps": [{"name": "Mail"}, {"name": "Notes"}]})",
              R"({"steps": [{"at": 1, "activate": "Mail"}]})");
  auto model = d.makeModel();
  // A second model on the same machine posts under the same notification name. It is here so that
  // the count below has to tell the two senders apart.
  auto other = d.makeModel();
  int calls = 0, posts = 0;
  ObserverToken token;
  d.onMain([&] {
    model->onChange = [&] { ++calls; };
    token = NSNotificationCenter::defaultCenter().addObserver(DockModel::didChange,
                                                              [&](const NSNotification& note) {
                                                                // Only notes sent by the first model are counted.
                                                                // Without this test, a change seen by both models
                                                                // could be counted twice.
                                                                if (note.sender == model.get())
                                                                  ++posts;
                                                              });
    // The icons were already built when the model was made, and nothing has changed since. A
    // rebuild that gives an equal list must stay silent, which rests on the equality of DockIcon
    // and its lists.
    model->refresh();
    model->refresh();
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(posts, 0);
  // Mail comes to the front: the workspace's notification rebuilds the list once.
  d.runFor(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(d.icons(*model), (Strings{"kept Finder", "open Mail running Mail front",
                                      "open Notes running Notes", "trash"}));
  d.onMain([&] {
    model->refresh();
    model->refresh();
    // The observer's function refers to local variables of this test, so it is removed before they
    // go out of scope.
    NSNotificationCenter::defaultCenter().removeObserver(token);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(posts, 1);
}

// Slow accessibility (a second per read): a snapshot outlasts several polls.
constexpr const char* kSlowDock = R"({
  "costs": {"accessibilityRead": 1},
  "apps": [{"name": "Mail"}],
  "dock": {}
})";

// How often the system Dock's application element was asked for its lists: once per
// snapshot.
int Snapshots(sim::World& w) {
  // Three conditions single out one read per snapshot: the process is the system Dock, the element
  // is the application itself (no node), and the attribute is its children. Reads of the items
  // inside are left out. The count is taken over the whole log, so it only grows during a test.
  int count = 0;
  for (const auto& read : w.accessibilityReadLog)
    count += read.pid == w.dock.process->pid && !read.node && read.attribute == "AXChildren";
  return count;
}

TEST(DockModelPolling, SwitchingPollingOnTwiceStartsOneTimer) {
  DockWorld d(R"({"apps": [{"name": "Mail"}], "dock": {}})");
  auto model = d.makeModel();
  // Recording is switched on before polling starts, so the first snapshot is already in the count.
  d.w().recordsAccessibilityReads = true;
  d.onMain([&] {
    model->setPolling(true);
    model->setPolling(true);
  });
  EXPECT_TRUE(model->isPolling());
  // Polls at once, then every 2 s: at 0, 2 and 4.
  d.runFor(5);
  // A second timer would bring polls of its own, and they would go on after the one timer known to
  // the model was stopped. The count is therefore taken both here and again after polling is
  // switched off.
  EXPECT_EQ(Snapshots(d.w()), 3);
  d.onMain([&] { model->setPolling(false); });
  d.runFor(5);
  EXPECT_EQ(Snapshots(d.w()), 3);
  // The last snapshot's order stays.
  EXPECT_EQ(model->dockOrder,
            (Strings{"/System/Library/CoreServices/Finder.app", d.bundlePath("Mail")}));
}

TEST(DockModelPolling, OneSnapshotAtATime) {
  DockWorld d(kSlowDock);
  auto model = d.makeModel();
  d.w().recordsAccessibilityReads = true;
  d.onMain([&] { model->setPolling(true); });
  d.runFor(5);
  // With a second per read, the first snapshot is still under way after 5 s. The polls due at 2
  // and 4 s found it running and started nothing, so the count stays at 1.
  EXPECT_TRUE(model->reading());
  EXPECT_EQ(Snapshots(d.w()), 1);
  // Once it is in, the next poll starts the next one.
  d.runFor(8);
  // After 13 s in all, the first snapshot has ended and exactly one more has begun. Polls that
  // came in the meantime were dropped and not saved up, or several would have followed at once.
  EXPECT_EQ(Snapshots(d.w()), 2);
  // The two entries are Finder and Mail, so the slow first snapshot did deliver its result.
  EXPECT_EQ(model->dockOrder.size(), 2u);
}

TEST(DockModelPolling, AModelLetGoMidSnapshotIsLeftAlone) {
  DockWorld d(kSlowDock, R"({"steps": [{"at": 3, "activate": "Mail"}]})");
  auto model = d.makeModel();
  int calls = 0;
  d.onMain([&] {
    model->onChange = [&] { ++calls; };
    model->setPolling(true);
  });
  // A weak pointer watches the model without keeping it alive. That it has expired right after the
  // drop, with polling on and a snapshot under way, shows that neither the timer nor the snapshot
  // owns the model.
  std::weak_ptr<DockModel> weak = model;
  d.drop(model);
  EXPECT_TRUE(weak.expired());
  // The snapshot ends, the timer would fire and Mail comes to the front: nothing reaches
  // the model that is gone.
  d.runFor(30);
  // The callback was set while the model lived, so any late refresh that still reached it would be
  // counted here.
  EXPECT_EQ(calls, 0);
}

// ---- Cost of a refresh

TEST(DockModelCost, ARefreshNormalisesEachDistinctPathOnce) {
  std::string apps, installed, pinned;
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(i);
    // A comma goes before every element but the first, since JSON allows none after the last. The
    // pinned applications are given explicit paths, while the open ones get theirs from the
    // simulated world.
    installed += std::string(i ? "," : "") + R"({"name": "Pinned )" + n +
                 R"(", "bundlePath": "/Applications/Pinned )" + n + R"(.app"})";
    pinned += std::string(i ? "," : "") + R"("Pinned )" + n + R"(")";
    apps += std::string(i ? "," : "") + R"({"name": "Open )" + n + R"("})";
  }
  DockWorld d(R"({"apps": [)" + apps + R"(], "installedApps": [)" + installed +
              R"(], "dock": {"pinned": [)" + pinned + "]}}");
  auto model = d.makeModel();
  // Half the pinned applications run.
  d.onMain([&] {
    // Starts numbers 0, 2 and so on up to 28, fifteen in all. Their processes share a location
    // with a pinned entry, which gives the refresh the same path from two sources.
    for (int i = 0; i < 30; i += 2)
      d.w().openApplication(d.bundlePath("Pinned " + std::to_string(i)), false);
  });
  d.onMain([&] {
    // Building the model and launching the applications have already resolved these paths, so the
    // counts are cleared just before the one refresh that is measured.
    d.w().linkResolutions.clear();
    model->refresh();
  });
  // Finder, 30 pinned, 30 open and the trash make 62. The fifteen running pinned applications add
  // no icons, since their processes join the pinned ones. Asserted first, because the path counts
  // mean nothing for another set of icons.
  ASSERT_EQ(model->icons.size(), 62u);
  // Finder and the 30 pinned bundles, the 30 open ones.
  EXPECT_EQ(d.w().linkResolutions.size(), 61u);
  // The size above counts distinct paths only, so a path resolved twice would not show there. This
  // loop catches it and names the path, which is what would happen if a process and its pinned
  // entry were each normalized separately.
  for (const auto& [path, count] : d.w().linkResolutions)
    EXPECT_EQ(count, 1) << path;
}

}  // namespace
