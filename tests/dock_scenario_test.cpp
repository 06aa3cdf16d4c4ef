// The Dock's model following the simulated machine through a script: applications
// launch, come forward, hide and quit, the system Dock moves its items and shows a badge,
// the trash fills. Every change the model announces is written into the transcript with
// its icon list on one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dock/model/DockModel.h"
#include "platform/Notifications.h"
#include "support/DockWorld.h"

using dock_testing::DockWorld;

namespace {

constexpr const char* kWorld = R"({
  "apps": [
    {"name": "Finder", "bundleID": "com.apple.finder", "bundlePath": "/System/Library/CoreServices/Finder.app"},
    {"name": "Mail", "bundlePath": "/Applications/Mail.app", "frontmost": true}
  ],
  "installedApps": [
    {"name": "Music", "bundlePath": "/Applications/Music.app"},
    {"name": "Notes", "bundlePath": "/Applications/Notes.app"},
    {"name": "Clock", "bundlePath": "/Applications/Clock.app"}
  ],
  "dock": {"pinned": ["Mail", "Music"]}
})";

constexpr const char* kScript = R"({"steps": [
  {"at": 1, "launch": "Notes"},
  {"at": 2, "activate": "Mail"},
  {"at": 3, "hide": "Mail"},
  {"at": 4, "launch": "Music"},
  {"at": 5, "launch": "Clock", "activate": false},
  {"at": 6, "dockOrder": ["Clock"]},
  {"at": 7, "badge": "Mail", "text": "3"},
  {"at": 8, "trash": "full"},
  {"at": 9, "quit": "Notes"}
]})";

TEST(DockScenario, TheModelFollowsTheMachine) {
  DockWorld d(kWorld, kScript);
  auto model = d.makeModel();
  ObserverToken token;
  d.onMain([&] {
    token = NSNotificationCenter::defaultCenter().addObserver(
        DockModel::didChange, [&](const NSNotification& n) {
          // Mirelo's own Dock has a model too: only this one's changes.
          if (n.sender != model.get()) return;
          std::string line;
          for (const auto& icon : d.icons(*model))
            line += (line.empty() ? "" : " | ") + icon;
          d.w().note("DockModelDidChange: " + line);
        });
    model->setPolling(true);
  });
  d.runFor(11);
  d.onMain([&] { NSNotificationCenter::defaultCenter().removeObserver(token); });
  // Polls at 0.001 + 2k s; each snapshot of the system Dock is in some 20 ms later.
  const std::vector<std::string> expected = {
      "    1.000  note: DockModelDidChange: kept Finder running Finder | kept Mail running Mail "
      "| kept Music | open Notes running Notes front | trash",
      "    2.000  note: DockModelDidChange: kept Finder running Finder | kept Mail running Mail "
      "front | kept Music | open Notes running Notes | trash",
      "    3.000  note: DockModelDidChange: kept Finder running Finder | kept Mail running Mail "
      "| kept Music | open Notes running Notes | trash",
      "    4.000  note: DockModelDidChange: kept Finder running Finder | kept Mail running Mail "
      "| kept Music running Music front | open Notes running Notes | trash",
      "    5.000  note: DockModelDidChange: kept Finder running Finder | kept Mail running Mail "
      "| kept Music running Music front | open Notes running Notes | open Clock running Clock "
      "| trash",
      // The system Dock moved Clock first at 6: its snapshot of 6.001 says so.
      "    6.020  note: DockModelDidChange: kept Finder running Finder | kept Mail running Mail "
      "| kept Music running Music front | open Clock running Clock | open Notes running Notes "
      "| trash",
      // The trash filled at 8, the badge came at 7: the poll of 8.001, then its snapshot.
      "    8.001  note: DockModelDidChange: kept Finder running Finder | kept Mail running Mail "
      "| kept Music running Music front | open Clock running Clock | open Notes running Notes "
      "| trash full",
      "    8.020  note: DockModelDidChange: kept Finder running Finder | kept Mail running Mail "
      "badge 3 | kept Music running Music front | open Clock running Clock | open Notes running "
      "Notes | trash full",
      "    9.000  note: DockModelDidChange: kept Finder running Finder | kept Mail running Mail "
      "badge 3 | kept Music running Music front | open Clock running Clock | trash full",
  };
  EXPECT_EQ(d.w().transcript.matching("DockModelDidChange"), expected);
}

}  // namespace
