// The rig of the end-to-end tests: a simulated MacBook Pro built from a world file's
// text by the world file reader, driven by script steps through the script files'
// registry of actions, with Mirelo on it. It answers what the bar received, what the
// log and the transcript say, the program's delegate and pictures of the bar, and it
// checks Mirelo's invariants after every main-thread item: a broken one fails the test
// when the rig goes, naming it, the time and what was seen.
//
//   Rig rig(kDemoWorld);           // launched and settled for half a second
//   rig.enterAt(170);              // pushed onto the bar above "Stop"
//   rig.step(R"({"click": "left", "hold": 0.03})", 0.5);
//   EXPECT_TRUE(rig.transcriptHas("Demo: “Stop” fired"));
//
// Helpers whose names end in ForTest reach inside the program or the machine where
// nothing a user or another application does would get there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Machine.h"
#include "app/AppDelegate.h"
#include "check/Invariants.h"
#include "platform/Geometry.h"
#include "scenario/ScriptFile.h"
#include "scenario/WorldFile.h"
#include "support/TempDir.h"

// Rectangles and points print as the platform writes them in test failures.
void PrintTo(const CGRect& r, std::ostream* os);
void PrintTo(const CGPoint& p, std::ostream* os);

namespace testing_support {

// The pointer's MacBook Pro: the built-in screen (1440 x 900 points, 286 mm wide), a
// 1085-point bar with the Control Strip on its right 250 points, and a frontmost app
// "Demo" whose bar holds the buttons "Play" (40 ... 120, centre 80) and "Stop"
// (130 ... 210, centre 170) and the slider "Level" (300 ... 700).
extern const std::string kDemoWorld;
// The demo app alone, as an entry of a world's "apps".
extern const std::string kDemoApp;

// A world's text with changes laid over it: objects merge key by key, anything else
// (arrays included) is replaced, null removes a key.
std::string WorldWith(const std::string& world, const std::string& changes);

// A program that starts as an accessory application and does nothing more: its process
// is there to receive events and notifications, for tests of the machine itself.
int QuietProgram(int argc, char** argv);

struct RigOptions {
  // The machine, as a world file's text. For a run without arguments the Dock on the bar
  // is switched off ("DockEnabled" false) unless the world's defaults say otherwise, so
  // that the pointer meets the applications' bars: the Dock would come up on entry.
  std::string world = "{}";
  // Starts the program with `arguments` and runs the machine `settle` seconds.
  bool launch = true;
  std::vector<std::string> arguments = {};
  double settle = 0.5;
  // The program the machine runs: Mirelo unless a test says otherwise (the invariants
  // are Mirelo's and are checked only for it).
  sim::ProgramEntry program = nullptr;
  std::uint64_t seed = 1;
  // The simulated home; empty: a fresh folder of the rig's own.
  std::filesystem::path home = {};
  // Checks the invariants after every main-thread item, not only at the end.
  bool checkEveryItem = true;
};

class Rig {
 public:
  explicit Rig(RigOptions options = {});
  // Mirelo launched on a world given as a world file's text.
  template <class Text, class = std::enable_if_t<std::is_convertible_v<Text, std::string>>>
  explicit Rig(const Text& world) : Rig(RigOptions{.world = std::string(world)}) {}
  // Checks the invariants a last time; a broken one fails the test.
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // ---- the machine
  sim::Machine& machine() { return *machine_; }
  sim::World& world() { return machine_->world(); }
  const sim::scenario::WorldSpec& spec() const { return spec_; }
  const std::filesystem::path& home() const { return home_; }
  double now() const { return machine_->now(); }
  // Starts the program (when the options did not) and runs the machine `settle` seconds.
  void launch(const std::vector<std::string>& arguments = {}, double settle = 0.5);
  void runFor(double seconds) { machine_->runFor(seconds); }
  void runUntil(double seconds) { machine_->runUntil(seconds); }
  // Runs a block on the main thread now, then the machine for `then` seconds.
  void onMain(std::function<void()> block, double then = 0.001);
  // Runs a block on the main thread at a virtual time (the machine runs on later).
  void at(double seconds, std::function<void()> block) { machine_->at(seconds, std::move(block)); }

  // ---- script steps, read and run as a script file's. Each call is read as a script of
  // its own: a real finger put down in one is lifted in the same one.
  // A script file's "steps" array; each step's "at" counts from now (default 0). Runs the
  // machine until `then` seconds after the last of their events.
  void script(const std::string& steps, double then = 0.001);
  // The same steps scheduled, the machine not run.
  void schedule(const std::string& steps);
  // A whole script file's text, its times counted from the start of the run, read
  // against the world and scheduled; the machine runs until `until`. Returns the script
  // as read.
  sim::scenario::Script runScriptFile(const std::string& script, double until);
  // One step at once: `{"press": "left"}`.
  void step(const std::string& step, double then = 0.001);

  // ---- the pointer, by bar x (on the built-in screen of the default world)
  // The screen x of the built-in screen above a bar x.
  static double ScreenXAboveBarX(double barX);
  // The pointer set down on the bottom row above a bar x, then pushed down 45 points:
  // on the bar.
  void enterAt(double barX);
  // Moves the pointer sideways to above a bar x.
  void moveTo(double barX);
  // The left button down or up, then the machine runs `then` seconds.
  void button(bool down, double then = 0.001);
  // The pointer set down at a screen point without motion.
  void placePointer(CGPoint p);

  // ---- the program
  // Mirelo's delegate; none before it starts.
  std::shared_ptr<AppDelegate> delegate() const;

  // ---- what the bar received and shows
  // The touches the program posted, in order.
  std::vector<sim::TouchBarServer::Received> posted() const;
  // Those of one activity (kDFRFingerDown, kDFRFingerMoved, kDFRFingerUp), in order.
  std::vector<sim::TouchBarServer::Received> posted(std::int64_t activity) const;
  // The element of that name on a running application's bar (modal bars included); the
  // test fails when there is none.
  sim::Element& element(const std::string& name);
  // One of the program's bars is presented.
  bool programBarPresented() const;
  // The program's capture panel is shown.
  bool panelShown() const;

  // ---- the log and the transcript
  bool logHas(const std::string& piece) const;
  // The index of the first log message containing a piece; -1 when none.
  int logIndex(const std::string& piece) const;
  // The log messages containing a piece, in order.
  std::vector<std::string> logLinesWith(const std::string& piece) const;
  std::vector<std::string> logLines() const { return machine_->logLines(); }
  const sim::Transcript& transcript() const { return machine_->transcript(); }
  bool transcriptHas(const std::string& piece) const { return transcript().contains(piece); }

  // ---- the invariants
  check::InvariantChecker& invariants() { return *checker_; }
  // Checks the invariants now and returns the first violation seen so far, forgotten so
  // that the rig's end does not report it again.
  std::optional<check::Violation> takeViolation();

  // ---- reaching inside
  // Starts a capture of the bar as the program does (the capture task under its lock).
  void startCaptureForTest();
  // Posts a touch as the program does, outside any press.
  void postTouchForTest(std::int64_t activity, double x);
  // A finger put down and lifted at bar x in one turn of the main thread.
  void postDownAndUpForTest(double x);
  void setTouchInProgressForTest(bool inProgress);
  void setSurfaceGenerationForTest(std::uint64_t generation);

 private:
  TempDir folder_;
  std::filesystem::path home_;
  sim::scenario::WorldSpec spec_;
  std::unique_ptr<sim::Machine> machine_;
  std::unique_ptr<sim::scenario::ScriptRun> run_;
  std::unique_ptr<check::InvariantChecker> checker_;
  bool mirelo_ = true;
  double lastEvent_ = 0;

  sim::scenario::Script scheduleDocument(const nlohmann::json& document);
};

}  // namespace testing_support
