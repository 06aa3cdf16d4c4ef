// Script actions that record: pictures of the bar, the screen or both for the film strip, and notes
// in the transcript.
#include "Machine.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

struct Text : Timed {
  std::string text;
};

struct Picture : Text {
  PictureOf of = PictureOf::Bar;
};

}  // namespace

std::vector<ScriptAction> RecordActions() {
  return {
      MakeAction(
          "picture", {"of"},
          [](StepReader& r) {
            Picture p;
            p.text = r.value().string();
            if (r.step().has("of"))
              p.of = *PictureOfNamed(r.step()["of"].oneOf({"bar", "screen", "both"}));
            r.state().pictures = true;
            return p;
          },
          [](ScriptRun& run, const Picture& p, std::size_t) {
            run.world.takeFilmFrame(p.text, p.of);
          }),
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
