/*
 * Carries out tile gestures as requests to other processes and, where these may not take effect at
 * once, checks again later. Opening tries the system Dock's own item first and falls back to the
 * workspace. Hiding and quitting turn the icon's process numbers into application objects once and
 * keep those objects for the delayed check. The window toggle compares the front window with its
 * screen and either fills or restores; the saved frames in the process state link one press to the
 * next.
 */
#include "dock/model/DockActions.h"

#include <algorithm>
#include <cmath>

#include "barreading/AXRead.h"
#include "dock/model/DockAX.h"
#include "platform/Accessibility.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Screens.h"

namespace {

double Area(const CGRect& r) {
  return r.width() * r.height();
}

// The frontmost window of an application: its focused window, else its main window;
// none when neither is an element.
AXUIElementRef FrontWindow(const AXUIElementRef& app) {
  CFTypeRef window = CopyAttribute(app, "AXFocusedWindow");
  if (!window) window = CopyAttribute(app, "AXMainWindow");
  if (!window || CFGetTypeID(window) != AXUIElementGetTypeID()) return nullptr;
  return window->elementValue();
}

}  // namespace

std::vector<SavedWindowFrame>& DockActions::savedFrames() {
  return TheProcess().savedWindowFrames;
}

void DockActions::open(const DockIcon& icon) {
  // A missing item and a refused press both fall through to the workspace, so opening does not
  // depend on Accessibility permission.
  if (AXUIElementRef item = DockAX::item(icon))
    if (AXUIElementPerformAction(item, "AXPress") == kAXErrorSuccess) return;
  NSWorkspace& workspace = NSWorkspace::shared();
  if (icon.kind == DockIcon::Kind::trash) {
    workspace.openURL(NSURLFileURLWithPath(NSHomeDirectory() + "/.Trash", true));
    return;
  }
  // Opening by location launches the application or brings it to the front.
  if (icon.url) workspace.openApplicationAtURL(*icon.url);
}

std::vector<std::shared_ptr<NSRunningApplication>> DockActions::running(const DockIcon& icon) {
  auto all = NSWorkspace::shared().runningApplications();
  std::vector<std::shared_ptr<NSRunningApplication>> out;
  for (ProcessID pid : icon.running) {
    // Searching per process number keeps the order of icon.running, whatever order the workspace
    // lists them in.
    auto it = std::find_if(all.begin(), all.end(), [pid](const auto& app) {
      return app && app->processIdentifier() == pid && !app->isTerminated();
    });
    if (it != all.end()) out.push_back(*it);
  }
  return out;
}

void DockActions::hide(const DockIcon& icon) {
  auto apps = running(icon);
  for (const auto& app : apps)
    app->hide();
  // Holds the application objects themselves, so the second request goes to the same applications
  // even if the icon has changed by then.
  DispatchMainAfter(kHideRetryDelay, [apps] {
    for (const auto& app : apps)
      if (!app->isHidden() && !app->isTerminated()) app->hide();
  });
}

void DockActions::quit(const DockIcon& icon, bool force, std::function<void(bool)> done) {
  auto apps = running(icon);
  if (apps.empty()) return;
  for (const auto& app : apps)
    force ? app->forceTerminate() : app->terminate();
  // terminate() is only a request, which an application can delay or refuse, for instance to ask
  // about unsaved work. The outcome is therefore read later; one that quits after this check still
  // counts as not having quit.
  DispatchMainAfter(kQuitCheckDelay, [apps, done = std::move(done)] {
    bool all =
        std::all_of(apps.begin(), apps.end(), [](const auto& app) { return app->isTerminated(); });
    if (done) done(all);
  });
}

void DockActions::toggleFill() {
  // Without permission the press only brings up the system's request and touches no window.
  if (!AXIsProcessTrusted()) {
    AXIsProcessTrustedWithOptions(true);
    return;
  }
  auto front = NSWorkspace::shared().frontmostApplication();
  if (!front || front->processIdentifier() == ProcessIdentifier()) return;
  AXUIElementRef app = AXUIElementCreateApplication(front->processIdentifier());
  AXUIElementSetMessagingTimeout(app, kWindowMessagingTimeout);
  AXUIElementRef window = FrontWindow(app);
  if (!window) return;
  std::optional<CGRect> current = DockAX::frame(window);
  if (!current) return;
  const CGRect w = *current;

  // Screens in the window's coordinates: origin at the primary screen's top left, y down.
  auto screens = NSScreen::screens();
  if (screens.empty()) return;
  // AppKit measures y upwards from the primary screen's bottom, Accessibility downwards from its
  // top. With a primary top of 900, a rectangle from y 100 to 400 gets the flipped y 900 - 400 =
  // 500.
  const double primaryTop = screens.front()->frame().maxY();
  auto flipped = [primaryTop](const CGRect& r) {
    return CGRect(r.minX(), primaryTop - r.maxY(), r.width(), r.height());
  };
  // The screen holding most of the window; ties go to the earlier screen.
  std::size_t target = 0;
  // Overlap is measured on whole screen frames, so parts of a window under the menu bar or the
  // Dock count as well.
  double best = Area(flipped(screens[0]->frame()).intersection(w));
  for (std::size_t i = 1; i < screens.size(); ++i) {
    double area = Area(flipped(screens[i]->frame()).intersection(w));
    if (area > best) {
      best = area;
      target = i;
    }
  }
  // The visible frame leaves out the menu bar and the Dock, so a filled window does not lie under
  // them.
  const CGRect t = flipped(screens[target]->visibleFrame());

  // All four differences must be strictly below their slack: a window 11 points off in x still
  // fills, one 12 points off does not. The slack allows for applications that round their window
  // sizes.
  const bool fills = std::abs(w.minX() - t.minX()) < kFillPositionSlack &&
                     std::abs(w.minY() - t.minY()) < kFillPositionSlack &&
                     std::abs(w.width() - t.width()) < kFillSizeSlack &&
                     std::abs(w.height() - t.height()) < kFillSizeSlack;
  std::vector<SavedWindowFrame>& saved = savedFrames();
  CGRect next;
  if (fills) {
    auto it = std::find_if(saved.begin(), saved.end(),
                           [&](const SavedWindowFrame& s) { return CFEqual(s.window, window); });
    // A saved frame that does not meet this screen's visible frame, as after a move to another
    // screen, would put the window elsewhere, so the centred default is used instead.
    if (it != saved.end() && !it->frame.intersection(t).isEmpty()) {
      next = it->frame;
    } else {
      // For a visible frame of 1000 × 800 at (0, 25) this gives x 500 - 350 = 150, y 425 - 320 =
      // 105 and a size of 700 × 640.
      next = CGRect(t.midX() - kRestoredWidthShare / 2 * t.width(),
                    t.midY() - kRestoredHeightShare / 2 * t.height(),
                    kRestoredWidthShare * t.width(), kRestoredHeightShare * t.height())
                 .integral();
    }
  } else {
    // Dropping the window's old entry first keeps one entry per window and makes the new one the
    // newest. The list grows by at most one, so a single pop_back restores the limit.
    std::erase_if(saved, [&](const SavedWindowFrame& s) { return CFEqual(s.window, window); });
    saved.insert(saved.begin(), SavedWindowFrame{window, w});
    if (saved.size() > kMaxSavedFrames) saved.pop_back();
    next = t;
  }

  // Position, size, then position again: a window that cannot grow past the screen's edge
  // from its old place takes its new size first and is then moved where it belongs.
  const CGPoint origin = next.origin;
  const CGSize size = next.size;
  AXUIElementSetAttributeValue(window, "AXPosition", AXValueCreate(kAXValueCGPointType, &origin));
  AXUIElementSetAttributeValue(window, "AXSize", AXValueCreate(kAXValueCGSizeType, &size));
  AXUIElementSetAttributeValue(window, "AXPosition", AXValueCreate(kAXValueCGPointType, &origin));
}
