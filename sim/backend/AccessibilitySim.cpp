// The Accessibility interface over the simulated applications' element trees.
// Every request asks the element's application and takes virtual time; an
// application that does not answer makes the request fail when its timeout runs out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/Accessibility.h"
#include "platform/Dispatch.h"
#include "world/World.h"

using sim::Element;
using sim::ElementKind;
using sim::ElementPtr;
using sim::World;

// Scrollable ancestors, nearest last: their offsets move an element. Handles to the
// elements under one scrollable share its list.
using Scrollers = std::shared_ptr<const std::vector<ElementPtr>>;

// One element can have several handles, each with its own timeout; CFEqual tells whether two mean
// the same thing. Apart from the timeout, a handle's fields stay as they were when it was made.
struct AXUIElement {
  ProcessID pid = 0;
  ElementPtr node;      // none: the application element
  long item = -1;       // a generated item of `node`
  Scrollers scrollers;  // none: no scrollable ancestor
  float timeout = 0;    // seconds; 0: the system's default
};

namespace {

constexpr double kDefaultTimeout = 6.0;

// The timeout is copied at this moment: a later change on the parent does not reach handles
// already made from it. The scrollers are taken over as they are, which suits windows, top-level
// elements and a list's own items.
AXUIElementRef Child(const AXUIElementRef& parent, const ElementPtr& node, long item = -1) {
  auto e = std::make_shared<AXUIElement>();
  e->pid = parent->pid;
  e->node = node;
  e->item = item;
  e->timeout = parent->timeout;
  e->scrollers = parent->scrollers;
  return e;
}

AXUIElementRef Descendant(const AXUIElementRef& parent, const ElementPtr& child) {
  auto e = Child(parent, child);
  if (parent->node && sim::IsScrollable(parent->node->kind)) {
    // The parent's list is copied, not added to, because other handles may hold it. Under a
    // scrollable inside another, the result is the outer one, then the inner one.
    auto more = parent->scrollers ? std::make_shared<std::vector<ElementPtr>>(*parent->scrollers)
                                  : std::make_shared<std::vector<ElementPtr>>();
    more->push_back(parent->node);
    e->scrollers = std::move(more);
  }
  return e;
}

// The element's rectangle on the bar now.
CGRect LiveFrame(const AXUIElement& e) {
  // Offsets add up: for an element at x 500 under scrollables at offsets 120 and 30, the shift is
  // -150 and the live x 350. They are read at each call, so a handle kept across a scroll still
  // gives the present place.
  double shift = 0;
  if (e.scrollers)
    for (const auto& s : *e.scrollers)
      shift -= s->offset;
  CGRect f = e.item >= 0 ? e.node->itemFrame(e.item) : e.node->frame;
  return f.offsetBy(shift, 0);
}

// The application behind a request, after the request's time has passed; none when
// the request fails (its error in `error`). The world keeps every application it has
// run, so the pointer stays good for as long as the request needs it.
sim::SimApp* Ask(const AXUIElementRef& e, AXError* error) {
  World& w = World::current();
  *error = kAXErrorSuccess;
  // Counted before the checks, so requests that are refused or time out are in the number too.
  ++w.accessibilityRequests;
  if (!e) {
    *error = kAXErrorIllegalArgument;
    return nullptr;
  }
  if (!w.trusted) {
    *error = kAXErrorAPIDisabled;
    return nullptr;
  }
  // The application is looked up at each request, not kept in the handle, so a handle can outlive
  // its application and then gets an error.
  sim::SimApp* app = w.liveAppWithPid(e->pid);
  if (!app) {
    *error = kAXErrorInvalidUIElement;
    return nullptr;
  }
  // A request fails when the application does not answer within its timeout: one that
  // never answers, or a slow one whose answer takes longer. The machine's cost is that
  // of an answered request.
  const double timeout = e->timeout > 0 ? e->timeout : kDefaultTimeout;
  // With `answersAfter` 8 and no timeout set, 6 virtual seconds pass and the request fails; with a
  // timeout of 10, 8 pass and it can succeed. An answer that takes exactly the timeout is in time.
  // The ordinary read cost is not compared with the timeout.
  const bool slow = app->answersAfter > 0;
  const double answer = slow ? app->answersAfter : w.costs.accessibilityRead;
  if (app->unresponsive || (slow && answer > timeout)) {
    w.kernel.spend(sim::SecondsToNanos(timeout));
    char waited[96];
    std::snprintf(waited, sizeof waited, " did not answer accessibility within %.2f s", timeout);
    w.transcript.add(app->name + waited);
    *error = kAXErrorCannotComplete;
    return nullptr;
  }
  // The same few answer times come back read after read: the last one is converted once.
  static double lastAnswer = 0;
  // Both start at 0, so a cost of 0 needs no conversion. The pair depends on nothing but the
  // answer time, so it stays right from one machine to the next.
  static sim::Nanos lastAnswerNanos = 0;
  if (answer != lastAnswer) {
    lastAnswer = answer;
    lastAnswerNanos = sim::SecondsToNanos(answer);
  }
  w.kernel.spend(lastAnswerNanos);
  // The application may have quit meanwhile.
  if (app->terminated) {
    *error = kAXErrorInvalidUIElement;
    return nullptr;
  }
  return app;
}

// The world's handle on an application a request found.
sim::SimAppPtr HandleOf(const World& w, const sim::SimApp* app) {
  // Ask gives a bare pointer, while the world and the bar are handed the shared one. It is found
  // by address.
  for (const auto& a : w.apps)
    if (a.get() == app) return a;
  return nullptr;
}

std::vector<ElementPtr> TopLevelElements(const sim::SimApp& app) {
  World& w = World::current();
  std::vector<ElementPtr> out;
  // The Control Strip's application shows its bar or nothing: modal bars, the base root and tray
  // items are not looked at for it.
  if (w.controlStrip.get() == &app) {
    if (app.bar && w.bar.baseShowsControlStrip()) out.push_back(app.bar);
    return out;
  }
  if (app.modalBar && app.modalPresented) out.push_back(app.modalBar);
  if (w.bar.baseApp().get() == &app)
    if (auto root = w.bar.baseRoot()) out.push_back(root);
  for (const auto& t : app.trayItems)
    out.push_back(t);
  return out;
}

// The element's own x range overlaps [minX, maxX).
bool Overlaps(const Element& n, double minX, double maxX) {
  // Ranges that only touch do not overlap: for a frame from 100 to 300, an item from 300 to 340 is
  // out, as 300 < 300 fails.
  return maxX > n.frame.minX() && minX < n.frame.maxX();
}

CFTypeRef ChildrenOf(const AXUIElementRef& e) {
  const ElementPtr& n = e->node;
  if (n->itemCount > 0) {
    // Items keep the list's own scrollers: itemFrame already applies the list's offset.
    AXUIElementRef parent = e;
    long first = 0, count = n->itemCount;
    const double pitch = n->itemWidth + n->itemGap;
    if (n->listsVisibleOnly && pitch > 0) {
      // The items that overlap the list's frame, found by arithmetic.
      const double into = n->offset - n->itemStart;
      // With items 50 wide, a gap of 10, `itemStart` 0, an offset of 130 and a frame 200 wide,
      // `into` is 130: first = floor(80 / 60) + 1 = 2 and end = ceil(330 / 60) = 6, so items 2 to
      // 5 are listed.
      first = std::clamp(static_cast<long>(std::floor((into - n->itemWidth) / pitch)) + 1, 0L,
                         n->itemCount);
      long end = std::clamp(static_cast<long>(std::ceil((into + n->frame.width()) / pitch)), first,
                            n->itemCount);
      // Checks the ends against the real item frames and drops those that miss the list. The loops
      // only narrow the range, so an item the arithmetic left out is not brought back.
      while (first < end && !Overlaps(*n, n->itemFrame(first).minX(), n->itemFrame(first).maxX()))
        ++first;
      while (end > first &&
             !Overlaps(*n, n->itemFrame(end - 1).minX(), n->itemFrame(end - 1).maxX()))
        --end;
      count = end - first;
    }
    // `first` and the count stay as they were at the read: with `first` 2, index 0 means item 2
    // even after a scroll. The captured handle keeps the node alive for as long as the block
    // exists.
    return CFValue::generatedArray(count, [parent, first](long i) {
      return CFValue::element(Child(parent, parent->node, first + i));
    });
  }
  std::vector<CFTypeRef> values;
  for (const auto& c : n->children) {
    const CGRect f = n->childFrame(*c);
    if (n->listsVisibleOnly && !Overlaps(*n, f.minX(), f.maxX())) continue;
    values.push_back(CFValue::element(Descendant(e, c)));
  }
  return CFValue::array(std::move(values));
}

// Needs a `node`. Leaving the switch by `break` means the attribute is unsupported for this
// element, while kAXErrorNoValue means that it has nothing to give there.
AXError ReadElement(const AXUIElementRef& e, sim::AXAttribute attr, CFTypeRef* value) {
  using sim::AXAttribute;
  const Element& n = *e->node;
  bool item = e->item >= 0;
  auto text = [&](const std::string& s) {
    if (s.empty()) return kAXErrorNoValue;
    *value = CFValue::string(s);
    return kAXErrorSuccess;
  };
  switch (attr) {
    case AXAttribute::Role:
      *value = CFValue::string(item ? "AXButton" : sim::AXRoleOf(n.kind));
      return kAXErrorSuccess;
    case AXAttribute::Subrole:
      return item ? kAXErrorNoValue : text(n.subrole);
    case AXAttribute::Title:
      // Items count from 0 and their titles from 1: item 0 with the prefix “Tab ” is “Tab 1”.
      // AXUIElementPerformAction builds the same title for the transcript.
      if (item) {
        *value = CFValue::string(n.itemTitlePrefix + std::to_string(e->item + 1));
        return kAXErrorSuccess;
      }
      return text(n.title);
    case AXAttribute::Description:
      return item ? kAXErrorNoValue : text(n.description);
    case AXAttribute::Position:
      *value = CFValue::point(LiveFrame(*e).origin);
      return kAXErrorSuccess;
    case AXAttribute::Size:
      *value = CFValue::size(LiveFrame(*e).size);
      return kAXErrorSuccess;
    case AXAttribute::Children:
      *value = item ? CFValue::array({}) : ChildrenOf(e);
      return kAXErrorSuccess;
    case AXAttribute::Value:
      if (item) break;
      if (n.kind == ElementKind::DisclosureTriangle) {
        *value = CFValue::boolean(n.value > 0.5);
        return kAXErrorSuccess;
      }
      if (n.kind == ElementKind::Slider) {
        *value = CFValue::number(n.value);
        return kAXErrorSuccess;
      }
      return kAXErrorNoValue;
    case AXAttribute::URL:
      if (item) break;
      if (n.url.empty()) return kAXErrorNoValue;
      *value = CFValue::url(n.url);
      return kAXErrorSuccess;
    case AXAttribute::StatusLabel:
      if (item) break;
      // A label that is set but empty still comes back, as an empty string, while an empty title
      // or description is no value.
      if (!n.statusLabel) return kAXErrorNoValue;
      *value = CFValue::string(*n.statusLabel);
      return kAXErrorSuccess;
    default:
      break;
  }
  return kAXErrorAttributeUnsupported;
}

std::vector<std::string> ActionsOf(const AXUIElement& e) {
  if (e.item >= 0) return {"AXPress"};
  return e.node->actions;
}

}  // namespace

bool AXIsProcessTrusted() {
  return World::current().trusted;
}

bool AXIsProcessTrustedWithOptions(bool prompt) {
  World& w = World::current();
  // Asking leaves a line in the transcript and changes nothing else: the result is the trust there
  // was before the call.
  if (!w.trusted && prompt)
    w.transcript.add("the system asks the user to let Mirelo use accessibility");
  return w.trusted;
}

// Any pid gives a handle; whether such an application runs comes out at the first request.
AXUIElementRef AXUIElementCreateApplication(ProcessID pid) {
  auto e = std::make_shared<AXUIElement>();
  e->pid = pid;
  return e;
}

// Sets this handle alone and makes no request. 0 brings back the default; a NaN or an infinity is
// refused, as Ask turns the timeout into nanoseconds.
AXError AXUIElementSetMessagingTimeout(const AXUIElementRef& element, float seconds) {
  if (!element || seconds < 0 || !std::isfinite(seconds)) return kAXErrorIllegalArgument;
  element->timeout = seconds;
  return kAXErrorSuccess;
}

namespace {

// A request the application fails (its `failingRequests`): the transcript says so.
AXError FailedRequest(const sim::SimApp& app, const std::string& request) {
  World::current().transcript.add(app.name + " failed the accessibility request " + request);
  return kAXErrorCannotComplete;
}

// Called after Ask has let the request's time pass, so it answers from the state at the end of
// that time. Without a `node` the application answers for itself.
AXError AnswerAttribute(const AXUIElementRef& element, sim::AXAttribute attribute, sim::SimApp& app,
                        CFTypeRef* value) {
  using sim::AXAttribute;
  World& w = World::current();
  if (!element->node) {
    switch (attribute) {
      case AXAttribute::FocusedWindow:
      case AXAttribute::MainWindow: {
        int index = attribute == AXAttribute::FocusedWindow ? app.focusedWindow : app.mainWindow;
        // An index such as -1, or one past the list, means there is no such window; the check also
        // guards the cast to an unsigned index below.
        if (index < 0 || index >= static_cast<int>(app.windows.size())) return kAXErrorNoValue;
        *value = CFValue::element(Child(element, app.windows[static_cast<std::size_t>(index)]));
        return kAXErrorSuccess;
      }
      case AXAttribute::Windows: {
        std::vector<CFTypeRef> values;
        for (const auto& window : app.windows)
          values.push_back(CFValue::element(Child(element, window)));
        *value = CFValue::array(std::move(values));
        return kAXErrorSuccess;
      }
      case AXAttribute::FunctionRowTopLevelElements: {
        std::vector<CFTypeRef> values;
        for (const auto& t : TopLevelElements(app))
          values.push_back(CFValue::element(Child(element, t)));
        *value = CFValue::array(std::move(values));
        return kAXErrorSuccess;
      }
      case AXAttribute::Role:
        *value = CFValue::string("AXApplication");
        return kAXErrorSuccess;
      case AXAttribute::Title:
        *value = CFValue::string(app.name);
        return kAXErrorSuccess;
      case AXAttribute::Children: {
        std::vector<CFTypeRef> values;
        if (app.accessibilityChildren)
          for (const auto& c : app.accessibilityChildren->children)
            values.push_back(CFValue::element(Child(element, c)));
        *value = CFValue::array(std::move(values));
        return kAXErrorSuccess;
      }
      default:
        return kAXErrorAttributeUnsupported;
    }
  }
  // The system Dock opens an item's menu a while after it was asked for.
  if (attribute == AXAttribute::Children && &app == w.dock.process.get())
    w.dock.childrenRead(*element->node);
  // The Dock was told first, so whatever it changes in the element at that point is in this
  // answer.
  return ReadElement(element, attribute, value);
}

}  // namespace

AXError AXUIElementCopyAttributeValue(const AXUIElementRef& element, const std::string& name,
                                      CFTypeRef* value) {
  using sim::AXAttribute;
  if (!value) return kAXErrorIllegalArgument;
  *value = nullptr;
  // The name is looked at once: the attributes are asked for tens of thousands of times.
  const AXAttribute attribute = sim::AXAttributeNamed(name);
  World& w = World::current();
  // Noted before Ask, so reads that fail are counted and logged too.
  w.accessibilityReads.add(attribute, name);
  if (w.recordsAccessibilityReads && element)
    w.accessibilityReadLog.push_back({element->pid, element->node.get(), element->item, name});
  AXError error;
  sim::SimApp* app = Ask(element, &error);
  if (!app) return error;
  // The answer is worked out before the failing list is looked at, so a read made to fail still
  // reaches the Dock. Callers have to go by the error, since `value` may be filled by then.
  const AXError answered = AnswerAttribute(element, attribute, *app, value);
  if (!app->failingRequests.empty() && app->failingRequests.contains(name))
    return FailedRequest(*app, name);
  return answered;
}

AXError AXUIElementCopyActionNames(const AXUIElementRef& element, CFTypeRef* names) {
  if (!names) return kAXErrorIllegalArgument;
  *names = nullptr;
  AXError error;
  sim::SimApp* app = Ask(element, &error);
  if (!app) return error;
  std::vector<CFTypeRef> values;
  if (element->node)
    for (const auto& a : ActionsOf(*element))
      values.push_back(CFValue::string(a));
  *names = CFValue::array(std::move(values));
  if (!app->failingRequests.empty() && app->failingRequests.contains("actionNames"))
    return FailedRequest(*app, "actionNames");
  return kAXErrorSuccess;
}

AXError AXUIElementPerformAction(const AXUIElementRef& element, const std::string& action) {
  AXError error;
  sim::SimApp* app = Ask(element, &error);
  if (!app) return error;
  if (!element->node) return kAXErrorActionUnsupported;
  auto actions = ActionsOf(*element);
  if (std::find(actions.begin(), actions.end(), action) == actions.end())
    return kAXErrorActionUnsupported;
  World& w = World::current();
  Element& n = *element->node;
  std::string title = element->item >= 0 ? n.itemTitlePrefix + std::to_string(element->item + 1)
                      : !n.title.empty() ? n.title
                      : !n.description.empty() ? n.description
                                               : n.name;
  w.transcript.add(app->name + ": “" + title + "” " + (action == "AXPress" ? "pressed" : action) +
                   " through accessibility");
  // The Dock does its own work for a press or a menu and leaves here: no `fire`, no elementFired,
  // no tray check.
  if (app == w.dock.process.get()) {
    if (action == "AXPress") w.dock.press(n);
    if (action == "AXShowMenu") w.dock.showMenu(n);
    return kAXErrorSuccess;
  }
  if (action != "AXPress") return kAXErrorSuccess;
  n.fire(w.kernel.mediaSeconds());
  // Flipped before elementFired, so the world is handed the triangle with its new value: 1 becomes
  // 0, 0 becomes 1.
  if (n.kind == ElementKind::DisclosureTriangle) {
    n.value = n.value > 0.5 ? 0 : 1;
    n.hasValue = true;
  }
  const sim::SimAppPtr handle = HandleOf(w, app);
  w.elementFired(handle, n);
  // A button of an application's tray item brings its bar up.
  for (const auto& tray : app->trayItems) {
    // The pressed element is looked for by address in a tray item's tree; the first tray that
    // holds it is enough. An application without a modal bar has nothing to bring up.
    bool inTray = false;
    sim::ForEachElement(tray, [&](Element& x) { inTray = inTray || &x == &n; });
    if (inTray && app->modalBar) {
      w.bar.presentAppBar(handle);
      break;
    }
  }
  return kAXErrorSuccess;
}

AXError AXUIElementSetAttributeValue(const AXUIElementRef& element, const std::string& attribute,
                                     const CFTypeRef& value) {
  // The application is asked before the element is judged, so a write refused for its element or
  // attribute still takes a request's time.
  AXError error;
  sim::SimApp* app = Ask(element, &error);
  if (!app) return error;
  // Windows move and resize; nothing else of the machine is written this way.
  if (!element->node || element->node->kind != ElementKind::Window)
    return kAXErrorAttributeUnsupported;
  Element& window = *element->node;
  std::string text;
  if (attribute == "AXPosition") {
    if (!AXValueGetValue(value, kAXValueCGPointType, &window.frame.origin))
      return kAXErrorIllegalArgument;
    text = NSStringFromPoint(window.frame.origin);
  } else if (attribute == "AXSize") {
    if (!AXValueGetValue(value, kAXValueCGSizeType, &window.frame.size))
      return kAXErrorIllegalArgument;
    text = NSStringFromSize(window.frame.size);
  } else {
    return kAXErrorAttributeUnsupported;
  }
  World::current().transcript.add(app->name + ": window “" + window.title + "” " + attribute +
                                  " set to " + text + " through accessibility");
  return kAXErrorSuccess;
}

// Two empty handles are not equal. Timeout and scrollers do not count, so handles got by different
// paths to one element match.
bool CFEqual(const AXUIElementRef& a, const AXUIElementRef& b) {
  return a && b && a->pid == b->pid && a->node == b->node && a->item == b->item;
}

// Read from the handle without Ask: it takes no virtual time, and works without trust or after the
// application has quit.
AXError AXUIElementGetPid(const AXUIElementRef& element, ProcessID* pid) {
  if (!element || !pid) return kAXErrorIllegalArgument;
  *pid = element->pid;
  return kAXErrorSuccess;
}
