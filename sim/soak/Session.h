// Seeded sessions for the soak: from one seed, a random machine (a world file's
// document) and a random timeline of what a user's hand and a busy machine do to it (a
// script file's document), in virtual time. The same seed gives the same documents,
// byte for byte, everywhere: every choice comes from the simulator's own random source.
//
// The script is written by a table of action kinds, each with a weight and a function
// that appends its steps. A subsystem adds what its users do as entries of its own:
//
//   {"wheel", 3, 0.2, WriteWheel},   // weights while on the bar and while off it
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kernel/Random.h"
#include "soak/SessionOptions.h"

namespace sim::soak {

// One session: the world and the script a seed makes, and when it ends.
struct Session {
  std::uint64_t seed = 0;
  nlohmann::json world;   // a world file's document
  nlohmann::json script;  // a script file's document; its "until" is the session's end
  double until = 0;
};

Session GenerateSession(std::uint64_t seed, const SessionOptions& options = {});

// What the generator knows while it writes a script: the machine it made, a guess at
// where the pointer is, what the hand holds, and the time of the next step. Action
// functions add steps through it.
class SessionWriter {
 public:
  SessionWriter(std::uint64_t seed, nlohmann::json world, double seconds);

  // ---- random choices
  Random& random() { return random_; }
  // A number in [lo, hi).
  double uniform(double lo, double hi);
  // A whole number in [lo, hi].
  std::int64_t between(std::int64_t lo, std::int64_t hi);
  bool chance(double p);
  // One of the texts, every one equally likely.
  const std::string& pick(const std::vector<std::string>& texts);
  // How long a button is held: very short, a normal click, or a long hold.
  double holdTime();

  // ---- the machine
  const nlohmann::json& world() const { return world_; }
  // The built-in screen's frame: x, y, width, height.
  double screenX() const { return screen_[0]; }
  double screenY() const { return screen_[1]; }
  double screenWidth() const { return screen_[2]; }
  // The bar's width in points, as the machine starts.
  double barWidth() const { return world_["bar"]["size"][0].get<double>(); }
  // Names of the applications that run now (as far as the script knows), of those
  // that can be launched, and of those with a bar they present over the whole bar.
  std::vector<std::string> running;
  std::vector<std::string> installed;
  std::vector<std::string> withModalBar;
  // Those with bars of their own (over the whole bar, or in the tray), which the roles
  // menu may list, and the roles the generator last gave them, by name.
  std::vector<std::string> withBars;
  std::map<std::string, std::string> roles;
  std::vector<std::string> cooperating;  // those that answer the pointer's positions
  bool mireloRunning = true;
  // Mirelo's Dock is on in this world (with a system Dock and its settings).
  bool dockOn = false;

  // ---- the hand and the pointer
  bool onBar = false;     // the pointer was taken onto the bar and not moved up since
  bool leftHeld = false;  // the left button is down
  bool fnHeld = false;
  bool barAsleep = false;
  bool enabled = true;  // Mirelo's "启用"
  bool trusted = true;

  // ---- the timeline
  double now() const { return t_; }
  double end() const { return end_; }
  // Adds a step at the current time (its "at" is filled in).
  void step(nlohmann::json step);
  // Adds a step `after` seconds from now, without moving the current time.
  void stepAfter(double after, nlohmann::json step);
  // Moves the current time on.
  void wait(double seconds) { t_ += seconds; }
  // Button steps go after the last button event so far, however the times overlap.
  void afterButtons();
  void buttonsBusyFor(double seconds);
  // The gap before the next action: often a few milliseconds, usually a fraction of
  // a second, sometimes seconds, now and then long enough for the bar to be left idle.
  double gap();

  nlohmann::json steps() const { return steps_; }

 private:
  Random random_;
  nlohmann::json world_;
  double screen_[4] = {0, 0, 1440, 900};
  double t_ = 0;
  double end_ = 0;
  double buttonsFree_ = 0;
  nlohmann::json steps_ = nlohmann::json::array();
};

// One kind of action: its name, how likely it is while the pointer is on the bar and
// while it is off it (relative weights), and what it writes.
struct ActionKind {
  std::string name;
  double weightOnBar = 0;
  double weightOffBar = 0;
  std::function<void(SessionWriter&)> write;
  // Chosen only in sessions with Mirelo's Dock on.
  bool dockOnly = false;
};

// Every kind of action the generator chooses from.
const std::vector<ActionKind>& ActionKinds();

}  // namespace sim::soak
