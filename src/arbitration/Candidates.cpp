// Typing: while the user types, the regular bar with the input method's candidates
// stays in front, and a folded candidate strip is opened. Also the presses through
// the Accessibility interface that stand in for touches on the shield.
#include "arbitration/Candidates.h"

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "arbitration/BarApp.h"
#include "barreading/AXRead.h"
#include "barreading/FrameCollection.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace {

// Typing lasts this long after the last counted key.
constexpr double kTypingLasts = 4;
// Keys held with Command or Control are shortcuts, not typing.
constexpr std::uint64_t kShortcutModifiers =
    NSEventModifierFlagCommand | NSEventModifierFlagControl;
// The candidate strip is looked for at most this often.
constexpr double kCandidateCheckInterval = 0.5;
// How long one accessibility read of these searches waits for the application.
constexpr float kReadTimeout = 0.25f;
// The toggle is searched down to this depth, pressable elements to one more than this.
constexpr int kToggleDepth = 4;
constexpr int kPressableDepth = 5;

// The words that mark the candidate strip's disclosure button.
constexpr const char* kCandidateMarkers[] = {"Candidate", "候选", "候選", "候補"};

constexpr const char* kControlStripID = "com.apple.controlstrip";

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

}  // namespace

CFTypeRef TopLevelElementsOf(ProcessID pid) {
  AXUIElementRef app = AXUIElementCreateApplication(pid);
  AXUIElementSetMessagingTimeout(app, kReadTimeout);
  return CopyArrayAttribute(app, "AXFunctionRowTopLevelElements");
}

std::string StringAttribute(const AXUIElementRef& element, const std::string& attribute) {
  return CopyStringAttribute(element, attribute).value_or("");
}

AXUIElementRef CandidateBarToggle(const AXUIElementRef& element, int depth) {
  if (!element) return nullptr;
  if (StringAttribute(element, "AXRole") == "AXDisclosureTriangle") {
    const std::string text =
        StringAttribute(element, "AXTitle") + StringAttribute(element, "AXDescription");
    for (const char* marker : kCandidateMarkers)
      if (text.find(marker) != std::string::npos) return element;
  }
  if (depth >= kToggleDepth) return nullptr;
  CFTypeRef children = CopyArrayAttribute(element, "AXChildren");
  for (long i = 0; children && i < CFArrayGetCount(children); ++i)
    if (auto found = CandidateBarToggle(ElementAt(children, i), depth + 1)) return found;
  return nullptr;
}

AXUIElementRef PressableAt(const AXUIElementRef& element, int depth, double x) {
  if (!element) return nullptr;
  if (depth <= kPressableDepth) {
    CFTypeRef children = CopyArrayAttribute(element, "AXChildren");
    for (long i = 0; children && i < CFArrayGetCount(children); ++i)
      if (auto found = PressableAt(ElementAt(children, i), depth + 1, x)) return found;
  }
  const CGRect f = FrameOf(element);
  if (f.width() > 0 && f.minX() <= x && x < f.maxX() && HasAction(element, "AXPress"))
    return element;
  return nullptr;
}

// ---- typing

bool AppDelegate::showsCandidates() {
  return NSUserDefaults::standardUserDefaults().boolForKey("ShowCandidatesWhileTyping");
}

bool AppDelegate::isTyping() {
  return showsCandidates() && Now() - lastTyping < kTypingLasts;
}

void AppDelegate::keyPressed(const NSEvent& event) {
  if (!showsCandidates() || (event.modifierFlags & kShortcutModifiers)) return;
  lastTyping = Now();
  typingMayHaveChanged();
  openCandidateBar();
}

void AppDelegate::typingMayHaveChanged() {
  const bool typing = isTyping();
  if (typing == wasTyping) return;
  wasTyping = typing;
  Log(typing ? "typing: keeping the regular bar with the candidates" : "typing over");
  if (!inBar) arrangeBars();
}

void AppDelegate::toggleCandidates(NSMenuItem*) {
  const bool shows = !showsCandidates();
  NSUserDefaults::standardUserDefaults().setBool(shows, "ShowCandidatesWhileTyping");
  if (candidatesItem)
    candidatesItem->setState(shows ? NSControlStateValueOn : NSControlStateValueOff);
  if (!shows) lastTyping = 0;
  typingMayHaveChanged();
}

void AppDelegate::openCandidateBar() {
  const double now = Now();
  if (now - lastCandidateCheck < kCandidateCheckInterval) return;
  lastCandidateCheck = now;
  auto front = NSWorkspace::shared().frontmostApplication();
  if (!front) return;
  const ProcessID pid = front->processIdentifier();
  const std::string name = AppName(*front);
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [pid, name] {
    CFTypeRef tops = TopLevelElementsOf(pid);
    for (long i = 0; tops && i < CFArrayGetCount(tops); ++i) {
      AXUIElementRef toggle = CandidateBarToggle(ElementAt(tops, i), 0);
      if (!toggle) continue;
      // A value that is absent or no boolean counts as open.
      CFTypeRef value = CopyAttribute(toggle, "AXValue");
      const bool open =
          !value || CFGetTypeID(value) != CFBooleanGetTypeID() || value->numberValue() != 0;
      if (!open && AXUIElementPerformAction(toggle, "AXPress") == kAXErrorSuccess)
        Log("opened the candidate bar of %@", name);
      return;
    }
  });
}

// ---- presses instead of touches

void AppDelegate::pressElementAtBarX(double x) {
  std::vector<ProcessID> pids;
  // The info bars the pointer rests on, in front of the rest.
  if (inBar && (infoHover || awaitingHold))
    for (const auto& app : upAmong(infoApps))
      pids.push_back(app.pid);
  NSWorkspace& workspace = NSWorkspace::shared();
  auto front = workspace.frontmostApplication();
  pids.push_back(front ? front->processIdentifier() : 0);
  ProcessID strip = 0;
  for (const auto& app : workspace.runningApplications())
    if (app->bundleIdentifier() == kControlStripID) {
      strip = app->processIdentifier();
      break;
    }
  pids.push_back(strip);
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [pids, x] {
    for (ProcessID pid : pids) {
      if (pid <= 0) continue;
      CFTypeRef tops = TopLevelElementsOf(pid);
      for (long i = 0; tops && i < CFArrayGetCount(tops); ++i) {
        AXUIElementRef target = PressableAt(ElementAt(tops, i), 0, x);
        if (!target) continue;
        std::string name = StringAttribute(target, "AXTitle");
        if (name.empty()) name = StringAttribute(target, "AXDescription");
        const AXError result = AXUIElementPerformAction(target, "AXPress");
        Log("pressed “%@” at x=%.0f through accessibility (%d)", name, x, static_cast<int>(result));
        return;
      }
    }
    Log("nothing to press at x=%.0f", x);
  });
}

void AppDelegate::fingerOnShieldAt(double x) {
  pressElementAtBarX(x);
}
