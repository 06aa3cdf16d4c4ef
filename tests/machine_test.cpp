// A machine is fresh by construction: the program's process, and everything it
// registered with the system, belong to the machine that ran it.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "scenario/BuiltIn.h"
#include "support/Rig.h"

using testing_support::Rig;

namespace {

// Onto the bar, a click on Next, touches on the bar, a change of Mirelo's settings, the
// status menu twice, and off the bar.
const char* kSteps = R"([
  {"at": 0.5, "move": [0, 450], "steps": 15, "over": 0.25},
  {"at": 1.0, "push": 60, "steps": 6, "over": 0.1},
  {"at": 1.5, "move": [-417, 0], "steps": 20, "over": 0.33},
  {"at": 2.5, "click": "left", "hold": 0.1},
  {"at": 3.0, "tap": 900},
  {"at": 3.2, "stroke": [300, 200], "steps": 5},
  {"at": 3.5, "defaults": {"BarOffsetMM": 2}},
  {"at": 4.0, "menu": ["启用"]},
  {"at": 4.5, "menu": ["启用"]},
  {"at": 5.0, "move": [0, -100], "steps": 10}
])";

struct Outputs {
  std::string transcript, log;
};

// The built-in MacBook Pro with the script, in a fresh home at `home`, until a time. Its
// Dock is switched off, so that the pointer meets the music player's bar.
Outputs RunMachine(const std::filesystem::path& home, double until) {
  std::filesystem::remove_all(home);
  nlohmann::json world = nlohmann::json::parse(sim::scenario::BuiltInWorldText());
  world["defaults"]["DockEnabled"] = false;
  Rig rig({.world = world.dump(), .settle = 0, .home = home});
  rig.schedule(kSteps);
  rig.runUntil(until);
  const sim::Machine& m = rig.machine();
  return {m.transcript().text(), m.log()};
}

TEST(Machine, TwoMachinesOneAfterTheOtherRunTheSame) {
  testing_support::TempDir dir;
  const Outputs first = RunMachine(dir / "home", 6);
  // One left in the middle of things: the pointer on the bar, the cursor hidden, the
  // left button held, Mirelo's bar presented.
  const Outputs cut = RunMachine(dir / "home", 2.55);
  ASSERT_NE(cut.transcript.find("left button down on Mirelo's window"), std::string::npos)
      << cut.transcript;
  ASSERT_EQ(cut.transcript.find("left button up"), std::string::npos);
  const Outputs again = RunMachine(dir / "home", 6);

  EXPECT_EQ(first.transcript, again.transcript);
  EXPECT_EQ(first.log, again.log);
  // The runs did what the script says, each from the start: the cursor is hidden
  // once, the click fires Next, the menu is seen checked then unchecked.
  for (const char* piece : {"cursor hidden", "Music: “Next” fired", "finger 1 down at x=900.0",
                            "defaults changed outside Mirelo: BarOffsetMM = 2",
                            "menu opened: “启用” ✓", "menu opened: “启用”, ", "cursor shown"}) {
    EXPECT_NE(again.transcript.find(piece), std::string::npos) << piece << "\n" << again.transcript;
  }
  EXPECT_NE(again.log.find("enter bar at x="), std::string::npos) << again.log;
}

}  // namespace
