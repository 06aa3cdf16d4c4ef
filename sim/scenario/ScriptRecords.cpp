// Script actions that record: pictures of the bar for the film strip, and notes in
// the transcript.
#include "Machine.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

struct Text : Timed {
  std::string text;
};

}  // namespace

std::vector<ScriptAction> RecordActions() {
  return {
      MakeAction(
          "picture", {},
          [](StepReader& r) {
            Text t;
            t.text = r.value().string();
            r.state().pictures = true;
            return t;
          },
          [](ScriptRun& run, const Text& t, std::size_t) { run.world.takeFilmFrame(t.text); }),
      MakeAction(
          "note", {},
          [](StepReader& r) {
            Text t;
            t.text = r.value().string();
            return t;
          },
          [](ScriptRun& run, const Text& t, std::size_t) { run.world.note(t.text); }),
  };
}

}  // namespace sim::scenario
