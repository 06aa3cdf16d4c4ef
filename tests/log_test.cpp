// The program's log: line format, the file it goes to, and what happens when the file
// cannot be opened.
#include "app/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/Rig.h"

using testing_support::Rig;

namespace {

// Checks the formatter by itself and then the log file written through it. The file tests use a
// Rig that does not launch the program, so the file holds only what the test logs. Work given to
// at() runs when runUntil brings the virtual clock to its time, which makes the stamps exact.
TEST(Log, FormatsPrintfConversionsAndTextPlaceholders) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {FormatLog("enter bar at x=%.0f", {541.6}), "enter bar at x=542"},
      {FormatLog("the Touch Bar is there after %d s", {3}), "the Touch Bar is there after 3 s"},
      {FormatLog("login item %@ for %@: %@%@", {"on", "/A.app", "enabled", ""}),
       "login item on for /A.app: enabled"},
      {FormatLog("%lu targets, %lld lines, %ld events", {std::size_t{4}, -3LL, 7L}),
       "4 targets, -3 lines, 7 events"},
      {FormatLog("scrollingDelta=(%g, %g) 100%%", {0.5, -12.0}), "scrollingDelta=(0.5, -12) 100%"},
      {FormatLog("bar at %.1f", {std::string("text")}), "bar at 0.0"},  // a mismatch reads as 0
      {FormatLog("%@ and %@", {"one"}), "one and (missing)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.line, c.expected);
}

TEST(Log, TheFileIsTruncatedAtFirstUseAndLinesAreStampedAndFlushed) {
  Rig m({.launch = false});
  auto path = m.home() / "Library/Logs/Mirelo.log";
  // Old content is put there first, so that its absence afterwards proves the truncation.
  std::ofstream(path) << "an earlier run\n";
  m.at(1.25, [&] {
    Log("first %d", 1);
    // Flushed at once: the file holds the line before the next one is written.
    EXPECT_EQ(testing_support::ReadText(path), "788950801.250 first 1\n");
    Log("second");
  });
  m.runUntil(2);
  EXPECT_EQ(testing_support::ReadText(path), "788950801.250 first 1\n788950801.250 second\n");
}

TEST(Log, ALineIsDroppedWhileTheFileCannotBeOpenedAndTheNextCallTriesAgain) {
  Rig m({.launch = false});
  auto logs = m.home() / "Library/Logs";
  // Without the folder the file can't be opened, so the line at 1 s is lost; the folder is back
  // before the line at 2 s.
  std::filesystem::remove_all(logs);
  m.at(1, [&] { Log("lost"); });
  m.at(2, [&] {
    std::filesystem::create_directories(logs);
    Log("kept");
  });
  m.runUntil(3);
  EXPECT_EQ(testing_support::ReadText(logs / "Mirelo.log"), "788950802.000 kept\n");
}

TEST(Log, BackgroundJobsWriteWholeLines) {
  Rig m({.launch = false});
  m.at(0, [&] {
    for (int job = 0; job < 3; ++job)
      DispatchGlobalAsync(DispatchQoS::Utility, [job] {
        for (int i = 0; i < 3; ++i) {
          Log("job %d line %d", job, i);
          ThreadSleep(0.001);
        }
      });
  });
  m.runUntil(1);
  auto lines = m.logLines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "job 0 line 0");
  EXPECT_EQ(lines[1], "job 1 line 0");
  EXPECT_EQ(lines[8], "job 2 line 2");
}

}  // namespace
