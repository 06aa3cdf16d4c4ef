// Script actions of menus and alerts: choosing an item of Mirelo's status menu, and
// the choices and answers queued for the next menu it pops up and the next alert.
#include "Machine.h"
#include "scenario/ScriptActions.h"

namespace sim::scenario {

namespace {

struct MenuPath : Timed {
  std::vector<std::string> titles;
};

struct Answer : Timed {
  std::string title;
};

MenuPath ReadPath(StepReader& r) {
  MenuPath m;
  m.titles = r.value().strings();
  if (m.titles.empty()) r.value().fail("give the titles of the items, through submenus");
  return m;
}

}  // namespace

std::vector<ScriptAction> MenuActions() {
  return {
      MakeAction("menu", {}, ReadPath,
                 [](ScriptRun& run, const MenuPath& m, std::size_t) {
                   run.world.chooseStatusMenuItem(m.titles);
                 }),
      MakeAction("menuChoice", {}, ReadPath,
                 [](ScriptRun& run, const MenuPath& m, std::size_t) {
                   run.world.queueMenuChoice(m.titles);
                 }),
      MakeAction(
          "alertAnswer", {},
          [](StepReader& r) {
            Answer a;
            a.title = r.value().nonEmptyString();
            return a;
          },
          [](ScriptRun& run, const Answer& a, std::size_t) {
            run.world.queueAlertAnswer(a.title);
          }),
  };
}

}  // namespace sim::scenario
