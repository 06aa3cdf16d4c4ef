// The mirelo-sim command, run in-process: its options, its outputs, the built-in demo
// (the same transcript every run), settings kept in the home between runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "scenario/MireloSim.h"
#include "support/Rig.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using sim::scenario::ParseSimOptions;
using sim::scenario::RunMireloSim;
using sim::scenario::SimOptions;

using testing_support::LinesWith;
using testing_support::ReadText;
using testing_support::TempDir;

namespace {

// Calls the mirelo-sim command as a function and checks its option parser, its printed text and
// the files it leaves. Parser tests compare the parsed options or the exact error message. Run
// tests give each run a home and an output folder in a temporary directory, then read the
// transcript, logs and pictures back from there. Settings and logs stay in the home between runs,
// so whether a test keeps, shares or removes it is part of what is being tested.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    out.push_back(line);
  return out;
}

// The status begins at -1, so a result that was never filled in can't pass for success (0) or for
// a usage error (2).
struct SimRun {
  int status = -1;
  std::string out, err;
};

// String streams take the place of standard output and error, so both texts can be compared. Files
// still go to the folders named in the arguments; a call that really runs the program should
// therefore name a home and an output folder, or the defaults are used.
SimRun Sim(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  SimRun r;
  r.status = RunMireloSim(ProgramMain, args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Reads the file as text and hands its bytes on unsigned. Callers assert the result before asking
// for its size, as a picture that can't be decoded has none.
std::shared_ptr<NSBitmapImageRep> ReadPng(const fs::path& p) {
  std::string bytes = ReadText(p);
  return NSBitmapImageRep::imageRepWithData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// ---- options

TEST(ScenarioCommandOptions, AreParsed) {
  struct Case {
    std::vector<std::string> args;
    // Each row brings its own checks, because the options differ in type and a row looks only at
    // what it sets or leaves at its default.
    std::function<void(const SimOptions&)> check;
  };
  const std::vector<Case> cases = {
      {{},
       [](const SimOptions& o) {
         EXPECT_FALSE(o.world || o.script || o.home || o.until || o.framesEvery || o.help);
         EXPECT_EQ(o.out, "mirelo-out");
         EXPECT_EQ(o.seed, 1u);
         EXPECT_TRUE(o.programArguments.empty());
       }},
      {{"--world", "w.json", "--script", "s.json", "--out", "o", "--home", "h", "--until", "4.5",
        "--seed", "42", "--frames-every", "0.25"},
       [](const SimOptions& o) {
         EXPECT_EQ(*o.world, "w.json");
         EXPECT_EQ(*o.script, "s.json");
         EXPECT_EQ(o.out, "o");
         EXPECT_EQ(*o.home, "h");
         EXPECT_EQ(*o.until, 4.5);
         EXPECT_EQ(o.seed, 42u);
         EXPECT_EQ(*o.framesEvery, 0.25);
       }},
      {{"--until=3", "--seed=0", "--world=a b.json"},
       [](const SimOptions& o) {
         EXPECT_EQ(*o.until, 3);
         EXPECT_EQ(o.seed, 0u);
         EXPECT_EQ(*o.world, "a b.json");
       }},
      {{"--seed", "5", "--", "--seed", "9", "--help"},
       [](const SimOptions& o) {
         // The second --seed comes after the dashes and belongs to the program, so 5 must stay and
         // not become 9.
         EXPECT_EQ(o.seed, 5u);
         EXPECT_FALSE(o.help) << "after -- everything is the program's";
         EXPECT_EQ(o.programArguments, (std::vector<std::string>{"--seed", "9", "--help"}));
       }},
      {{"--help"}, [](const SimOptions& o) { EXPECT_TRUE(o.help); }},
      {{"--frames-every", "1", "--frames-of", "both", "--show-panels"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.framesOf, sim::PictureOf::Both);
         EXPECT_TRUE(o.showPanels);
       }},
      {{"--frames-of=screen", "--frames-every=2"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.framesOf, sim::PictureOf::Screen);
         EXPECT_FALSE(o.showPanels);
       }},
      {{"--frames-every", "2"},
       [](const SimOptions& o) { EXPECT_EQ(o.framesOf, sim::PictureOf::Bar); }},
      // The latest time the virtual clock takes.
      {{"--until", "1e9", "--frames-every", "1000000000"},
       [](const SimOptions& o) {
         // The limit itself is accepted, in either spelling; the table of mistakes below has
         // 1000000000.5, just beyond it, refused.
         EXPECT_EQ(*o.until, 1e9);
         EXPECT_EQ(*o.framesEvery, 1e9);
       }},
  };
  for (const auto& c : cases) {
    std::string error;
    auto o = ParseSimOptions(c.args, &error);
    // The checks dereference the result, so a refused row ends here with the parser's own message.
    ASSERT_TRUE(o) << error;
    c.check(*o);
  }
}

TEST(ScenarioCommandOptions, MistakesAreExplained) {
  // Arguments and the whole message expected for them. "--frames" is there because it begins the
  // names of two real options and must not be taken as short for either. "inf" is refused like a
  // word, while a finite number that is too large gets the message about the clock's range.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--frames"}, "unknown option --frames"},
      {{"--world"}, "--world needs a value"},
      {{"--out="}, "--out needs a value"},
      {{"--until", "0"}, "--until takes a number of seconds greater than 0, not \"0\""},
      {{"--until", "soon"}, "--until takes a number of seconds greater than 0, not \"soon\""},
      {{"--until", "inf"}, "--until takes a number of seconds greater than 0, not \"inf\""},
      {{"--frames-every", "-1"},
       "--frames-every takes a number of seconds greater than 0, not \"-1\""},
      // Beyond the virtual clock's range: the run would otherwise end at once.
      {{"--until", "1e10"},
       "--until takes at most 1000000000 seconds (the virtual clock's range), not \"1e10\""},
      {{"--until=1000000000.5"},
       "--until takes at most 1000000000 seconds (the virtual clock's range), not "
       "\"1000000000.5\""},
      {{"--frames-every", "2e9"},
       "--frames-every takes at most 1000000000 seconds (the virtual clock's range), not "
       "\"2e9\""},
      {{"--seed", "-1"}, "--seed takes a whole number from 0 up, not \"-1\""},
      {{"--seed", "1.5"}, "--seed takes a whole number from 0 up, not \"1.5\""},
      {{"--frames-every", "1", "--frames-of", "desk"},
       "--frames-of takes bar, screen or both, not \"desk\""},
      {{"--frames-of", "screen"},
       "--frames-of says what the pictures of --frames-every show: give both"},
      {{"world.json"}, "unexpected argument \"world.json\" (Mirelo's arguments go after --)"},
  };
  for (const auto& [args, expected] : cases) {
    std::string error;
    EXPECT_FALSE(ParseSimOptions(args, &error)) << expected;
    EXPECT_EQ(error, expected);
  }
}

TEST(ScenarioCommand, BadOptionsGiveTheUsageAndStatus2) {
  SimRun r = Sim({"--until", "soon"});
  EXPECT_EQ(r.status, 2);
  // The complaint and the usage go to the error stream only, so nothing mixes with output that a
  // caller may be reading.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("mirelo-sim: --until takes", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("usage: mirelo-sim [options] [-- program arguments]"), std::string::npos);
}

TEST(ScenarioCommand, HelpListsEveryOption) {
  SimRun r = Sim({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Each text includes the placeholder for the option's value, so an option listed without its
  // value fails too.
  for (const char* option :
       {"--world FILE", "--script FILE", "--out DIR", "--home DIR", "--until SECONDS", "--seed N",
        "--frames-every SECONDS", "--frames-of WHAT", "--show-panels", "--help"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(ScenarioCommand, DefaultHomeIsInTheUsersDataFolder) {
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  // Copied before the variable is changed, because setenv and unsetenv may invalidate the pointer
  // that getenv returned. After that the pointer serves only to tell whether the variable was set.
  std::string xdg = savedXdg ? savedXdg : "";
  ::setenv("XDG_DATA_HOME", "/data/here", 1);
  EXPECT_EQ(sim::scenario::DefaultHome(), fs::path("/data/here/mirelo-sim/home"));
  ::unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // HOME may be missing where the tests run, and there is then no path to compare with.
  if (home && *home) {
    EXPECT_EQ(sim::scenario::DefaultHome(), fs::path(home) / ".local/share/mirelo-sim/home");
  }
  // Puts the variable back for the tests that follow in this process. If it was unset before, the
  // unsetenv above has already left it that way.
  if (savedXdg) ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
}

// ---- runs

TEST(ScenarioCommand, TheDemoIsTheSameEveryRun) {
  TempDir dir;
  const std::string home = (dir / "home").string();
  std::vector<std::string> transcripts;
  for (const char* out : {"out1", "out2"}) {
    // The home keeps settings from run to run, so the second run would start from what the first
    // one stored. Both must start from nothing to be comparable.
    fs::remove_all(home);
    SimRun r = Sim({"--home", home, "--out", (dir / out).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    transcripts.push_back(ReadText(dir / out / "transcript.txt"));
    // What was printed is the transcript, then where the outputs are.
    EXPECT_EQ(r.out.substr(0, transcripts.back().size()), transcripts.back());
    EXPECT_NE(r.out.find("outputs in " + (dir / out).string() +
                         ": transcript.txt, Mirelo.log, filmstrip.png"),
              std::string::npos)
        << r.out;
  }
  EXPECT_EQ(transcripts[0], transcripts[1]);

  auto lines = Lines(transcripts[0]);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "    0.000  seed 1");
  // The demo's pictures, in order.
  std::vector<std::string> pictures;
  // The 20 is the length of "picture of the bar: ", so what remains is the caption. Pictures of
  // the screen, alone or with the bar, don't contain that exact text and are checked separately
  // below.
  for (const auto& l : lines)
    if (auto at = l.find("picture of the bar: "); at != std::string::npos)
      pictures.push_back(l.substr(at + 20));
  EXPECT_EQ(pictures, (std::vector<std::string>{
                          "entered: the Dock, the pointer drawn over it", "over Notes",
                          "clicked: Notes in front", "wheel: the row scrolled",
                          "right click: the menu open, the pointer off the bar", "back over Music",
                          "clicked: Music in front again", "a break: the music player's bar",
                          "highlight: Next", "press: the volume", "drag", "left"}));
  // And of the screen: the pointer back on it above the bar, then Mirelo's menu open
  // with the roles submenu beside it, dismissed after.
  EXPECT_EQ(LinesWith(transcripts[0],
                      "picture of the screen and the bar: left: the cursor back "
                      "on the screen, the bar beneath it")
                .size(),
            1u);
  EXPECT_EQ(LinesWith(transcripts[0], "picture of the screen: the status menu open").size(), 1u);
  EXPECT_EQ(LinesWith(transcripts[0], "menu: left open, with “Touch Bar 上的程序” open").size(),
            1u);
  EXPECT_EQ(LinesWith(transcripts[0], "the menu was dismissed without a choice").size(), 1u);
  // On the Dock: clicks switch to Notes and back to Music; the right click where Notes
  // was asks the system Dock for Calendar's menu, as the wheel scrolled the row; none of
  // it is a touch on the bar. On the break, the music player's Next fires and its volume
  // is dragged with touches that all land on its bar.
  const std::string& t = transcripts[0];
  const std::string log = ReadText(dir / "out1" / "Mirelo.log");
  const auto notes = t.find("Notes is frontmost"),
             menu = t.find("Dock: the menu of “Calendar” was asked for"),
             music = t.find("Music is frontmost"), next = t.find("Music: “Next” fired");
  // These have to come before the order checks: npos is the largest value of its type, so a
  // missing last event would otherwise count as coming after the others.
  ASSERT_NE(notes, std::string::npos) << t;
  ASSERT_NE(menu, std::string::npos) << t;
  ASSERT_NE(music, std::string::npos) << t;
  ASSERT_NE(next, std::string::npos) << t;
  EXPECT_LT(notes, menu);
  EXPECT_LT(menu, music);
  EXPECT_LT(music, next);
  EXPECT_NE(log.find("dock: menu at x=133"), std::string::npos) << log;
  // All posted touches, of which the two "down" lines below are a part. The exact number also
  // rules out a touch from the clicks on the Dock earlier in the demo.
  EXPECT_EQ(LinesWith(t, "posted touch ").size(), 5u) << t;
  const auto downs = LinesWith(t, "posted touch down");
  ASSERT_EQ(downs.size(), 2u) << t;
  EXPECT_NE(downs[0].find(" on Music Button “Next”"), std::string::npos) << downs[0];
  EXPECT_NE(downs[1].find(" on Music Slider “Volume”"), std::string::npos) << downs[1];

  auto film = ReadPng(dir / "out1" / "filmstrip.png");
  ASSERT_TRUE(film);
  EXPECT_EQ(film->pixelsWide(), 2880);  // as wide as the screen's pictures
  // Twelve pictures of the bar at 60 pixels each make 720, and the two pictures with the screen
  // add 1800 and 1940, so at least 4460. A lower bound leaves room for anything else drawn on the
  // strip.
  EXPECT_GE(film->pixelsHigh(), 12 * 60 + 1800 + 1940);
  EXPECT_EQ(ReadText(dir / "out1" / "Mirelo.log"),
            ReadText(fs::path(home) / "Library/Logs/Mirelo.log"));
  // Two empty texts would satisfy the comparison above as well.
  EXPECT_FALSE(ReadText(dir / "out1" / "Mirelo.log").empty());
}

TEST(ScenarioCommand, TheSeedIsTheFirstLine) {
  TempDir dir;
  SimRun r = Sim({"--seed", "7", "--until", "0.5", "--world", dir.write("w.json", "{}").string(),
                  "--home", (dir / "home").string(), "--out", (dir / "out").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // at() throws if the transcript is empty, where an index would read past the end.
  EXPECT_EQ(Lines(ReadText(dir / "out" / "transcript.txt")).at(0), "    0.000  seed 7");
}

TEST(ScenarioCommand, TheRunStopsAtTheRightTime) {
  // Counted with a picture every second: frames at 1, 2, ... up to the stop time.
  TempDir dir;
  auto world = dir.write("w.json", "{}");
  auto script = dir.write("s.json", R"({"steps": [{"at": 2, "note": "last"}]})");
  auto scriptUntil = dir.write("u.json", R"({"until": 3.5, "steps": [{"at": 2, "note": "last"}]})");
  struct Case {
    std::vector<std::string> args;
    int frames;
  };
  // The stop time comes from the first source that gives one: the option, then the script's until,
  // then the last event plus 3 s, and 5 s without a script. The last event at 2 s gives 2 + 3 = 5
  // frames; an until of 3.5 gives the frames at 1, 2 and 3; the option's 2 wins over that 3.5 and
  // the frame at the stop time itself still counts.
  const std::vector<Case> cases = {
      {{"--world", world.string()}, 5},                                    // no script: 5 s
      {{"--world", world.string(), "--script", script.string()}, 5},       // last event + 3 s
      {{"--world", world.string(), "--script", scriptUntil.string()}, 3},  // the script's until
      {{"--world", world.string(), "--script", scriptUntil.string(), "--until", "2"}, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frames-every", "1", "--home", (dir / "home").string(), "--out",
                             (dir / "out").string()});
    SimRun r = Sim(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string transcript = ReadText(dir / "out" / "transcript.txt");
    int frames = 0;
    for (const auto& l : Lines(transcript))
      if (l.find("picture of the bar: every 1 s") != std::string::npos) ++frames;
    // args[1] is the world and args[3], where there is one, the script. The first row has only the
    // world, hence the check of the size.
    EXPECT_EQ(frames, c.frames) << args[1] << " " << (args.size() > 3 ? args[3] : "");
    EXPECT_NE(transcript.find("    1.000  picture of the bar: every 1 s"), std::string::npos);
    auto film = ReadPng(dir / "out" / "filmstrip.png");
    ASSERT_TRUE(film);
    EXPECT_GE(film->pixelsHigh(), c.frames * 60);
  }
}

// Given arguments and no script, the run lasts until the program exits, at most an hour:
// a diagnostic command that ends Mirelo at 4.5 s, and a program that never exits.
TEST(ScenarioCommand, WithArgumentsAndNoScriptTheRunLastsUntilTheProgramExits) {
  TempDir dir;
  auto world = dir.write("w.json", "{}");
  struct Case {
    // The program to run is part of the row, as one that never exits is needed to reach the time
    // limit.
    sim::ProgramEntry program;
    std::vector<std::string> arguments;
    std::string every;
    int frames;
    bool exits;
  };
  // Ending at 4.5 s leaves the frames at 1, 2, 3 and 4. The program that never exits is stopped
  // after 3600 s, which at one picture every 600 s makes 6. Without arguments the limit is back at
  // 5 s, hence 5 frames.
  const std::vector<Case> cases = {
      {ProgramMain, {"--show", "100"}, "1", 4, true},
      {testing_support::QuietProgram, {"--anything"}, "600", 6, false},
      {testing_support::QuietProgram, {}, "1", 5, false},  // without arguments: 5 s
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {
        "--world", world.string(),          "--frames-every", c.every,
        "--home",  (dir / "home").string(), "--out",          (dir / "out").string()};
    // Added only when something follows, so the last row is a run with no program arguments in the
    // plainest form.
    if (!c.arguments.empty()) args.push_back("--");
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    std::ostringstream out, err;
    // Called directly, because Sim() is tied to ProgramMain and these rows choose their program.
    ASSERT_EQ(RunMireloSim(c.program, args, out, err), 0) << err.str();
    std::string transcript = ReadText(dir / "out" / "transcript.txt");
    const auto frames = LinesWith(transcript, "picture of the bar: every " + c.every + " s");
    EXPECT_EQ(static_cast<int>(frames.size()), c.frames) << transcript;
    // Compares two truth values, so it demands the exit at exactly 4.5 s in the first row and its
    // absence in the other two.
    EXPECT_EQ(transcript.find("    4.500  Mirelo exited with status 0") != std::string::npos,
              c.exits);
  }
}

TEST(ScenarioCommand, TheProgramsStandardOutputIsKeptInStdoutTxt) {
  TempDir dir;
  fs::create_directories(dir / "out");
  // An old file is planted so that the first run has to replace its text, not add to it.
  std::ofstream(dir / "out" / "stdout.txt") << "old";
  const std::vector<std::string> common = {"--world", dir.write("w.json", "{}").string(),
                                           "--home",  (dir / "home").string(),
                                           "--out",   (dir / "out").string()};
  std::vector<std::string> args = common;
  args.insert(args.end(), {"--", "--show", "100"});
  SimRun r = Sim(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(dir / "out" / "stdout.txt"), "ready\nsurface: 1, 5 button frames\n");
  // The colon before and the line end after pin the whole list: no picture strip, since none was
  // asked for, and the debug log because the program had arguments.
  EXPECT_NE(r.out.find(": transcript.txt, stdout.txt, Mirelo-debug.log\n"), std::string::npos)
      << r.out;
  // A run that prints nothing leaves no stdout.txt, not even an earlier run's.
  args = common;
  args.insert(args.end(), {"--until", "1"});
  r = Sim(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out" / "stdout.txt"));
}

TEST(ScenarioCommand, OutputsOfAnEarlierRunDoNotLinger) {
  TempDir dir;
  fs::create_directories(dir / "out");
  // One file of each kind: two that this run has no reason to write and must remove, and the
  // transcript, which it must overwrite.
  for (const char* stale : {"filmstrip.png", "Mirelo-debug.log", "transcript.txt"})
    std::ofstream(dir / "out" / stale) << "old";
  SimRun r = Sim({"--world", dir.write("w.json", "{}").string(), "--until", "1", "--home",
                  (dir / "home").string(), "--out", (dir / "out").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out" / "filmstrip.png")) << "no pictures were asked for";
  EXPECT_FALSE(fs::exists(dir / "out" / "Mirelo-debug.log"));
  // The run has no program arguments, so it writes the regular log; the planted debug log can only
  // be the earlier run's.
  EXPECT_TRUE(fs::exists(dir / "out" / "Mirelo.log"));
  EXPECT_NE(ReadText(dir / "out" / "transcript.txt"), "old");
}

TEST(ScenarioCommand, TheLogsThisRunWroteAreCopiedAndNoOthers) {
  TempDir dir;
  const std::string home = (dir / "home").string();
  const std::vector<std::string> common = {"--world", dir.write("w.json", "{}").string(),
                                           "--until", "1",
                                           "--home",  home,
                                           "--out",   (dir / "out").string()};
  // Works on a fresh copy of the common arguments, so the program arguments of one run don't reach
  // the next. Home and output folder stay the same throughout, which is what lets an old log be
  // mistaken for a new one.
  auto run = [&](std::vector<std::string> programArguments) {
    std::vector<std::string> args = common;
    if (!programArguments.empty()) args.push_back("--");
    args.insert(args.end(), programArguments.begin(), programArguments.end());
    return Sim(args);
  };
  SimRun first = run({});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string firstLog = ReadText(dir / "out" / "Mirelo.log");
  // An empty first log would make the comparison after the third run prove nothing.
  ASSERT_FALSE(firstLog.empty());
  // With arguments Mirelo writes its debug log; the regular one stays in the home from
  // the first run, and is not this run's.
  SimRun debug = run({"--dock"});
  ASSERT_EQ(debug.status, 0) << debug.err;
  // Makes sure the old log is still in the home; otherwise its absence from the output folder
  // would show nothing about how logs are chosen.
  EXPECT_TRUE(fs::exists(fs::path(home) / "Library/Logs/Mirelo.log"));
  EXPECT_FALSE(fs::exists(dir / "out" / "Mirelo.log"));
  EXPECT_NE(debug.out.find(": transcript.txt, Mirelo-debug.log\n"), std::string::npos) << debug.out;
  // A run like the first writes the same log again, byte for byte: it is this run's.
  SimRun again = run({});
  ASSERT_EQ(again.status, 0) << again.err;
  // The third log equals the first, so comparing contents before and after could not tell that it
  // was written again. It must be copied all the same.
  EXPECT_EQ(ReadText(dir / "out" / "Mirelo.log"), firstLog);
  EXPECT_FALSE(fs::exists(dir / "out" / "Mirelo-debug.log"));
}

TEST(ScenarioCommand, TheProgramSeesOnlyTheArgumentsAfterTheDashes) {
  // With arguments Mirelo writes its debug log; this command makes it report its
  // login item and exit by itself, which still counts as a run.
  TempDir dir;
  SimRun r = Sim({"--world", dir.write("w.json", "{}").string(), "--home", (dir / "home").string(),
                  "--out", (dir / "out").string(), "--", "--login-item", "status"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string transcript = ReadText(dir / "out" / "transcript.txt");
  // The start line shows what the program received: the two words after the dashes and none of the
  // command's own options.
  EXPECT_NE(transcript.find("    0.000  Mirelo starts: --login-item status"), std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("Mirelo exited with status 0"), std::string::npos) << transcript;
  EXPECT_FALSE(fs::exists(dir / "out" / "Mirelo.log"));
  EXPECT_NE(ReadText(dir / "out" / "Mirelo-debug.log").find("login item status"),
            std::string::npos);
}

TEST(ScenarioCommand, SettingsSurviveRunsWithTheSameHome) {
  TempDir dir;
  const std::string home = (dir / "home").string();
  // Both worlds set BarOffsetMM but only the first sets Kept. This separates the two rules: a
  // world replaces the settings it names, so 5 becomes -2, and leaves the others in the home
  // alone.
  auto first = dir.write("first.json", R"({"defaults": {"BarOffsetMM": 5, "Kept": "yes"}})");
  auto second = dir.write("second.json", R"({"defaults": {"BarOffsetMM": -2}})");
  for (const auto& world : {first, second}) {
    SimRun r = Sim({"--world", world.string(), "--until", "1", "--home", home, "--out",
                    (dir / "out").string()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  auto stored =
      nlohmann::json::parse(ReadText(fs::path(home) / "Library/Preferences/local.mirelo.json"));
  EXPECT_EQ(stored["Kept"], "yes") << "a setting of the first run is still there";
  EXPECT_EQ(stored["BarOffsetMM"], -2);
}

}  // namespace

// The shipped worlds name the settings their demos rely on: run after another scenario in
// the same home (the timer's switches the Dock off, the Dock's shows it all the time, the
// arbitration's gives roles and shows candidates), the built-in demo and the Dock's scenario
// still work their Dock.
TEST(ScenarioCommand, ShippedDemosWorkAfterAnyOtherScenarioInTheSameHome) {
  // The folder comes from a macro that must be defined when the tests are built, so the scenarios
  // are found whatever the working directory is.
  const fs::path scenarios = fs::path(MIRELO_SOURCE_DIR) / "scenarios";
  struct Case {
    std::vector<std::string> run;
    // A whole transcript line with its time, so a stored setting that merely delayed the press
    // would also fail the test.
    const char* seen;
  };
  // The first demo names no world or script and so runs the built-in ones. Each stops shortly
  // after the line it waits for: 3 s against 2.711, and 2 s against 1.595.
  const Case demos[] = {
      {{"--until", "3"}, "    2.711  Dock: “Notes” pressed through accessibility"},
      {{"--world", (scenarios / "dock.json").string(), "--script",
        (scenarios / "dock-script.json").string(), "--until", "2", "--", "--dock"},
       "    1.595  Dock: “Calendar” pressed through accessibility"},
  };
  for (const char* before : {"timer.json", "arbitration.json", "dock.json"}) {
    for (const Case& demo : demos) {
      SCOPED_TRACE(std::string(before) + " then " + demo.seen);
      // A new folder for each of the six pairs. With one shared home, a later pair would start
      // from the settings of all earlier ones and not of just the one named in the trace.
      TempDir dir;
      const std::string home = (dir / "home").string();
      SimRun first = Sim({"--world", (scenarios / before).string(), "--until", "1", "--home", home,
                          "--out", (dir / "first").string()});
      ASSERT_EQ(first.status, 0) << first.err;
      // The home is the first run's, which carries its settings over; the output folder is
      // another, so the transcript read below can only be the demo's.
      std::vector<std::string> args = {"--home", home, "--out", (dir / "demo").string()};
      // The demo's own arguments go last because one of them contains "--": a --home or --out
      // placed after it would go to the program.
      args.insert(args.end(), demo.run.begin(), demo.run.end());
      SimRun r = Sim(args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(ReadText(dir / "demo" / "transcript.txt").find(demo.seen), std::string::npos);
    }
  }
}
