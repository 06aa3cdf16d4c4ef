// Script actions of menus and alerts: choosing an item of Mirelo's status menu, opening
// it and leaving it open (with submenus) or dismissing it, the choices and answers
// queued for the next menu it pops up and the next alert, and alerts held open until a
// step answers them.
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

struct Flag : Timed {
  bool on = false;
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
      MakeAction(
          "openMenu", {},
          [](StepReader& r) {
            MenuPath m;
            m.titles = r.value().strings();  // [] opens the menu alone
            return m;
          },
          [](ScriptRun& run, const MenuPath& m, std::size_t) {
            run.world.openStatusMenu(m.titles);
          }),
      MakeAction(
          "dismissMenu", {},
          [](StepReader& r) {
            if (!r.value().boolean()) r.value().fail("dismissMenu takes true");
            return Timed{};
          },
          [](ScriptRun& run, const Timed&, std::size_t) { run.world.dismissMenu(); }),
      MakeAction(
          "holdAlerts", {},
          [](StepReader& r) {
            Flag f;
            f.on = r.value().boolean();
            return f;
          },
          [](ScriptRun& run, const Flag& f, std::size_t) { run.world.holdAlerts(f.on); }),
      MakeAction(
          "answerAlert", {},
          [](StepReader& r) {
            Answer a;
            a.title = r.value().nonEmptyString();
            return a;
          },
          [](ScriptRun& run, const Answer& a, std::size_t) { run.world.answerAlert(a.title); }),
  };
}

}  // namespace sim::scenario
