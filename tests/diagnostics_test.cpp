// The diagnostic commands, run as a user runs them: Mirelo on the simulated machine with
// its arguments after mirelo-sim's "--", every run checked against Mirelo's invariants
// and promises. What each prints and when (the transcript's "stdout:" lines), where the
// pointer went and which wheel distances it took, the exit; the bounds of a scripted
// run on both sides; what a diagnostic run leaves out that a regular run does; the
// roles menu printed, a list measured, the Dock settings asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "check/Invariants.h"
#include "check/Soak.h"
#include "diagnostics/CommandLine.h"
#include "dock/host/DockHost.h"
#include "scenario/MireloSim.h"
#include "support/Rig.h"
#include "support/TempDir.h"

using testing_support::Rig;
using testing_support::RigOptions;
using testing_support::TempDir;

namespace {

// The frontmost Demo with a list of 1,000 songs (250 ... 450 on the bar, items 60
// points wide with gaps of 4) and two buttons right of it, and an Editor behind it.
// Bar x 0 to 250 and 450 to 560 are empty: a touch there lands where it is posted.
const std::string kWorld = R"({"apps": [
  {"name": "Editor"},
  {"name": "Demo", "frontmost": true, "bar": {"children": [
    {"name": "Play", "title": "Play", "frame": [560, 0, 80, 30]},
    {"name": "Stop", "title": "Stop", "frame": [650, 0, 80, 30]},
    {"name": "Songs", "kind": "list", "frame": [250, 0, 200, 30], "itemCount": 1000,
     "itemWidth": 60, "itemGap": 4, "itemTitlePrefix": "Song "}
  ]}}
]})";

// A line of the transcript: its virtual time and its text.
struct Line {
  double at = 0;
  std::string text;
};

bool operator==(const Line& a, const Line& b) {
  return std::abs(a.at - b.at) < 0.0005 && a.text == b.text;
}

void PrintTo(const Line& l, std::ostream* os) {
  char t[32];
  std::snprintf(t, sizeof t, "%.3f", l.at);
  *os << t << " " << l.text;
}

// Something the program did, sampled after every main-thread item: a position of the
// pointer on the bar, at the time of the item that moved it, or a wheel distance it
// took, at the time it took it.
struct Sample {
  double at = 0;
  double value = 0;
};

struct Seen {
  std::vector<Sample> positions;
  std::vector<Sample> wheel;
};

// mirelo-sim's watcher for checked runs (Mirelo's oracle), which also samples the
// pointer's bar x while it is on the bar and each wheel distance the program takes.
class Sampler : public sim::scenario::RunWatcher {
 public:
  Sampler(sim::Machine& machine, std::shared_ptr<Seen> seen)
      : machine_(machine), oracle_(check::WatchWithOracle(machine)), seen_(std::move(seen)) {
    sim::Kernel& kernel = machine.kernel();
    previousAfter_ = kernel.afterMainItem;
    kernel.afterMainItem = [this] {
      if (previousAfter_) previousAfter_();
      look();
    };
  }
  ~Sampler() override { machine_.kernel().afterMainItem = previousAfter_; }
  std::optional<std::string> verdict() override { return oracle_->verdict(); }

 private:
  void look() {
    auto d = check::MireloDelegate(machine_);
    if (!d) return;
    if (d->inBar && (!wasInBar_ || d->barX != barX_))
      seen_->positions.push_back({machine_.now(), d->barX});
    wasInBar_ = d->inBar;
    barX_ = d->barX;
    if (d->scrollNumber != scrollNumber_ || d->wheelEvents != wheelEvents_) {
      const double distance =
          d->scrollNumber == scrollNumber_ ? d->scrollTotal - scrollTotal_ : d->scrollTotal;
      seen_->wheel.push_back({d->lastWheel - sim::Kernel::kStartReferenceSeconds, distance});
    }
    scrollNumber_ = d->scrollNumber;
    wheelEvents_ = d->wheelEvents;
    scrollTotal_ = d->scrollTotal;
  }

  sim::Machine& machine_;
  std::unique_ptr<sim::scenario::RunWatcher> oracle_;
  std::shared_ptr<Seen> seen_;
  std::function<void()> previousAfter_;
  bool wasInBar_ = false;
  double barX_ = 0;
  std::uint64_t scrollNumber_ = 0;
  std::int64_t wheelEvents_ = 0;
  double scrollTotal_ = 0;
};

// A run of mirelo-sim with Mirelo's arguments after "--", checked.
struct Outcome {
  int status = -1;
  std::string out, err;
  std::vector<Line> transcript;
  std::string log;
  Seen seen;

  // The transcript's lines containing a piece.
  std::vector<Line> with(const std::string& piece) const {
    std::vector<Line> out;
    for (const Line& l : transcript)
      if (l.text.find(piece) != std::string::npos) out.push_back(l);
    return out;
  }
  // What Mirelo printed, line by line.
  std::vector<Line> printed() const {
    std::vector<Line> out;
    for (const Line& l : with("stdout: "))
      if (l.text.rfind("stdout: ", 0) == 0) out.push_back({l.at, l.text.substr(8)});
    return out;
  }
  // When the first transcript line containing a piece came; -1 when none did.
  double when(const std::string& piece) const {
    auto lines = with(piece);
    return lines.empty() ? -1 : lines.front().at;
  }
  // The log's lines containing a piece.
  std::vector<std::string> logWith(const std::string& piece) const {
    return testing_support::LinesWith(log, piece);
  }
  // When they were written, in seconds of the run.
  std::vector<double> logTimes(const std::string& piece) const {
    std::vector<double> out;
    for (const std::string& line : logWith(piece))
      out.push_back(std::stod(line) - sim::Kernel::kStartReferenceSeconds);
    return out;
  }
};

Outcome RunMirelo(const std::vector<std::string>& arguments, const std::string& world = kWorld,
                  const std::string& script = "") {
  TempDir dir;
  std::vector<std::string> args = {"--world", dir.write("w.json", world).string(),
                                   "--home",  (dir / "home").string(),
                                   "--out",   (dir / "out").string(),
                                   "--check"};
  if (!script.empty()) args.insert(args.end(), {"--script", dir.write("s.json", script).string()});
  args.push_back("--");
  args.insert(args.end(), arguments.begin(), arguments.end());
  auto seen = std::make_shared<Seen>();
  std::ostringstream out, err;
  Outcome run;
  run.status = sim::scenario::RunMireloSim(
      ProgramMain, args, out, err,
      [seen](sim::Machine& machine) { return std::make_unique<Sampler>(machine, seen); });
  run.out = out.str();
  run.err = err.str();
  run.seen = *seen;
  std::istringstream lines(testing_support::ReadText(dir / "out" / "transcript.txt"));
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 11) run.transcript.push_back({std::stod(line.substr(0, 9)), line.substr(11)});
  // The debug log with arguments, the regular one without.
  for (const char* name : {"Mirelo-debug.log", "Mirelo.log"})
    if (std::filesystem::exists(dir / "out" / name))
      run.log = testing_support::ReadText(dir / "out" / name);
  return run;
}

// Printed lines at their times.
std::vector<Line> At(std::initializer_list<std::pair<double, const char*>> lines) {
  std::vector<Line> out;
  for (const auto& [at, text] : lines)
    out.push_back({at, text});
  return out;
}

// Samples of a value at from, from + every, ...; appended to `out`.
std::vector<Sample> Steps(double from, double every, const std::vector<double>& values,
                          std::vector<Sample> out = {}) {
  for (std::size_t i = 0; i < values.size(); ++i)
    out.push_back({from + every * static_cast<double>(i), values[i]});
  return out;
}

// `count` samples of one value.
std::vector<Sample> Repeated(double from, double every, std::size_t count, double value) {
  return Steps(from, every, std::vector<double>(count, value));
}

void ExpectSamples(const std::vector<Sample>& seen, const std::vector<Sample>& expected) {
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_NEAR(seen[i].at, expected[i].at, 1e-6) << "sample " << i;
    EXPECT_DOUBLE_EQ(seen[i].value, expected[i].value) << "sample " << i;
  }
}

}  // namespace

TEST(DiagnosticCommands, ScriptedRunsPrintOnTheirTimetable) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<Line> printed;
    double exitAt;
    std::function<void(const Outcome&)> check;
    std::string script = "";
    std::string world = kWorld;
  };
  // Accessibility answered at once: the main thread is never held up by a measurement
  // of the list while a scroll is under way, so each wheel distance comes at its time.
  const std::string answersAtOnce =
      testing_support::WorldWith(kWorld, R"({"costs": {"accessibilityRead": 0}})");
  const std::vector<Case> cases = {
      {"a tap at 500, Editor brought to the front meanwhile, and Demo given the front back",
       {"--tap", "500"},
       At({{1.3, "ready"},
           {2.3, "surface before click: 1"},
           {3.5, "surface: 1, 5 button frames"},
           {3.5, "frontmost before: Demo, after: Editor"}}),
       4.5,
       [](const Outcome& r) {
         ExpectSamples(r.seen.positions, {{1.5, 500}});
         EXPECT_EQ(r.when("posted touch down at x=500.0"), 2.36);
         EXPECT_EQ(r.when("posted touch up at x=500.0"), 2.4);
         EXPECT_EQ(r.with(" is frontmost"),
                   At({{2, "Editor is frontmost"}, {3.5, "Demo is frontmost"}}));
       },
       R"({"until": 60, "steps": [{"at": 2, "activate": "Editor"}]})"},
      {"a drag from 100 to 400 and back",
       {"--drag", "100", "400", "--back"},
       At({{1.3, "ready"}, {3.3, "dragging=1 surface=1"}, {3.5, "surface: 0, 11 button frames"}}),
       4.5,
       [](const Outcome& r) {
         // Out in ten steps of 30 points, back in ten more: j = 11 is f = 0.9.
         ExpectSamples(r.seen.positions,
                       Steps(2.44, 0.04, {130, 160, 190, 220, 250, 280, 310, 340, 370, 400,  //
                                          370, 340, 310, 280, 250, 220, 190, 160, 130, 100},
                             {{1.5, 100}}));
         // The drag starts at the first step, 30 points from the press.
         EXPECT_EQ(r.logWith("drag started at x=100").size(), 1u);
         EXPECT_EQ(r.when("posted touch down at x=100.0"), 2.26);
       }},
      {"a drag from 100 to 400 without --back rests at 400",
       {"--drag", "100", "400"},
       At({{1.3, "ready"}, {3.3, "dragging=1 surface=1"}, {3.5, "surface: 0, 11 button frames"}}),
       4.5,
       [](const Outcome& r) {
         ExpectSamples(
             r.seen.positions,
             Steps(2.44, 0.04, {130, 160, 190, 220, 250, 280, 310, 340, 370, 400}, {{1.5, 100}}));
       }},
      {"a scroll of -60 points at 300",
       {"--scroll", "300", "-60"},
       At({{1.3, "ready"},
           {3.5, "surface: 1, 11 button frames"},
           {3.5, "frontmost before: Demo, after: Demo"}}),
       4.5,
       [](const Outcome& r) { ExpectSamples(r.seen.wheel, Repeated(2.3, 0.03, 20, -3)); },
       "",
       answersAtOnce},
      {"a stream of 24 points for half a second",
       {"--scroll", "300", "24", "--stream", "0.5"},
       At({{1.3, "ready"},
           {3.5, "surface: 0, 11 button frames"},
           {3.5, "frontmost before: Demo, after: Demo"}}),
       4.5,
       [](const Outcome& r) { ExpectSamples(r.seen.wheel, Repeated(2.3, 1.0 / 60, 30, 24)); },
       "",
       answersAtOnce},
      {"three notches of 24 points",
       {"--scroll", "300", "24", "--notches", "3"},
       At({{1.3, "ready"},
           {3.5, "surface: 1, 11 button frames"},
           {3.5, "frontmost before: Demo, after: Demo"}}),
       4.5,
       [](const Outcome& r) { ExpectSamples(r.seen.wheel, Repeated(2.3, 0.35, 3, 24)); },
       "",
       answersAtOnce},
      {"a negative number of notches turns none, and so does a negative stream",
       {"--scroll", "300", "24", "--notches", "-3", "--stream", "-1"},
       At({{1.3, "ready"},
           {3.5, "surface: 1, 11 button frames"},
           {3.5, "frontmost before: Demo, after: Demo"}}),
       4.5,
       [](const Outcome& r) { EXPECT_TRUE(r.seen.wheel.empty()); }},
      {"a show at 200 staying 3 s",
       {"--show", "200", "--stay", "3"},
       At({{1.3, "ready"},
           {4.4, "t= 4 surface=1 frames=11 dock in front=0"},
           {5.4, "t= 5 surface=1 frames=11 dock in front=0"},
           {6.4, "t= 6 surface=1 frames=11 dock in front=0"},
           {6.5, "surface: 1, 11 button frames"}}),
       7.5,
       [](const Outcome& r) {
         ExpectSamples(r.seen.positions, {{1.5, 200}});
       }},
      {"a negative stay reads as none",
       {"--show", "200", "--stay", "-3"},
       At({{1.3, "ready"}, {3.5, "surface: 1, 11 button frames"}}),
       4.5,
       nullptr},
      {"a tap and a drag, the drag first: x is the drag's, both timetables run",
       {"--drag", "100", "400", "--tap", "250"},
       At({{1.3, "ready"},
           {2.3, "surface before click: 0"},
           {3.3, "dragging=0 surface=1"},
           {3.5, "surface: 1, 11 button frames"},
           {3.5, "frontmost before: Demo, after: Demo"}}),
       4.5,
       [](const Outcome& r) {
         EXPECT_EQ(r.seen.positions.at(0).value, 100);
         EXPECT_EQ(r.seen.positions.at(1).value, 130);
         // The drag's press at 2.2; the tap's press at 2.3 finds it held; the tap's
         // release at 2.4 lifts its finger before the drag's first step.
         EXPECT_EQ(r.when("posted touch down at x=100.0"), 2.26);
         EXPECT_EQ(r.when("posted touch up at x=100.0"), 2.4);
       }},
      {"a tap and a drag, the tap first: x is the tap's",
       {"--tap", "200", "--drag", "100", "400"},
       At({{1.3, "ready"},
           {2.3, "surface before click: 0"},
           {3.3, "dragging=0 surface=1"},
           {3.5, "surface: 1, 11 button frames"},
           {3.5, "frontmost before: Demo, after: Demo"}}),
       4.5,
       [](const Outcome& r) {
         EXPECT_EQ(r.seen.positions.at(0).value, 200);
         EXPECT_EQ(r.seen.positions.at(1).value, 220);
       }},
      {"a tap at a number that is not one operates at 0",
       {"--tap", "abc"},
       At({{1.3, "ready"},
           {2.3, "surface before click: 1"},
           {3.5, "surface: 1, 11 button frames"},
           {3.5, "frontmost before: Demo, after: Demo"}}),
       4.5,
       [](const Outcome& r) {
         ExpectSamples(r.seen.positions, {{1.5, 0}});
         EXPECT_EQ(r.logWith("enter bar at x=0").size(), 1u);
         EXPECT_EQ(r.when("posted touch down at x=0.0"), 2.36);
       }},
      {"a hold of 200 ms lifts the finger at 2.5 s",
       {"--tap", "500", "--hold", "200"},
       At({{1.3, "ready"},
           {2.3, "surface before click: 1"},
           {3.5, "surface: 1, 11 button frames"},
           {3.5, "frontmost before: Demo, after: Demo"}}),
       4.5,
       [](const Outcome& r) {
         EXPECT_EQ(r.logWith("post touch down at x=500").size(), 1u);
         EXPECT_EQ(r.when("posted touch up at x=500.0"), 2.5);
       }},
      {"a negative hold is none: the button is up before the finger goes down, a tap",
       {"--tap", "500", "--hold", "-200"},
       At({{1.3, "ready"},
           {2.3, "surface before click: 1"},
           {3.5, "surface: 1, 11 button frames"},
           {3.5, "frontmost before: Demo, after: Demo"}}),
       4.5,
       [](const Outcome& r) {
         EXPECT_EQ(r.logWith("post tap at x=500").size(), 1u);
         EXPECT_EQ(r.when("posted touch down at x=500.0"), 2.36);
         EXPECT_EQ(r.when("posted touch up at x=500.0"), 2.42);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = RunMirelo(c.arguments, c.world, c.script);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.printed(), c.printed);
    EXPECT_EQ(r.with("Mirelo exited with status"), At({{c.exitAt, "Mirelo exited with status 0"}}));
    EXPECT_TRUE(r.with("cursor hidden").empty()) << "a diagnostic run leaves the cursor alone";
    if (c.check) c.check(r);
  }
}

// The bounds that keep a scripted run sound, each on both sides.
TEST(DiagnosticCommands, AScriptedRunIsBoundedWhateverIsTyped) {
  auto read = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/Applications/Mirelo.app/Contents/MacOS/Mirelo");
    return ReadScriptedRun(Switches(arguments));
  };
  struct Case {
    std::vector<std::string> arguments;
    std::function<double(const ScriptedRun&)> value;
    double expected;
  };
  auto stay = [](const ScriptedRun& r) { return r.stay; };
  auto hold = [](const ScriptedRun& r) { return r.holdMs; };
  auto x = [](const ScriptedRun& r) { return r.x; };
  auto wheels = [](const ScriptedRun& r) { return static_cast<double>(r.wheel.size()); };
  const std::vector<Case> cases = {
      {{"--show", "1", "--stay", "-0.5"}, stay, 0},
      {{"--show", "1", "--stay", "0.5"}, stay, 0.5},
      {{"--show", "1", "--stay", "3599.5"}, stay, 3599.5},
      {{"--show", "1", "--stay", "3600.5"}, stay, 3600},
      {{"--show", "1", "--stay", "1e999"}, stay, 3600},
      {{"--tap", "1"}, hold, 100},
      {{"--tap", "1", "--hold", "-1"}, hold, 0},
      {{"--tap", "1", "--hold", "1"}, hold, 1},
      {{"--tap", "1", "--hold", "3599999"}, hold, 3599999},
      {{"--tap", "1", "--hold", "3600001"}, hold, 3600000},
      {{"--scroll", "1", "24", "--stream", "-0.5"}, wheels, 0},
      {{"--scroll", "1", "24", "--stream", "0.5"}, wheels, 30},
      {{"--scroll", "1", "24", "--stream", "3599"}, wheels, 3599 * 60},
      {{"--scroll", "1", "24", "--stream", "3601"}, wheels, 3600 * 60},
      {{"--scroll", "1", "24", "--notches", "-1"}, wheels, 0},
      {{"--scroll", "1", "24", "--notches", "1"}, wheels, 1},
      {{"--scroll", "1", "24", "--notches", "2.5"}, wheels, 2},
      {{"--scroll", "1", "24", "--notches", "9999"}, wheels, 9999},
      {{"--scroll", "1", "24", "--notches", "10001"}, wheels, 10000},
      {{"--scroll", "1", "24", "--notches", "3", "--stream", "0.5"}, wheels, 30},
      {{"--scroll", "1", "24"}, wheels, 20},
      {{"--show", "99999"}, x, 99999},
      {{"--show", "1e999"}, x, 100000},
      {{"--show", "-1e999"}, x, -100000},
      {{"--show"}, x, 0},
      {{"--drag", "100", "400", "--tap", "250"}, x, 100},
      {{"--hold", "5", "--tap", "250", "--drag", "100", "400"}, x, 250},
  };
  for (const Case& c : cases) {
    std::string text;
    for (const auto& a : c.arguments)
      text += a + " ";
    SCOPED_TRACE(text);
    auto run = read(c.arguments);
    ASSERT_TRUE(run);
    EXPECT_EQ(c.value(*run), c.expected);
  }
  // A drag to a position too far for any bar ends at the farthest one.
  auto far = read({"--drag", "0", "-1e999", "--back"});
  ASSERT_TRUE(far);
  EXPECT_EQ(far->dragSteps.at(9).value, -100000);
  EXPECT_EQ(far->dragSteps.at(19).value, 0);
  // No scripted run without one of its switches, the program's path not counting.
  EXPECT_FALSE(read({"--dock", "--hold", "5"}));
  EXPECT_FALSE(ReadScriptedRun(Switches({"--tap", "5"})));
}

// A diagnostic run leaves the cursor shown, shows no notice while the bar sleeps and
// stays on the bar without activity; a regular run does all three.
TEST(DiagnosticCommands, ADiagnosticRunKeepsTheCursorShowsNoSleepNoticeAndStaysOnTheBar) {
  const std::string world =
      testing_support::WorldWith(kWorld, R"({"defaults": {"DockEnabled": false}})");
  const Outcome diagnostic = RunMirelo({"--show", "200", "--stay", "10"}, world,
                                       R"({"until": 60, "steps": [{"at": 3, "bar": "sleep"}]})");
  ASSERT_EQ(diagnostic.status, 0) << diagnostic.err << diagnostic.out;
  EXPECT_EQ(diagnostic.logWith("the Touch Bar has gone to sleep").size(), 1u);
  EXPECT_TRUE(diagnostic.with("cursor hidden").empty());
  EXPECT_TRUE(diagnostic.with("Touch Bar 已休眠").empty());
  // On the bar from 1.5 s, without a move, until the summary at 13.5 s.
  const auto printed = diagnostic.printed();
  ASSERT_EQ(printed.size(), 12u);
  EXPECT_EQ(printed[10].at, 13.4);
  EXPECT_EQ(printed[10].text.rfind("t=13 ", 0), 0u) << printed[10].text;
  EXPECT_EQ(printed[11], (Line{13.5, "surface: 1, 11 button frames"}));
  const auto left = diagnostic.logTimes("leave bar");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NEAR(left[0], 13.5, 0.0005);

  const Outcome regular = RunMirelo({}, world, R"({"until": 14, "steps": [
    {"at": 0.5, "moveTo": [700, 0.5], "steps": 10, "over": 0.2},
    {"at": 1.0, "push": 60, "steps": 6, "over": 0.1},
    {"at": 3, "bar": "sleep"}]})");
  ASSERT_EQ(regular.status, 0) << regular.err << regular.out;
  EXPECT_GE(regular.when("cursor hidden"), 1);
  EXPECT_GT(regular.when("Touch Bar 已休眠"), 3);
  // Eight seconds after the last push, the pointer leaves: the notice goes, the cursor
  // comes back.
  const double shown = regular.when("cursor shown");
  EXPECT_GT(shown, 9.1);
  EXPECT_LT(shown, 9.4);
  const auto regularLeft = regular.logTimes("leave bar");
  ASSERT_EQ(regularLeft.size(), 1u);
  EXPECT_NEAR(regularLeft[0], shown, 0.0005);
}

TEST(DiagnosticCommands, MenuPrintsTheRolesMenuAsItOpens) {
  const std::string world = testing_support::WorldWith(kWorld, R"({"defaults": {
    "KnownBarApps": {"com.example.weather": "Weather", "com.example.clock": "clock"},
    "BarAppRoles": {"com.example.weather": "info"}}})");
  const Outcome r = RunMirelo({"--tap", "500", "--menu"}, world);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(r.printed(), At({{0, "鼠标不在 bar 上时：显示「信息类」，藏起「操作类」  (grey)"},
                             {0, "鼠标移到 bar 上时：显示「操作类」  (grey)"},
                             {0, "----  (grey)"},
                             {0, "clock"},
                             {0, "      信息类：鼠标不在 bar 上时显示"},
                             {0, "      操作类：鼠标移到 bar 上才显示"},
                             {0, "    ✓ 不区分"},
                             {0, "Weather：信息类"},
                             {0, "    ✓ 信息类：鼠标不在 bar 上时显示"},
                             {0, "      操作类：鼠标移到 bar 上才显示"},
                             {0, "      不区分"}}));
  EXPECT_EQ(r.with("Mirelo exited with status"), At({{0, "Mirelo exited with status 0"}}));

  const Outcome none = RunMirelo({"--menu"});
  ASSERT_EQ(none.status, 0) << none.err << none.out;
  ASSERT_EQ(none.printed().size(), 4u);
  EXPECT_EQ(none.printed()[3], (Line{0, "还没发现会盖住 Touch Bar 的程序  (grey)"}));
}

TEST(DiagnosticCommands, CentreMeasuresTheItemUnderXInAListOfAThousand) {
  struct Case {
    std::string x;
    const char* centre;
  };
  // Song 0 covers 250 ... 310, song 1 314 ... 374: the gap between them goes to the
  // song after it. Past the list there is none. The x is printed as typed.
  for (const Case& c : {Case{"300", "280.0"}, Case{"312", "344.0"}, Case{"320.5abc", "344.0"},
                        Case{"460", "nan"}}) {
    SCOPED_TRACE(c.x);
    Rig rig(RigOptions{.world = kWorld, .launch = false});
    const std::string pid = std::to_string(rig.world().appByName("Demo")->pid);
    rig.launch({"--centre", pid, c.x});
    ASSERT_TRUE(rig.machine().exited());
    EXPECT_EQ(rig.machine().exitStatus(), 0);
    // The milliseconds are those of virtual time the reads took (a millisecond each,
    // the machine's cost): all the time there was before the process ended.
    const double ended = rig.now();
    EXPECT_GT(ended, 0.002);
    char expected[160];
    std::snprintf(expected, sizeof expected, "%9.3f  stdout: button centre near %s: %s (%.0f ms)",
                  ended, c.x.c_str(), c.centre, ended * 1000);
    EXPECT_EQ(rig.transcript().matching("stdout:"), std::vector<std::string>{expected});
  }
}

// Given with a scripted run's switch, "--dock-settings" comes first: the window is shown
// and nothing of the scripted run happens.
TEST(DiagnosticCommands, DockSettingsShowsTheWindowAndKeepsRunning) {
  Rig rig(RigOptions{.world = kWorld, .arguments = {"--tap", "500", "--dock-settings"}});
  auto d = rig.delegate();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->debugRun);
  ASSERT_TRUE(d->dock && d->dock->settingsWindow());
  EXPECT_EQ(d->dock->settingsWindow()->shownCount(), 1);
  // A diagnostic run: no shield, no role tick.
  EXPECT_FALSE(d->shieldBar);
  EXPECT_FALSE(d->roleTimer);
  rig.runFor(10);
  EXPECT_FALSE(rig.machine().exited());
  EXPECT_TRUE(rig.transcript().matching("stdout:").empty());
  EXPECT_FALSE(d->inBar);
}

// The README's example run prints what the README shows, at the times it shows.
TEST(DiagnosticCommands, TheReadmesExampleRunsAsShown) {
  const std::string readme =
      testing_support::ReadText(std::filesystem::path(MIRELO_SOURCE_DIR) / "README.md");
  const std::string command = "./tools/run --world scenarios/macbook.json -- --tap 500";
  const auto at = readme.find(command);
  ASSERT_NE(at, std::string::npos);
  const auto from = readme.find("```text\n", at);
  const auto to = readme.find("```", from + 8);
  ASSERT_NE(from, std::string::npos);
  const std::string shown = readme.substr(from + 8, to - from - 8);

  const Outcome r = RunMirelo({"--tap", "500"},
                              testing_support::ReadText(std::filesystem::path(MIRELO_SOURCE_DIR) /
                                                        "scenarios/macbook.json"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string transcript;
  for (const Line& l : r.transcript) {
    char line[512];
    std::snprintf(line, sizeof line, "%9.3f  %s\n", l.at, l.text.c_str());
    transcript += line;
  }
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);)
    EXPECT_NE(transcript.find(line + "\n"), std::string::npos) << line << "\n" << transcript;
}
