// The shipped wheel scenario (scenarios/scrolling.json) on the built-in MacBook Pro: what
// Mirelo's log says of each scroll, and what the transcript and film strip show.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/Process.h"
#include "scenario/MireloSim.h"
#include "support/TempDir.h"

namespace {

using sim::scenario::RunMireloSim;
using testing_support::LinesWith;
using testing_support::ReadText;
using testing_support::TempDir;

TEST(ScrollingScenario, TheWheelScrollsToTheEndIsRefusedOverAButtonAndGivesUpOnADeafList) {
  TempDir dir;
  std::ostringstream out, err;
  const auto script = std::filesystem::path(MIRELO_SOURCE_DIR) / "scenarios/scrolling.json";
  ASSERT_EQ(RunMireloSim(ProgramMain,
                         {"--script", script.string(), "--home", (dir / "home").string(), "--out",
                          (dir / "out").string()},
                         out, err),
            0)
      << err.str();
  const std::string log = ReadText(dir / "out/Mirelo.log");
  const std::string transcript = ReadText(dir / "out/transcript.txt");

  const auto scrolls = LinesWith(log, " scrolled ");
  ASSERT_EQ(scrolls.size(), 3u) << log;
  // Three notches, one stroke; the swipe to the end: the room the scrubber had left.
  EXPECT_NE(scrolls[0].find("scrolled -72 pt"), std::string::npos) << scrolls[0];
  EXPECT_NE(scrolls[0].find("(3 wheel events, 1 strokes:"), std::string::npos) << scrolls[0];
  EXPECT_NE(scrolls[0].find("the list moved -72 pt (-2804 → -2876)"), std::string::npos);
  EXPECT_NE(scrolls[1].find("scrolled -1500 pt"), std::string::npos) << scrolls[1];
  EXPECT_NE(scrolls[1].find("the list moved -1062 pt (-2876 → -3938)"), std::string::npos);
  // Its end: 40 items of 116 points less the last gap, 600 shown, from x=96.
  EXPECT_FALSE(LinesWith(transcript, "its first item at x=-3938.0 (at its end)").empty());
  EXPECT_EQ(LinesWith(log, "wheel ignored at x=48: a button, not a list").size(), 1u);
  // The stations ignore every stroke: three, then the scroll gives up.
  EXPECT_NE(scrolls[2].find("scrolled 48 pt"), std::string::npos) << scrolls[2];
  EXPECT_NE(scrolls[2].find("3 strokes:"), std::string::npos) << scrolls[2];
  EXPECT_NE(scrolls[2].find("✗ gave up): the list moved 0 pt"), std::string::npos) << scrolls[2];
  EXPECT_EQ(LinesWith(transcript, "Radio List “stations” ignored the stroke").size(), 3u);
  EXPECT_TRUE(LinesWith(transcript, "glides on").empty()) << "every lift came to rest first";

  // The film: before, while the finger strokes with the pointer drawn on the bar again,
  // and after.
  EXPECT_TRUE(std::filesystem::exists(dir / "out/filmstrip.png"));
  const auto pictures = LinesWith(transcript, "picture of the bar: ");
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_NE(pictures[0].find(": before"), std::string::npos);
  EXPECT_NE(pictures[2].find(": after"), std::string::npos);
  const double stroking = std::stod(pictures[1]);
  double down = -1, up = 1e9, presented = -1;
  for (const auto& l : LinesWith(transcript, "")) {
    const double t = std::stod(l);
    if (l.find("posted touch down") != std::string::npos && t <= stroking) down = t;
    if (l.find("posted touch up") != std::string::npos && t >= stroking) up = std::min(up, t);
    if (l.find("Mirelo presented bar") != std::string::npos && t <= stroking) presented = t;
  }
  EXPECT_GT(presented, down) << "the pointer came back after the finger landed";
  EXPECT_LT(stroking, up) << "and the finger is still down";
}

}  // namespace
