// The soak's sessions: the same seed makes the same world and script everywhere, every
// session is one the simulator runs, every kind of action turns up, a session keeps
// Mirelo's promises, mirelo-sim replays one with its outputs, the same every time, and
// mirelo-soak runs every seed asked for exactly once.
#include "check/Soak.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "scenario/MireloSim.h"
#include "scenario/ScriptFile.h"
#include "scenario/WorldFile.h"
#include "soak/Session.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using sim::soak::GenerateSession;
using testing_support::ReadText;
using testing_support::TempDir;

namespace {

TEST(SoakSessions, TheSameSeedMakesTheSameWorldAndScript) {
  for (std::uint64_t seed : {1u, 77u, 4096u}) {
    SCOPED_TRACE(seed);
    const auto a = GenerateSession(seed), b = GenerateSession(seed);
    EXPECT_EQ(a.world.dump(), b.world.dump());
    EXPECT_EQ(a.script.dump(), b.script.dump());
    EXPECT_NE(a.script.dump(), GenerateSession(seed + 1).script.dump());
    EXPECT_GE(a.until, 60);
    EXPECT_EQ(a.script["until"].get<double>(), a.until);
  }
  // Shorter sessions when asked.
  EXPECT_LT(GenerateSession(5, {.seconds = 20}).until, 30);
}

// Every session is read by the world and script readers, and between them the
// sessions use every kind of step the generator writes.
TEST(SoakSessions, EverySessionIsOneTheSimulatorRunsAndEveryKindOfStepTurnsUp) {
  const std::vector<std::string> actions = {
      "moveTo",   "move",    "push",      "click",  "press",     "release",  "wheel",
      "scroll",   "key",     "modifiers", "launch", "quit",      "activate", "hide",
      "unhide",   "present", "dismiss",   "bar",    "trust",     "capture",  "mode",
      "defaults", "menu",    "tap",       "stroke", "cooperate", "notify",   "alertAnswer"};
  std::set<std::string> seen;
  int withDock = 0;
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE(seed);
    const auto session = GenerateSession(seed);
    // Mirelo's Dock is on with a system Dock, or off.
    if (session.world.contains("dock"))
      ++withDock;
    else
      EXPECT_EQ(session.world["defaults"]["DockEnabled"], false);
    sim::scenario::WorldSpec world;
    ASSERT_NO_THROW(world = sim::scenario::ParseWorld(session.world, "world.json"));
    ASSERT_NO_THROW(sim::scenario::ParseScript(session.script, "script.json", world));
    for (const auto& step : session.script["steps"])
      for (const auto& action : actions)
        // "activate" is also an option of "launch", a boolean there.
        if (step.contains(action) && (action != "activate" || step[action].is_string()))
          seen.insert(action);
  }
  for (const auto& action : actions)
    EXPECT_TRUE(seen.count(action)) << action;
  EXPECT_EQ(sim::soak::ActionKinds().size(), 36u);
  EXPECT_GT(withDock, 30);
  EXPECT_LT(withDock, 120);
}

TEST(SoakSessions, ASessionKeepsMirelosPromises) {
  // Seeds that found faults before they were mended: a quick click and a second press
  // within its tap (3), switching off with a tap due (4), moving up off the bar while a
  // tap's finger is down (23), two pictures of the bar taken at once (1683); the wheel
  // turned while the shield was up with the pointer on the bar (96, 2654, 9507) and a
  // click then (9507), a role tick's inspection applied across a touch (314); with the
  // Dock on: a picture of the sleeping bar taken for the Dock covered (180), the bar over
  // the Dock gone during a scroll (296) and before a press's finger (989).
  for (std::uint64_t seed : {3u, 4u, 23u, 1683u, 96u, 314u, 2654u, 9507u, 180u, 296u, 989u}) {
    SCOPED_TRACE(seed);
    const auto r = check::RunSoakSession(seed);
    EXPECT_FALSE(r.broken) << r.broken->describe();
    EXPECT_GE(r.virtualSeconds, 60);
    EXPECT_GT(r.mainItems, 100u);
  }
}

// The soak keeps the capture tool's pictures in memory; a replay writes them as PNG
// files. The program reads the same pixels either way: the same transcript and log.
TEST(SoakSessions, PicturesKeptInMemoryRunAsPngFilesDo) {
  TempDir homes;
  int captures = 0;
  for (std::uint64_t seed : {1u, 7u, 1683u}) {
    SCOPED_TRACE(seed);
    std::string transcript[2], log[2];
    for (int files = 0; files < 2; ++files) {
      const auto r = check::RunSoakSession(seed, {.seconds = 30}, homes.path(),
                                           {.capturesInMemory = files == 0, .keepOutputs = true});
      EXPECT_FALSE(r.broken) << r.broken->describe();
      transcript[files] = r.transcript;
      log[files] = r.log;
    }
    EXPECT_EQ(transcript[0], transcript[1]);
    EXPECT_EQ(log[0], log[1]);
    EXPECT_FALSE(log[0].empty());
    for (std::size_t at = 0;
         (at = transcript[0].find("screencapture wrote", at)) != std::string::npos; ++at)
      ++captures;
  }
  EXPECT_GT(captures, 5);  // the sessions read pictures of the bar
}

struct SimRun {
  int status = -1;
  std::string out, err;
};

SimRun Sim(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  SimRun r;
  r.status = sim::scenario::RunMireloSim(ProgramMain, args, out, err, check::WatchWithOracle);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The command's output and exit status.
struct SoakRun {
  int status = -1;
  std::string out;
};

SoakRun Soak(const std::string& arguments) {
  SoakRun r;
  FILE* pipe = popen((std::string(MIRELO_SOAK) + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Workers take the seeds one at a time from the queue they share: with more workers
// than some have seeds to run, every seed still runs once, none twice (the summary
// counts the sessions reported), and a worker with nothing left ends.
TEST(SoakCommand, EverySeedRunsExactlyOnceWhicheverWorkerTakesIt) {
  struct Case {
    const char* arguments;
    const char* summary;
  };
  for (const Case& c : {
           Case{"--seeds 5 --first 20 --jobs 3 --seconds 5", "5 sessions (seeds 20 to 24)"},
           Case{"--seeds 1 --first 7 --jobs 2 --seconds 5", "1 sessions (seeds 7 to 7)"},
           Case{"--seeds 4 --first 1 --jobs 1 --seconds 5", "4 sessions (seeds 1 to 4)"},
       }) {
    SCOPED_TRACE(c.arguments);
    const SoakRun r = Soak(c.arguments);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0 failed\n"), std::string::npos) << r.out;
  }
}

TEST(SoakReplay, MireloSimReplaysASeedWithItsOutputsTheSameEveryTime) {
  TempDir dir;
  const std::string out = (dir / "seed-9").string();
  std::map<std::string, std::string> first;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const SimRun r = Sim({"--soak-seed", "9", "--until", "15", "--out", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("checked: every invariant and promise kept"), std::string::npos);
    std::map<std::string, std::string> files;
    for (const char* name : {"world.json", "script.json", "transcript.txt", "Mirelo.log"}) {
      ASSERT_TRUE(fs::exists(fs::path(out) / name)) << name;
      files[name] = ReadText(fs::path(out) / name);
    }
    EXPECT_TRUE(fs::exists(fs::path(out) / "filmstrip.png"));
    EXPECT_EQ(files["world.json"], GenerateSession(9, {.seconds = 15}).world.dump(2) + "\n");
    EXPECT_NE(files["transcript.txt"].find("seed 9\n"), std::string::npos);
    if (run == 0)
      first = files;
    else
      EXPECT_EQ(files, first) << "byte for byte";
  }
}

TEST(SoakReplay, SoakOptionsAreCheckedAndABuildWithoutAWatcherRefusesThem) {
  std::ostringstream out, err;
  EXPECT_EQ(sim::scenario::RunMireloSim(ProgramMain, {"--check"}, out, err), 2);
  EXPECT_NE(err.str().find("cannot check"), std::string::npos);
  EXPECT_EQ(Sim({"--soak-seed", "x"}).status, 2);
  EXPECT_EQ(Sim({"--soak-seed", "3", "--world", "w.json"}).status, 2);
  std::string error;
  auto options = sim::scenario::ParseSimOptions({"--check", "--soak-seed=12"}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->check);
  EXPECT_EQ(options->soakSeed, 12u);
}

}  // namespace
