// Script actions of the machine itself: the bar sleeping and waking, the Control
// Strip restarting, the machine sleeping and waking, the screen locking and the
// session leaving and coming back, the presentation mode, other applications' preferences,
// accessibility trust, the screen-capture tool's answer, and Mirelo's own user
// defaults changed from outside.
#include "Machine.h"
#include "scenario/ScriptActions.h"
#include "world/PlistJson.h"

namespace sim::scenario {

namespace {

// The text is one of the names its reader accepts; the runner compares it without checking again.
struct BarChange : Timed {
  std::string what;
};

struct MachineChange : Timed {
  std::string what;
};

struct Mode : Timed {
  PresentationMode mode = PresentationMode::AppWithControlStrip;
};

// The reader insists on a "value" key, so an empty value here always comes from an explicit null
// and never from a forgotten key.
struct Preference : Timed {
  std::string app, key;
  std::optional<PlistValue> value;  // none: removed
};

struct Trust : Timed {
  bool trusted = true;
};

struct Capture : Timed {
  CaptureResult result = CaptureResult::Picture;
};

// An empty optional removes its key, so the map can hold changes and removals side by side and
// hand them over together.
struct DefaultsChange : Timed {
  std::map<std::string, std::optional<PlistValue>> changes;  // none: removed
};

}  // namespace

// The readers check names and values before the script runs. What depends on the machine, such as
// the home folder inside a value, is left to the runners, because only they have the world.
std::vector<ScriptAction> SystemActions() {
  return {
      MakeAction(
          "bar", {},
          [](StepReader& r) {
            BarChange b;
            b.what = r.value().oneOf({"sleep", "wake", "restartControlStrip"});
            return b;
          },
          [](ScriptRun& run, const BarChange& b, std::size_t) {
            // The last branch takes whatever is left, which is "restartControlStrip" as long as
            // the list in the reader has these three names.
            if (b.what == "sleep")
              run.world.bar.sleep();
            else if (b.what == "wake")
              run.world.bar.wake();
            else
              run.world.restartControlStrip();
          }),
      MakeAction(
          "machine", {},
          [](StepReader& r) {
            MachineChange m;
            m.what = r.value().oneOf(
                {"sleep", "wake", "lock", "unlock", "leaveSession", "returnToSession"});
            return m;
          },
          [](ScriptRun& run, const MachineChange& m, std::size_t) {
            World& w = run.world;
            // The names exclude one another, so at most one call is made. A name added to the
            // reader's list without a test here would do nothing.
            if (m.what == "sleep") w.sleepMachine();
            if (m.what == "wake") w.wakeMachine();
            if (m.what == "lock") w.lockScreen();
            if (m.what == "unlock") w.unlockScreen();
            if (m.what == "leaveSession") w.leaveSession();
            if (m.what == "returnToSession") w.returnToSession();
          }),
      MakeAction(
          "mode", {},
          [](StepReader& r) {
            Mode m;
            // The names are the same four that a world file accepts for the bar's mode.
            m.mode = ParsePresentationMode(r.value().oneOf(
                {"appWithControlStrip", "app", "fullControlStrip", "functionKeys"}));
            return m;
          },
          [](ScriptRun& run, const Mode& m, std::size_t) {
            run.world.setPresentationMode(m.mode);
          }),
      MakeAction(
          "preference", {"key", "value"},
          [](StepReader& r) {
            const Node& step = r.step();
            Preference p;
            p.app = r.value().nonEmptyString();
            p.key = step["key"].nonEmptyString();
            // Leaving "value" out is an error rather than a removal, so a preference is not
            // deleted by an oversight.
            if (!step.has("value"))
              step.fail("missing key \"value\" (null removes the preference)");
            // Null must be tested first, as ReadPlist refuses it. A null nested inside an array or
            // object still fails.
            if (!step["value"].isNull()) p.value = ReadPlist(step["value"]);
            return p;
          },
          [](ScriptRun& run, const Preference& p, std::size_t) {
            World& w = run.world;
            // The home is filled in now: with a home of /tmp/h, "${HOME}/x" is stored as
            // "/tmp/h/x". The explicit optional gives both arms of the conditional one type.
            w.setPreference(
                p.app, p.key,
                p.value ? std::optional(ExpandHome(*p.value, w.home.string())) : std::nullopt);
          }),
      MakeAction(
          "trust", {},
          [](StepReader& r) {
            Trust t;
            t.trusted = r.value().boolean();
            return t;
          },
          [](ScriptRun& run, const Trust& t, std::size_t) { run.world.setTrusted(t.trusted); }),
      MakeAction(
          "capture", {},
          [](StepReader& r) {
            Capture c;
            // The dereference holds only while CaptureResultNamed knows the names listed here.
            c.result = *CaptureResultNamed(r.value().oneOf({"picture", "fails", "unreadable"}));
            return c;
          },
          [](ScriptRun& run, const Capture& c, std::size_t) {
            run.world.setCaptureResult(c.result);
          }),
      MakeAction(
          "defaults", {},
          [](StepReader& r) {
            const Node& v = r.value();
            if (!v.isObject()) v.fail("expected an object of keys and values (null removes a key)");
            // An empty object would make a step that changes nothing.
            if (v.keys().empty()) v.fail("give at least one key");
            DefaultsChange d;
            for (const auto& key : v.keys()) {
              Node value = v[key];
              d.changes[key] = value.isNull() ? std::nullopt : std::optional(ReadPlist(value));
            }
            return d;
          },
          [](ScriptRun& run, const DefaultsChange& d, std::size_t) {
            World& w = run.world;
            // The step is const, so the expanded values go into a new map. It is passed on in a
            // single call, with removals kept as empty optionals.
            std::map<std::string, std::optional<PlistValue>> changes;
            for (const auto& [key, value] : d.changes)
              changes[key] =
                  value ? std::optional(ExpandHome(*value, w.home.string())) : std::nullopt;
            w.changeProgramDefaults(changes);
          }),
  };
}

}  // namespace sim::scenario
