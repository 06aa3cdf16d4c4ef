// The shipped arbitration scenario (scenarios/arbitration.json with
// scenarios/arbitration-script.json): who owns the Touch Bar at each moment, what
// Mirelo's log says, and what the film strip shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "barreading/BarPicture.h"
#include "support/BarApps.h"
#include "support/TempDir.h"

using bar_apps::LogTimes;
using testing_support::ReadText;
using testing_support::Rig;

namespace {

const std::filesystem::path kScenarios = std::filesystem::path(MIRELO_SOURCE_DIR) / "scenarios";

// The owner of the bar at a time: the last "bar owner" line of the transcript up to it.
std::string OwnerAt(const Rig& rig, double t) {
  std::string owner;
  for (const auto& line : rig.transcript().matching("bar owner: "))
    if (std::strtod(line.c_str(), nullptr) <= t) owner = line.substr(line.find(": ") + 2);
  return owner;
}

bool Lit(const NSBitmapImageRep& picture, double x) {
  return ColumnProfile(picture)[static_cast<std::size_t>(2 * x)] & 1;
}

}  // namespace

TEST(ArbitrationScenario, TheWeatherBarTheMusicBarTheCandidatesAndTheHeldBarEachInTurn) {
  Rig rig({.world = ReadText(kScenarios / "arbitration.json"), .settle = 0});
  rig.runScriptFile(ReadText(kScenarios / "arbitration-script.json"), 22);

  // The log, in order: the music bar covered while the pointer is away and the weather
  // bar raised over it; on the bar, the weather app answers in time and yields, and a
  // cover of the music bar gets its own frames; away again after the click, covered once
  // 3 s have passed since the touch; typing opens the candidates, which a finger on the
  // shield chooses; the weather app holds its bar, then lets it go.
  const std::vector<std::string> expected = {
      "idle: covering Tunes",
      "bringing to the front: Weather",
      "enter bar at x=600",
      "cover shown, 3 frames from the picture",
      "full-width bar of com.example.tunes: 4 frames, fit 1.00",
      "post tap at x=680",
      "leave bar",
      "idle: covering Tunes",
      "typing: keeping the regular bar with the candidates",
      "opened the candidate bar of Notes",
      "pressed “尼” at x=240 through accessibility (0)",
      "typing over",
      "enter bar at x=200",
      "the pointer is on something of an info bar: keeping that bar",
      "cover shown, 0 frames from the picture",
      "the pointer left the info bar's item: switching to the operate bars",
      "bringing to the front: Tunes",
      "leave bar",
  };
  int from = 0;
  const auto log = rig.logLines();
  for (const auto& line : expected) {
    auto it = std::find_if(log.begin() + from, log.end(),
                           [&](const std::string& l) { return l.find(line) != std::string::npos; });
    ASSERT_NE(it, log.end()) << "no \"" << line << "\" after line " << from;
    from = static_cast<int>(it - log.begin()) + 1;
  }
  // The click ended at 5.92 s: the music bar was covered again only 3 s later.
  const auto covered = LogTimes(rig, "idle: covering Tunes");
  ASSERT_GE(covered.size(), 2u);
  EXPECT_GE(covered[1], 5.92 + 3);

  // Who owned the bar.
  EXPECT_EQ(OwnerAt(rig, 1), "Weather, over the whole bar");
  EXPECT_EQ(OwnerAt(rig, 2.05), "Tunes, over the whole bar");
  EXPECT_EQ(OwnerAt(rig, 3.5), "Weather, over the whole bar");
  EXPECT_EQ(OwnerAt(rig, 5.2), "Mirelo (function row)");
  EXPECT_EQ(OwnerAt(rig, 10.9), "Mirelo (bar “shield”), over Notes (拼音 candidates)");
  EXPECT_EQ(OwnerAt(rig, 11.6), "Mirelo (bar “shield”), over Notes");
  EXPECT_EQ(OwnerAt(rig, 21), "Weather, over the whole bar");
  EXPECT_TRUE(rig.transcriptHas("posted touch down at x=680.0 on Tunes Button “next”"));
  EXPECT_TRUE(rig.transcriptHas("finger 1 down at x=240.0 on Mirelo bar “shield”"));
  EXPECT_TRUE(rig.transcriptHas("拼音: committed “尼” in Notes"));
  EXPECT_TRUE(rig.transcriptHas("notification local.mirelo.hold “1” from Weather"));

  // The film strip: each state as the user sees it.
  const auto& film = rig.world().film;
  ASSERT_EQ(film.size(), 9u);
  struct Frame {
    const char* label;
    double litAt, darkAt;  // a column lit and one dark in that picture
  };
  const Frame frames[] = {
      {"the weather bar", 200, 590},  // Today; no music
      {"away: weather in front, the music bar under the shield", 200, 590},
      {"on the bar: the music bar with the pointer", 590, 200},  // Play; no weather
      {"away again", 200, 590},
      {"typing: Notes with the candidates", 160, 590},       // 你
      {"the candidate chosen through the shield", 40, 160},  // Bold; no candidates
      {"the weather app holds its bar", 200, 590},
      {"back to the music bar", 590, 200},
      {"away at the end", 200, 590},
  };
  for (std::size_t i = 0; i < film.size(); ++i) {
    SCOPED_TRACE(frames[i].label);
    EXPECT_EQ(film[i].label, frames[i].label);
    EXPECT_TRUE(Lit(*film[i].picture, frames[i].litAt));
    EXPECT_FALSE(Lit(*film[i].picture, frames[i].darkAt));
  }
}
