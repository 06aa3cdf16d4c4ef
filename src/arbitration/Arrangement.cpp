// What the Touch Bar shows besides the program's own surfaces: the operate and info
// bars of other applications, the Dock, and the shield, a bar of the program's own
// presented over operate bars while the pointer is away and made almost fully
// transparent. The arrangement decides after every change which of them is in front.
#include <algorithm>
#include <map>
#include <set>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "arbitration/ShieldView.h"
#include "barreading/BarPicture.h"
#include "barreading/ForeignBars.h"
#include "barreading/FrameCollection.h"
#include "dock/host/DockHost.h"
#include "platform/Layer.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "pointer/Pointer.h"

namespace {

// The placement of a system-modal presentation: over the whole bar, in front.
constexpr std::int64_t kSystemModalPlacement = 1;
// The shield's background: white, all but transparent, so that it still takes touches.
constexpr double kShieldAlpha = 0.01;
// An operate bar that comes up this soon after a synthetic touch is left alone: the
// touch may have brought it up for the user, who is about to come back to it.
constexpr double kTouchKeepsOperateBar = 3;
// After raising bars, the bar settles this long before the refresh chooses a surface;
// the refresh that follows comes a moment later.
constexpr double kRaiseSettle = 0.18;
constexpr double kRefreshAfterRaise = 0.19;
// How often the shield is checked to be still on top: after a change of the operate
// bars' contents or of the front application, while typing, and otherwise.
constexpr double kCoverCheckAfterChange = 1;
constexpr double kCoverCheckWhileTyping = 2;
constexpr double kCoverCheckInterval = 10;
// A picture of the bar in which an operate bar's buttons fit this well shows that bar
// in front of the shield.
constexpr double kOperateBarFits = 0.9;

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

std::string NamesOf(const std::vector<BarApp>& apps) {
  std::string names;
  for (const auto& app : apps)
    names += (names.empty() ? "" : ", ") + app.name;
  return names;
}

// Some key of `apps` is not in `old`: its bar has just come up.
bool AnyNew(const std::vector<BarApp>& apps, const std::set<std::string>& old) {
  return std::any_of(apps.begin(), apps.end(),
                     [&](const BarApp& app) { return !old.count(app.key); });
}

}  // namespace

// ---- operating or idle

bool AppDelegate::isOperating() {
  return (inBar && !infoHover && !awaitingHold && !typingHover) || fingerOperateUntil > Now();
}

std::vector<BarApp> AppDelegate::upAmong(const std::vector<BarApp>& apps) {
  std::vector<BarApp> up;
  for (const auto& app : apps)
    if (app.barUp) up.push_back(app);
  return up;
}

bool AppDelegate::onlyInfoBarsUp() {
  auto up = [](const BarApp& app) { return app.barUp; };
  return std::any_of(infoApps.begin(), infoApps.end(), up) &&
         std::none_of(operateApps.begin(), operateApps.end(), up);
}

// ---- the shield

void AppDelegate::showShield() {
  if (!shieldBar) return;
  // Presenting again brings a bar to the front only after it was dismissed.
  if (shieldUp) NSTouchBar::dismissSystemModalTouchBar(shieldBar);
  NSTouchBar::presentSystemModalTouchBar(shieldBar, kSystemModalPlacement, std::nullopt);
  makeShieldTransparent();
  // The bar may still rearrange its views once it is up: clear them again then.
  auto weak = weakSelf();
  DispatchMainAsync([weak] {
    if (auto self = weak.lock(); self && self->shieldUp) self->makeShieldTransparent();
  });
  shieldUp = true;
}

void AppDelegate::makeShieldTransparent() {
  if (!shieldView) return;
  MakeTransparent(shieldView);
  shieldView->setWantsLayer(true);
  shieldView->layer()->setBackgroundColor(CGColor::white(0, kShieldAlpha));
  if (NSWindow* window = shieldView->window()) window->setIgnoresMouseEvents(false);
}

void AppDelegate::hideShield() {
  if (shieldUp && shieldBar) NSTouchBar::dismissSystemModalTouchBar(shieldBar);
  shieldUp = false;
}

// ---- raising other applications' bars and the Dock

void AppDelegate::raiseApps(const std::vector<BarApp>& apps) {
  std::vector<BarApp> withTray;
  for (const auto& app : apps)
    if (app.trayButton) withTray.push_back(app);
  if (withTray.empty()) return;
  Log("bringing to the front: %@", NamesOf(withTray));
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [withTray] {
    // A tray button that cannot be pressed is passed over.
    for (const auto& app : withTray)
      AXUIElementPerformAction(app.trayButton, "AXPress");
  });
}

void AppDelegate::setDockWanted(bool wanted) {
  if (!dock) return;
  if (wanted && !dock->isWanted()) {
    dockWantedSince = Now();
    dockCovered = false;
  }
  dock->setWanted(wanted);
}

bool AppDelegate::dockInFront() {
  return dock && dock->isInFront() && !dockCovered;
}

void AppDelegate::raiseDock() {
  dockCovered = false;
  if (dock) dock->bringToFront();
}

void AppDelegate::dockChanged() {
  dockCovered = false;
  if (debugRun || !shieldBar) return;
  arrangeBars();
  // The Dock shows instead of the live surface once it is wanted.
  if (inBar && surface == kSurfaceLive && !pressing && !touchPending && dock && dock->isWanted() &&
      !dock->isYielding())
    hideSurface();
}

// ---- the arrangement

void AppDelegate::arrangeBars() {
  const std::vector<BarApp> operateUp = upAmong(operateApps), infoUp = upAmong(infoApps);
  const std::set<std::string> old = barsUp.value_or(std::set<std::string>());
  std::set<std::string> now;
  for (const auto* list : {&operateUp, &infoUp})
    for (const auto& app : *list)
      now.insert(app.key);
  barsUp = now;

  // The pointer rests on an info bar's item, awaits its answer, or came while typing:
  // the bar in front stays.
  if (inBar && (infoHover || awaitingHold || typingHover)) return;

  const bool typing = isTyping();
  const bool dockAlways = dock && dock->isAlwaysShown() && !typing;

  if (!enabled) {
    hideShield();
    setDockWanted(dockAlways);
    postOperating(false);
    return;
  }

  if (isOperating()) {
    postOperating(true);
    setDockWanted(true);
    if (inBar && (!operateUp.empty() || (dock && dock->isWanted())) && AnyNew(infoUp, old) &&
        !pressing && !touchPending) {
      Log("operating: an info bar came up over the operate bars");
      raiseApps(operateUp);
      raiseDock();
      hideSurface();
      settleUntil = Now() + kRaiseSettle;
    }
    return;
  }

  // Idle: the pointer is away.
  postOperating(typing);
  setDockWanted(dockAlways);
  if (operateUp.empty()) {
    if (shieldUp) {
      Log("idle: no operate bar up any more, uncovering");
      hideShield();
    }
    return;
  }
  const bool newOperate = AnyNew(operateUp, old);
  if (!shieldUp || newOperate) {
    if (Now() - lastTouch < kTouchKeepsOperateBar) {
      // So that the bar still counts as new at the next arrangement.
      barsUp = old;
      return;
    }
    Log("idle: covering %@", NamesOf(operateUp));
    showShield();
    raiseApps(infoUp);
    return;
  }

  // The shield is up over operate bars already known: check now and then that it is
  // still on top, sooner after a change.
  std::map<std::string, std::string> contents;
  for (const auto& app : operateUp)
    contents[app.key] = app.contents;
  const bool changed = operateContents && *operateContents != contents;
  operateContents = std::move(contents);
  auto frontApp = NSWorkspace::shared().frontmostApplication();
  const ProcessID front = frontApp ? frontApp->processIdentifier() : 0;
  const bool frontChanged = front != lastFrontPid;
  lastFrontPid = front;
  const double interval = changed || frontChanged ? kCoverCheckAfterChange
                          : typing                ? kCoverCheckWhileTyping
                                                  : kCoverCheckInterval;
  if (infoUp.empty() && Now() - lastCoverCheck > interval) checkShieldOnTopOf(operateUp);
}

void AppDelegate::checkShieldOnTopOf(const std::vector<BarApp>& apps) {
  if (checkingCover || gTouchInProgress) return;
  checkingCover = true;
  lastCoverCheck = Now();
  const double width = barRect.size.width, height = barRect.size.height;
  std::vector<ProcessID> pids;
  for (const auto& app : apps)
    pids.push_back(app.pid);
  auto weak = weakSelf();
  DispatchGlobalAsync(DispatchQoS::Utility, [weak, width, height, pids] {
    double fit = 0;
    if (auto picture = CaptureBar(); picture && width > 0) {
      const std::string profile = ColumnProfile(*picture);
      const double scale = picture->pixelsWide() / width;
      for (ProcessID pid : pids) {
        std::vector<CGRect> lists;
        const auto frames = BarButtonFrames(pid, lists, width, height, width - 1, width + 1);
        fit = std::max(fit, FrameFit(profile, frames, scale, width));
      }
    }
    DispatchMainAsync([weak, fit] {
      auto self = weak.lock();
      if (!self) return;
      self->checkingCover = false;
      if (fit >= kOperateBarFits && self->shieldUp && !self->isOperating() && !self->inBar) {
        Log("idle: an operate bar came up over the cover again (fit %.2f), covering it", fit);
        self->showShield();
      }
    });
  });
}

void AppDelegate::barsForOperating() {
  if (!enabled) return;
  postOperating(true);
  const std::vector<BarApp> operateUp = upAmong(operateApps), infoUp = upAmong(infoApps);
  const bool infoBlocks = !infoUp.empty() && !infoYields;

  const bool dockShows = dock && dock->isEnabled() && !dock->isYielding();
  bool changed = dockShows && !dock->isWanted();
  setDockWanted(true);

  if (shieldUp) {
    if (!dockShows && !infoBlocks && operateCover) {
      auto signature = operateSignature();
      if (signature && *signature == operateCover->signature) showRememberedCover();
    }
    hideShield();
    changed = true;
  }

  if ((dockShows || !operateUp.empty()) && infoBlocks) {
    raiseApps(operateUp);
    raiseDock();
  } else if (!changed) {
    return;
  }

  if (surface == kSurfaceNone) {
    settleUntil = Now() + kRaiseSettle;
    auto weak = weakSelf();
    after(kRefreshAfterRaise, [weak] {
      auto self = weak.lock();
      if (self && self->inBar && self->surface == kSurfaceNone) self->refresh();
    });
  }
}
