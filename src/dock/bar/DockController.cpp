/*
 * Puts the Dock bar up as a system modal Touch Bar and takes it down again. Settings, the fn key,
 * a running screen capture and the break timer each change a piece of state and then call
 * update(), which compares shouldShow() with presented_ and acts only on a difference. Changes in
 * yielding are then reported through onYieldChange. start() registers the tray item and the
 * watchers, and stop() undoes both. Mouse presses arrive as bar positions and go either to a
 * button or to the icon row.
 */
#include "dock/bar/DockController.h"

#include "app/ProcessState.h"
#include "dock/model/DockAX.h"
#include "dock/model/DockActions.h"
#include "platform/Image.h"
#include "platform/Task.h"
#include "platform/Workspace.h"

namespace {

// Key codes of 3, 4, 5 and 6, which with ⌘⇧ are the screenshot shortcuts.
constexpr std::uint16_t kKey3 = 20, kKey4 = 21, kKey6 = 22, kKey5 = 23;
// Applications whose start means a screenshot or recording may follow.
constexpr const char* kCaptureApps[] = {"com.apple.screencaptureui",
                                        "com.apple.screenshot.launcher"};
// The system's screen-capture process, by name.
constexpr const char* kCaptureProcess = "screencapture";
constexpr const char* kControlStripBundleID = "com.apple.controlstrip";
constexpr const char* kScreenUnlocked = "com.apple.screenIsUnlocked";

}  // namespace

bool DockController::isAvailable() {
  // The four selectors are looked up on the first call; the answer is then kept in the process
  // state.
  auto& available = TheProcess().dockBarAvailable;
  if (!available)
    available = NSTouchBar::respondsToSelector(
                    "presentSystemModalTouchBar:placement:systemTrayItemIdentifier:") &&
                NSTouchBar::respondsToSelector("dismissSystemModalTouchBar:") &&
                NSTouchBarItem::respondsToSelector("addSystemTrayItem:") &&
                NSTouchBarItem::respondsToSelector("removeSystemTrayItem:");
  return *available;
}

DockController::DockController()
    : model(DockModel::create()),
      view(std::make_shared<DockBarView>()),
      touchBar(std::make_shared<NSTouchBar>()) {}

// The wiring is done here and not in the constructor, because the callbacks need weak pointers to
// a controller that a shared_ptr already owns.
std::shared_ptr<DockController> DockController::create() {
  std::shared_ptr<DockController> c(new DockController());
  c->barItem_ = std::make_shared<NSCustomTouchBarItem>(barID);
  c->barItem_->setView(c->view);
  c->view->setWidthConstraint(c->barWidth_);
  c->touchBar->setTemplateItems({c->barItem_});
  c->touchBar->setDefaultItemIdentifiers({barID});
  c->arrangeButtons();

  // The callback is stored in the controller's own model, so a strong pointer here would keep the
  // controller alive forever.
  std::weak_ptr<DockController> weak = c;
  c->model->onChange = [weak] {
    if (auto self = weak.lock()) self->row().update(self->model->icons);
  };
  DockRow& row = c->row();
  // onChange reports later changes only, so the icons already in the model are handed over once
  // here.
  row.update(c->model->icons);
  row.onTap = [](const DockIcon& icon) { DockActions::open(icon); };
  row.onDoubleTap = [](const DockIcon& icon) { DockActions::hide(icon); };
  std::weak_ptr<DockRow> weakRow = c->view->row;
  row.onHold = [weakRow](const DockIcon& icon, bool force) {
    // The answer may come after the row is gone, hence the weak pointer. Only a quit that did not
    // happen is passed back to the row.
    DockActions::quit(icon, force, [weakRow, icon](bool quit) {
      if (quit) return;
      if (auto r = weakRow.lock()) r->quitFailed(icon);
    });
  };
  return c;
}

// stop() ends the watching; the timers left hold the controller weakly and end
// themselves at their next fire.
DockController::~DockController() {
  if (recoverWork_) recoverWork_->cancel();
  model->onChange = nullptr;
}

// ---- state

void DockController::setWanted(bool wanted) {
  if (wanted == isWanted_) return;
  isWanted_ = wanted;
  update();
}

void DockController::setBarWidth(double width) {
  barWidth_ = width;
  view->setWidthConstraint(width);
}

void DockController::setShowsBreakButton(bool shows) {
  if (shows == showsBreakButton_) return;
  showsBreakButton_ = shows;
  arrangeButtons();
}

void DockController::setShowsFitButton(bool shows) {
  if (shows == showsFitButton_) return;
  showsFitButton_ = shows;
  arrangeButtons();
}

// A hold postpones showing, not hiding: update() will not present during it, and bringToFront()
// only notes the request. On release, a noted request presents the bar afresh if it is still up;
// otherwise update() shows a bar that became wanted in the meantime.
void DockController::setFrontHeld(bool held) {
  if (held == frontHeld_) return;
  frontHeld_ = held;
  if (held) return;
  const bool asked = frontAskedWhileHeld_;
  frontAskedWhileHeld_ = false;
  if (asked && presented_) {
    bringToFront();
    return;
  }
  update();
}

void DockController::setYieldsToFn(bool yields) {
  if (yields == yieldsToFn_) return;
  yieldsToFn_ = yields;
  update();
  // Called after update(), so a listener finds the new state already applied.
  if (onYieldChange) onYieldChange();
}

void DockController::setYieldsToCapture(bool yields) {
  if (yields == yieldsToCapture_) return;
  yieldsToCapture_ = yields;
  update();
  if (onYieldChange) onYieldChange();
}

// ---- lifecycle

void DockController::start() {
  if (started_) return;
  started_ = true;
  // The tray item is added before update(), because present() refers to it by trayID.
  NSTouchBarItem::addSystemTrayItem(trayItem());
  DFRElementSetControlStripPresenceForIdentifier(trayID, true);
  startWatching();
  update();
}

void DockController::stop() {
  if (!started_) return;
  // isWanted_ is left as it is, so a later start() shows the bar again if it is still wanted.
  started_ = false;
  if (presented_) {
    cancelPointer();
    row().reset();
    NSTouchBar::dismissSystemModalTouchBar(touchBar);
    presented_ = false;
  }
  DFRElementSetControlStripPresenceForIdentifier(trayID, false);
  NSTouchBarItem::removeSystemTrayItem(trayItem());
  for (const auto& monitor : monitors_)
    NSEvent::removeMonitor(monitor);
  monitors_.clear();
  // Each entry has just one of its two centers set, and the token goes back to the center that
  // issued it.
  for (const auto& o : observers_) {
    if (o.center) o.center->removeObserver(o.token);
    if (o.distributed) o.distributed->removeObserver(o.token);
  }
  observers_.clear();
  appsObservation_.reset();
  if (captureTimer_) captureTimer_->invalidate();
  captureTimer_.reset();
  if (breakTimer_) breakTimer_->invalidate();
  breakTimer_.reset();
  // With the monitors gone, nothing would report the key's release or the capture's end. A value
  // left true could keep the bar hidden after the next start().
  fnDown_ = false;
  capturing_ = false;
  model->setPolling(false);
}

// The break timer doubles as the flag for a break: while the pointer is set, the bar stays down. A
// held fn key or a running capture counts only if the matching yield setting is on.
bool DockController::shouldShow() const {
  return started_ && isWanted_ && !(yieldsToFn_ && fnDown_) && !(yieldsToCapture_ && capturing_) &&
         !breakTimer_;
}

void DockController::present() {
  DFRSystemModalShowsCloseBoxWhenFrontMost(false);
  NSTouchBar::presentSystemModalTouchBar(touchBar, kPlacement, trayID);
  // This records what was asked for and is not read back from the system, so it stays true when
  // another bar covers this one.
  presented_ = true;
}

void DockController::dismiss() {
  NSTouchBar::dismissSystemModalTouchBar(touchBar);
  presented_ = false;
}

// Safe to call after any change of state, since a call that finds nothing to change neither
// presents nor dismisses. Hiding also happens during a front hold.
void DockController::update() {
  const bool show = shouldShow();
  if (!show && presented_) {
    // No press or glide outlives the bar.
    cancelPointer();
    row().reset();
    dismiss();
  }
  if (show && !presented_ && !frontHeld_) present();
  // Polling follows the wish to show, not presented_, so the icons keep up to date while a front
  // hold delays the bar.
  model->setPolling(show);
}

// The fit button is added last, and layout() places the last one outermost, so it sits at the
// right end with the break button to its left.
void DockController::arrangeButtons() {
  std::vector<std::shared_ptr<NSButton>> buttons;
  if (showsBreakButton_) buttons.push_back(breakButton());
  if (showsFitButton_) buttons.push_back(fitButton());
  for (const auto& b : view->buttons)
    b->removeFromSuperview();
  view->buttons = buttons;
  for (const auto& b : buttons)
    view->addSubview(b, NSWindowOrderingMode::Below, view->overlay.get());
  // The frames of the buttons and the row are set only in layout(), so a changed set of buttons
  // needs a new pass.
  view->setNeedsLayout(true);
}

// ---- buttons and tray

std::shared_ptr<NSButton> DockController::makeButton(const char* symbol,
                                                     void (DockController::*action)()) {
  auto image = NSImage::imageWithSystemSymbolName(symbol);
  // A missing symbol gives an empty image.
  if (!image) image = std::make_shared<NSImage>(CGSize{}, std::shared_ptr<NSBitmapImageRep>());
  // The controller keeps its buttons, so the action holds it weakly to avoid a cycle.
  std::weak_ptr<DockController> weak = weakSelf();
  return NSButton::buttonWithImage(image, [weak, action] {
    if (auto self = weak.lock()) ((*self).*action)();
  });
}

// Made on first use and then kept, so that stop() and recover() remove the same object that was
// added.
std::shared_ptr<NSCustomTouchBarItem> DockController::trayItem() {
  if (!trayItem_) {
    trayItem_ = std::make_shared<NSCustomTouchBarItem>(trayID);
    trayItem_->setView(makeButton(kTraySymbol, &DockController::trayTapped));
  }
  return trayItem_;
}

std::shared_ptr<NSButton> DockController::breakButton() {
  if (!breakButton_) breakButton_ = makeButton(kBreakSymbol, &DockController::takeBreak);
  return breakButton_;
}

std::shared_ptr<NSButton> DockController::fitButton() {
  if (!fitButton_) fitButton_ = makeButton(kFitSymbol, &DockController::fitWindow);
  return fitButton_;
}

// The bar comes to the front by being dismissed and presented again. A bar that is not up is left
// alone, even if it is wanted.
void DockController::bringToFront() {
  if (!presented_) return;
  if (frontHeld_) {
    frontAskedWhileHeld_ = true;
    return;
  }
  dismiss();
  present();
}

void DockController::trayTapped() {
  // Ending the break first lets update() present the bar again, so bringToFront() below finds it
  // up unless something else still hides it.
  if (breakTimer_) endBreak();
  if (isWanted_) {
    bringToFront();
    return;
  }
  if (onTrayTapped) onTrayTapped();
}

void DockController::takeBreak() {
  cancelPointer();
  // A second call during a break replaces the timer, so the break starts over at its full length.
  if (breakTimer_) breakTimer_->invalidate();
  std::weak_ptr<DockController> weak = weakSelf();
  breakTimer_ = NSTimer::scheduledTimer(breakSeconds, false, [weak](NSTimer&) {
    if (auto self = weak.lock()) self->endBreak();
  });
  // The timer must be set by now, because shouldShow() reads it to hide the bar.
  update();
  if (onYieldChange) onYieldChange();
}

void DockController::endBreak() {
  if (breakTimer_) breakTimer_->invalidate();
  // Cleared before update(), which would otherwise still see a break. The timer's fire and a tap
  // on the tray item both end up here.
  breakTimer_.reset();
  update();
  if (onYieldChange) onYieldChange();
}

void DockController::fitWindow() {
  DockActions::toggleFill();
}

// ---- the pointer

std::shared_ptr<NSButton> DockController::buttonAt(double x) const {
  // The right edge is excluded: a button from 956 to 1000 is hit at 956 but not at 1000. The gaps
  // between buttons belong to none.
  for (const auto& b : view->buttons) {
    const CGRect f = b->frame();
    if (x >= f.minX() && x < f.maxX()) return b;
  }
  return nullptr;
}

// A press belongs to a button or to the row, never both, and one that lands in a gap between
// buttons starts nothing. The row gets positions measured from its own left edge.
void DockController::pointerDown(double x) {
  cancelPointer();
  if (auto button = buttonAt(x)) {
    pointerButton_ = button;
    button->setHighlighted(true);
    return;
  }
  const CGRect rowFrame = view->row->frame();
  if (x < rowFrame.maxX()) {
    pointerOnRow_ = true;
    row().began(x - rowFrame.minX(), DockRow::Source::mouse);
  }
}

void DockController::pointerDragged(double x) {
  // The highlight goes out when the pointer slides off the pressed button and returns with it.
  // Other buttons passed on the way do not light up.
  if (pointerButton_) pointerButton_->setHighlighted(buttonAt(x) == pointerButton_);
  if (pointerOnRow_) row().moved(x - view->row->frame().minX(), DockRow::Source::mouse);
}

void DockController::pointerUp(double x) {
  if (auto button = pointerButton_) {
    // Forgotten before the click runs, because the click may call takeBreak(), which cancels the
    // pointer itself. The local copy keeps the button for the rest of this block.
    pointerButton_.reset();
    button->setHighlighted(false);
    // A click only when released over the button it began on.
    if (buttonAt(x) == button && button->hasAction()) button->performClick();
  }
  if (pointerOnRow_) {
    pointerOnRow_ = false;
    row().ended(x - view->row->frame().minX(), DockRow::Source::mouse);
  }
}

void DockController::cancelPointer() {
  if (pointerButton_) pointerButton_->setHighlighted(false);
  pointerButton_.reset();
  pointerOnRow_ = false;
  // Only the mouse's press is named here; hiding the bar also resets the row as a whole.
  row().cancel(DockRow::Source::mouse);
}

bool DockController::showMenu(double x) {
  const CGRect rowFrame = view->row->frame();
  if (!(x < rowFrame.maxX())) return false;
  auto icon = row().iconAtX(x - rowFrame.minX());
  if (!icon) return false;
  // The press is dropped before the menu opens, so its later release no longer reaches the row.
  cancelPointer();
  return DockAX::showMenu(*icon);
}

std::vector<CGRect> DockController::targets() const {
  // Slots narrower than this where the row cuts them are not worth aiming at.
  constexpr double kSmallestTarget = 4;
  std::vector<CGRect> out;
  const DockRow& r = *view->row;
  const CGRect rowFrame = r.frame();
  const CGRect visible = r.bounds();
  for (const auto& slot : r.arrangement().frames) {
    if (!(slot.width() > 0)) continue;
    // Slots are in the row's scrolled content, so the offset is taken off before clipping and the
    // row's origin added afterwards. With an offset of 120, a slot from 100 to 150 becomes -20 to
    // 30 and is cut to 0 to 30, which is kept; with an offset of 147 only 3 points remain, and it
    // is dropped.
    const CGRect clipped = slot.offsetBy(-r.offset(), 0).intersection(visible);
    if (clipped.width() > kSmallestTarget) out.push_back(clipped.offsetBy(rowFrame.minX(), 0));
  }
  for (const auto& b : view->buttons)
    out.push_back(b->frame());
  return out;
}

// ---- watching

std::optional<ProcessID> DockController::controlStripPID() const {
  auto apps = NSRunningApplication::runningApplicationsWithBundleIdentifier(kControlStripBundleID);
  if (apps.empty() || !apps.front()) return std::nullopt;
  return apps.front()->processIdentifier();
}

void DockController::startWatching() {
  std::weak_ptr<DockController> weak = weakSelf();
  auto flagsChanged = [weak](const NSEvent& event) {
    auto self = weak.lock();
    if (!self) return;
    const bool fn = (event.modifierFlags & NSEventModifierFlagFunction) != 0;
    if (fn == self->fnDown_) return;
    // Tracked even while yielding to fn is off, so switching that on with the key held takes
    // effect at once.
    self->fnDown_ = fn;
    if (!self->yieldsToFn_) return;
    self->update();
    if (self->onYieldChange) self->onYieldChange();
  };
  // The global monitor sees events bound for other applications and the local one those of this
  // application, so fn needs both.
  if (auto m =
          NSEvent::addGlobalMonitorForEventsMatchingMask(NSEventMaskFlagsChanged, flagsChanged))
    monitors_.push_back(m);
  if (auto m = NSEvent::addLocalMonitorForEventsMatchingMask(
          NSEventMaskFlagsChanged, [flagsChanged](const std::shared_ptr<NSEvent>& event) {
            if (event) flagsChanged(*event);
            // Returning the event lets it travel on; a null would swallow it.
            return event;
          }))
    monitors_.push_back(m);
  if (auto m = NSEvent::addGlobalMonitorForEventsMatchingMask(
          NSEventMaskKeyDown, [weak](const NSEvent& event) {
            constexpr std::uint64_t kShiftCommand =
                NSEventModifierFlagShift | NSEventModifierFlagCommand;
            // Both modifiers must be down, and further ones do not matter, so ⌘⇧4 with Control
            // added counts as well.
            if ((event.modifierFlags & kShiftCommand) != kShiftCommand) return;
            const auto k = event.keyCode;
            if (k != kKey3 && k != kKey4 && k != kKey5 && k != kKey6) return;
            if (auto self = weak.lock()) self->watchCapture();
          }))
    monitors_.push_back(m);

  NSNotificationCenter& workspace = NSWorkspace::shared().notificationCenter();
  // A launch or activation is only a hint: it starts the watch, and checkCapture() decides whether
  // a capture is running.
  auto captureApp = [weak](const NSNotification& note) {
    if (!note.application) return;
    const auto id = note.application->bundleIdentifier();
    for (const char* app : kCaptureApps)
      if (id == app) {
        if (auto self = weak.lock()) self->watchCapture();
        return;
      }
  };
  auto recoverSoon = [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->recover();
  };
  for (const auto& name :
       {NSWorkspaceDidLaunchApplicationNotification, NSWorkspaceDidActivateApplicationNotification})
    observers_.push_back({&workspace, nullptr, workspace.addObserver(name, captureApp)});
  for (const auto& name : {NSWorkspaceDidWakeNotification, NSWorkspaceScreensDidWakeNotification,
                           NSWorkspaceSessionDidBecomeActiveNotification})
    observers_.push_back({&workspace, nullptr, workspace.addObserver(name, recoverSoon)});
  NSDistributedNotificationCenter& distributed = NSDistributedNotificationCenter::defaultCenter();
  observers_.push_back(
      {nullptr, &distributed,
       distributed.addObserver(kScreenUnlocked, std::nullopt,
                               NSNotificationSuspensionBehavior::DeliverImmediately, recoverSoon)});

  // Remembered before observing starts, so that the first change in the list is not taken for a
  // new process.
  controlStrip_ = controlStripPID();
  appsObservation_ = NSWorkspace::shared().observeRunningApplications([weak] {
    auto self = weak.lock();
    if (!self) return;
    // A new Control Strip process has lost the tray item.
    auto pid = self->controlStripPID();
    // A moment without the process keeps the old id: going from 310 to none to 452 recovers once,
    // at 452.
    if (!pid || pid == self->controlStrip_) return;
    self->controlStrip_ = pid;
    self->recover();
  });
}

// Each hint renews the time from which the watch is counted, but a timer already running is kept.
// The first check is made at once instead of after one poll interval.
void DockController::watchCapture() {
  captureAsked_ = CACurrentMediaTime();
  if (captureTimer_) return;
  std::weak_ptr<DockController> weak = weakSelf();
  captureTimer_ = NSTimer::scheduledTimer(kCapturePoll, true, [weak](NSTimer& timer) {
    auto self = weak.lock();
    if (!self) return timer.invalidate();
    self->checkCapture();
  });
  checkCapture();
}

void DockController::checkCapture() {
  bool running = false;
  for (ProcessID pid : ProcListAllPids())
    if (pid > 0 && ProcName(pid) == kCaptureProcess) {
      running = true;
      break;
    }
  if (running) {
    // The bar changes only when a capture begins or ends, not at each poll that finds it still
    // running.
    if (capturing_) return;
    capturing_ = true;
    if (yieldsToCapture_) {
      update();
      if (onYieldChange) onYieldChange();
    }
    return;
  }
  if (capturing_) {
    // Like fnDown_, this is kept current even when yielding is off; only update() and the callback
    // depend on the setting.
    capturing_ = false;
    if (yieldsToCapture_) {
      update();
      if (onYieldChange) onYieldChange();
    }
  }
  // The watch lasts as long as a capture runs and at least a while after the last hint.
  if (CACurrentMediaTime() - captureAsked_ > kCaptureWatch) {
    if (captureTimer_) captureTimer_->invalidate();
    captureTimer_.reset();
  }
}

// Each call cancels the pending work and starts the delay again, so a burst of wake and unlock
// notices leads to one recovery after the last of them.
void DockController::recover() {
  if (recoverWork_) recoverWork_->cancel();
  std::weak_ptr<DockController> weak = weakSelf();
  recoverWork_ = std::make_shared<DispatchWorkItem>([weak] {
    auto self = weak.lock();
    // stop() does not cancel this work, so it checks for itself that the controller is still
    // started.
    if (!self || !self->started_) return;
    // Removed first, so that the same item is registered anew and not added a second time.
    NSTouchBarItem::removeSystemTrayItem(self->trayItem());
    NSTouchBarItem::addSystemTrayItem(self->trayItem());
    DFRElementSetControlStripPresenceForIdentifier(trayID, true);
    // Presents the bar again if it was up; during a front hold the request is noted for the
    // release.
    self->bringToFront();
  });
  DispatchMainAfter(kRecoverDelay, recoverWork_);
}
