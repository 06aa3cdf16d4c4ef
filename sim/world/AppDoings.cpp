// What other applications do on their own: present and take down their bars over the
// whole bar on their own timers, and compose text with the input method, whose
// candidate bar stands in for the frontmost application's bar while it composes.
#include <algorithm>
#include <map>

#include "world/World.h"

namespace sim {

namespace {

// The letters by the platform's key codes (a US keyboard): they compose text.
const std::map<std::uint16_t, char> kLetterKeys = {
    {0, 'a'},  {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},  {6, 'z'},
    {7, 'x'},  {8, 'c'},  {9, 'v'},  {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'},
    {15, 'r'}, {16, 'y'}, {17, 't'}, {31, 'o'}, {32, 'u'}, {34, 'i'}, {35, 'p'},
    {37, 'l'}, {38, 'j'}, {40, 'k'}, {45, 'n'}, {46, 'm'}};
constexpr std::uint16_t kReturnKey = 36;
constexpr std::uint16_t kSpaceKey = 49;
constexpr std::uint16_t kEscapeKey = 53;
// Keys held with these are shortcuts: they compose nothing.
constexpr std::uint64_t kShortcutModifiers =
    NSEventModifierFlagCommand | NSEventModifierFlagControl;

// The candidate bar's parts: the toggle, the letters typed, each candidate.
constexpr double kToggleWidth = 30;
constexpr double kComposedWidth = 80;
constexpr double kCandidateWidth = 72;
constexpr double kSpacing = 8;

std::string Quote(const std::string& s) {
  return "“" + s + "”";
}

}  // namespace

// ---- timers

void World::startAppTimers(const SimAppPtr& app) {
  // Without a modal bar there is nothing to time. The times in presentAt and dismissAt count from
  // this call, and each entry runs on a timer of its own.
  if (!app || !app->modalBar) return;
  const ProcessID pid = app->pid;
  // One timer: it presents or dismisses, then waits for its next time.
  struct Timer {
    // Queues one event which, when it runs, queues its own successor. The lambda holds the app
    // pointer by value, so the app object lives as long as an event is pending; the pid is the one
    // the app had when its timers were started.
    static void schedule(World& w, const SimAppPtr& app, ProcessID pid, double after,
                         bool present) {
      w.kernel.atWorld(w.kernel.now() + SecondsToNanos(after), [&w, app, pid, present] {
        // A copy launched again later has timers of its own.
        if (app->terminated || app->pid != pid) return;
        if (present)
          w.bar.presentAppBar(app);
        else
          w.bar.dismissAppBar(app);
        // The next wait starts once the action has run, and present keeps its value, so presenting
        // and dismissing repeat separately: a presentAt of 5 with a repeatEvery of 10 presents at
        // 5, 15, 25 and so on. With zero or less the timer runs once.
        if (app->repeatEvery > 0) schedule(w, app, pid, app->repeatEvery, present);
      });
    }
  };
  for (double t : app->presentAt)
    Timer::schedule(*this, app, pid, t, true);
  for (double t : app->dismissAt)
    Timer::schedule(*this, app, pid, t, false);
}

// Elements are told apart by address, which works for the toggle because layoutCandidateBar makes
// it once and keeps it. The toggle's value is read here, not flipped, so it must already hold its
// new state.
void World::elementFired(const SimAppPtr&, const Element& element) {
  if (!inputMethod) return;
  if (&element == inputMethod->toggle.get()) {
    layoutCandidateBar();
    transcript.add(inputMethod->name + ": the candidates are " +
                   (element.value > 0.5 ? "open" : "folded"));
    return;
  }
  if (!inputMethod->composingIn) return;
  for (const auto& child : inputMethod->bar->children)
    if (child.get() == &element && child->name.rfind("candidate:", 0) == 0) {
      // The title is copied into a temporary optional, so it survives the new layout that drops
      // this button. That layout also replaces the vector being looped over, hence the return
      // right after.
      endComposition(child->title);
      return;
    }
}

// ---- the input method

bool World::composingIn(const SimAppPtr& app) const {
  // The stored app can stay set after it leaves the front or ends, so all the conditions are
  // needed; inputMethodKey relies on this to spot a stale composition.
  return inputMethod && app && inputMethod->composingIn == app && frontmost == app &&
         !app->terminated;
}

// The bar, toggle and text elements are made on the first call and reused, while the candidate
// buttons are made anew each time, so pointers to those do not last past a layout.
void World::layoutCandidateBar() {
  if (!inputMethod) return;
  InputMethod& im = *inputMethod;
  const double h = bar.size.height;
  // The strip's width is capped at the bar's, so the result never drops below zero.
  const double width = bar.mode == PresentationMode::AppWithControlStrip
                           ? bar.size.width - std::min(bar.controlStripWidth, bar.size.width)
                           : bar.size.width;
  if (!im.bar) {
    im.bar = std::make_shared<Element>();
    im.bar->kind = ElementKind::TopLevel;
    im.bar->name = "candidate bar";
    im.toggle = std::make_shared<Element>();
    im.toggle->kind = ElementKind::DisclosureTriangle;
    im.toggle->name = "candidate toggle";
    im.toggle->description = im.toggleDescription;
    im.toggle->actions = {"AXPress"};
    // The open setting gives only the starting state; after that the toggle's own value decides
    // whether candidates are laid out.
    im.toggle->value = im.open ? 1 : 0;
    im.toggle->hasValue = true;
    im.composedText = std::make_shared<Element>();
    im.composedText->kind = ElementKind::StaticText;
    im.composedText->name = "composed text";
  }
  im.bar->frame = CGRect(0, 0, width, h);
  im.toggle->frame = CGRect(0, 0, kToggleWidth, h);
  im.composedText->title = im.composed;
  im.composedText->frame = CGRect(kToggleWidth + kSpacing, 0, kComposedWidth, h);
  im.bar->children = {im.toggle, im.composedText};
  if (im.toggle->value <= 0.5) return;
  // With the widths above, the text runs from 30 + 8 = 38 to 118, so the first candidate starts at
  // 126 and the second at 126 + 72 + 8 = 206.
  double x = im.composedText->frame.maxX() + kSpacing;
  for (std::size_t i = 0; i < im.candidates.size(); ++i) {
    auto c = std::make_shared<Element>();
    c->kind = ElementKind::Button;
    c->name = "candidate:" + std::to_string(i + 1);
    c->title = im.candidates[i];
    c->actions = {"AXPress"};
    c->frame = CGRect(x, 0, kCandidateWidth, h);
    im.bar->children.push_back(c);
    x += kCandidateWidth + kSpacing;
  }
}

void World::inputMethodKey(std::uint16_t keyCode, std::uint64_t modifiers) {
  if (!inputMethod || (modifiers & kShortcutModifiers)) return;
  InputMethod& im = *inputMethod;
  // A composition whose app has ended or left the front is cancelled first; otherwise this letter
  // would join those typed for another app.
  if (im.composingIn && !composingIn(im.composingIn)) endComposition(std::nullopt);
  if (auto letter = kLetterKeys.find(keyCode); letter != kLetterKeys.end()) {
    if (!frontmost || frontmost->terminated) return;
    const bool starts = !im.composingIn;
    im.composingIn = frontmost;
    im.composed += letter->second;
    layoutCandidateBar();
    if (starts) {
      transcript.add(im.name + ": composing in " + frontmost->name);
      // Later letters of the same composition keep the same app, so they change only the layout.
      bar.noteOwner();
    }
    return;
  }
  if (!im.composingIn) return;
  // Return and space commit the first candidate, or cancel when there is none. Other keys that are
  // not letters leave the composition as it is.
  if (keyCode == kEscapeKey)
    endComposition(std::nullopt);
  else if (keyCode == kReturnKey || keyCode == kSpaceKey)
    endComposition(im.candidates.empty() ? std::nullopt
                                         : std::optional<std::string>(im.candidates.front()));
}

void World::endComposition(const std::optional<std::string>& committed) {
  if (!inputMethod || !inputMethod->composingIn) return;
  InputMethod& im = *inputMethod;
  // Copied before composingIn is cleared, because the transcript line below still needs the name.
  const std::string app = im.composingIn->name;
  im.composingIn = nullptr;
  im.composed.clear();
  layoutCandidateBar();
  transcript.add(im.name + (committed ? ": committed " + Quote(*committed) + " in " + app
                                      : ": composition in " + app + " cancelled"));
  bar.noteOwner();
}

}  // namespace sim
