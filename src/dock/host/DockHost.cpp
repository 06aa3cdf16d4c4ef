/*
 * Connects the Dock controller to the stored preferences, the pointer, the menu and the user's
 * answers to two offers. Preferences are the single path for settings: the menu's items write to
 * the user defaults, the change notification runs applySettings(), and that passes the values to
 * the row, the model and the controller. Pointer calls are converted from bar to Dock coordinates
 * and forwarded. Blocks that may run later capture alive_ weakly and do nothing once the host is
 * gone. start() has to run for the settings to take effect and for changes to be noticed.
 */
#include "dock/host/DockHost.h"

#include <algorithm>
#include <string>

#include "dock/model/DockPrefs.h"
#include "dock/model/TouchBarMode.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

namespace {

NSUserDefaults& Defaults() {
  return NSUserDefaults::standardUserDefaults();
}

// The tools that switch the Touch Bar to the expanded Control Strip and restart the
// processes that draw it.
constexpr const char* kDefaultsTool = "/usr/bin/defaults";
constexpr const char* kKillallTool = "/usr/bin/killall";
constexpr const char* kExpandedControlStrip = "fullControlStrip";
constexpr const char* kControlStripProcess = "ControlStrip";
constexpr const char* kTouchBarAgentProcess = "Touch Bar agent";

// Brings Mirelo to the front and asks a question with two answers; true for the first.
bool AskInFront(const std::string& message, const std::string& information, const std::string& yes,
                const std::string& no) {
  // Activated first so that the alert does not open behind another application's windows.
  NSApplication::shared().activateIgnoringOtherApps(true);
  NSAlert alert;
  alert.messageText = message;
  alert.informativeText = information;
  alert.addButtonWithTitle(yes);
  alert.addButtonWithTitle(no);
  // Blocks until the user answers, so the callers go on with a definite yes or no.
  return alert.runModal() == NSAlertFirstButtonReturn;
}

}  // namespace

DockHost::DockHost() : dock(DockController::create()) {}

// The controller and the menus are shared objects that others may still hold, so the callbacks and
// delegate pointers leading back to this host are cut here.
DockHost::~DockHost() {
  dock->onTrayTapped = nullptr;
  dock->onYieldChange = nullptr;
  if (defaultsObserver_) NSNotificationCenter::defaultCenter().removeObserver(defaultsObserver_);
  for (const auto& menu : {menu_, keptMenu_, openMenu_, trashMenu_})
    if (menu) menu->setDelegate(nullptr);
}

void DockHost::start() {
  // Comes before applySettings(), which reads the preferences and needs the registered values for
  // keys the user never set.
  DockPrefs::registerDefaults();
  // The controller's calls back, the defaults observer and the delayed offers reach the
  // host only while it exists.
  std::weak_ptr<bool> alive = alive_;
  dock->onTrayTapped = [this, alive] {
    if (alive.lock() && onTrayTapped) onTrayTapped();
  };
  dock->onYieldChange = [this, alive] {
    if (alive.lock() && onChange) onChange();
  };
  applySettings();
  // A second start() must not add a second observer, since the destructor removes just the one
  // kept here.
  if (!defaultsObserver_)
    defaultsObserver_ = NSNotificationCenter::defaultCenter().addObserver(
        NSUserDefaultsDidChangeNotification, [this, alive](const NSNotification&) {
          if (alive.lock()) applySettings();
        });
  if (!allowsPrompts) return;
  DispatchMainAfter(kStandaloneOfferDelay, [this, alive] {
    if (alive.lock()) offerToQuitStandalone();
  });
  DispatchMainAfter(kSetupOfferDelay, [this, alive] {
    if (alive.lock()) offerSetupFix(true);
  });
}

// Runs at the start and after changes of the user defaults, including changes that have nothing to
// do with the Dock. Plain values are simply set again; the costlier steps below are taken when
// their value differs.
void DockHost::applySettings() {
  DockRow& row = dock->row();
  row.setPlaces({DockPrefs::keptPlace(), DockPrefs::openPlace(), DockPrefs::trashPlace()});
  row.setGap(DockPrefs::iconGap());
  row.holdSeconds = DockPrefs::holdToQuit();
  row.doubleTapHides = DockPrefs::doubleTapHides();
  const bool showsClosedKept = DockPrefs::showsPinned();
  if (dock->model->showsClosedKept != showsClosedKept) {
    dock->model->showsClosedKept = showsClosedKept;
    dock->model->refresh();
  }
  dock->setShowsBreakButton(DockPrefs::showsBreakButton());
  dock->setShowsFitButton(DockPrefs::showsFitButton());
  // A stored break shorter than the minimum is raised to it.
  dock->breakSeconds = std::max(DockPrefs::kMinimumBreakSeconds, DockPrefs::breakSeconds());
  dock->setYieldsToFn(DockPrefs::yieldsToFn());
  dock->setYieldsToCapture(DockPrefs::yieldsToCapture());

  // Only a change of the enabled state or the show mode starts or stops the Dock and is
  // told to the delegate, which then arranges the bars again.
  const std::pair<bool, DockShowMode> now{enabledAndAvailable(), DockPrefs::showMode()};
  if (applied_ == now) return;
  // Stored before the Dock is started or onChange is called, so a defaults change made from within
  // them comes back here, finds the same pair and stops.
  applied_ = now;
  if (!now.first) {
    // The wish to be shown is withdrawn before stopping. Enabling does not restore it here; that
    // takes a new call of setWanted().
    dock->setWanted(false);
    dock->stop();
  } else {
    // Also reached when the Dock was already enabled and the show mode alone changed.
    dock->start();
  }
  if (onChange) onChange();
}

bool DockHost::enabledAndAvailable() const {
  return DockPrefs::enabled() && DockController::isAvailable();
}

bool DockHost::isEnabled() const {
  return enabledAndAvailable();
}

bool DockHost::isAlwaysShown() const {
  return DockPrefs::showMode() == DockShowMode::always;
}

// Fn and screen capture count when their setting is on as well; a break counts regardless of
// settings. With yieldsToFn off, holding Fn alone does not make the Dock yield.
bool DockHost::isYielding() const {
  return (dock->yieldsToFn() && dock->fnDown()) || (dock->yieldsToCapture() && dock->capturing()) ||
         dock->onBreak();
}

void DockHost::setWanted(bool wanted) {
  // A wish to show the Dock is dropped while it is disabled or unavailable; it is not remembered
  // for later.
  dock->setWanted(wanted && enabledAndAvailable());
}

bool DockHost::isInFront() const {
  return dock->presented() && dock->touchBar->isVisible();
}

void DockHost::bringToFront() {
  dock->bringToFront();
}

// ---- the pointer

std::shared_ptr<NSView> DockHost::cursorHost() const {
  return dock->view->overlay;
}

double DockHost::offset() const {
  const auto& view = dock->view;
  // Without a window there is nothing to convert to, so the Dock counts as starting at the bar's
  // left edge.
  if (!view->window()) return 0;
  return view->convertPointToWindow(CGPoint(0, 0)).x;
}

std::vector<CGRect> DockHost::targetFrames() const {
  const double d = offset();
  // The controller gives frames in the Dock's own coordinates. With the Dock starting at 80, a
  // target at x 10 is returned at 90.
  std::vector<CGRect> frames = dock->targets();
  for (auto& r : frames)
    r.origin.x += d;
  return frames;
}

void DockHost::pointerDownAtBarX(double x) {
  dock->pointerDown(hostXForBarX(x));
}

void DockHost::pointerDraggedToBarX(double x) {
  dock->pointerDragged(hostXForBarX(x));
}

void DockHost::pointerUpAtBarX(double x) {
  dock->pointerUp(hostXForBarX(x));
}

void DockHost::cancelPointer() {
  dock->cancelPointer();
}

bool DockHost::showMenuAtBarX(double x) {
  return dock->showMenu(hostXForBarX(x));
}

void DockHost::scrollBy(double distance) {
  dock->row().scroll(distance);
}

// ---- the menu

NSMenuItem::Target DockHost::action(void (DockHost::*method)()) {
  // The item may be chosen after the host is gone, so its block checks the flag before touching
  // this.
  std::weak_ptr<bool> alive = alive_;
  return [this, alive, method](NSMenuItem&) {
    if (alive.lock()) (this->*method)();
  };
}

// Makes a submenu whose items are alternatives for one preference. choose() and menuNeedsUpdate()
// both take the key from the menu's title, so giving it a readable title would break storing as
// well as the checkmarks.
std::shared_ptr<NSMenu> DockHost::makeChoiceMenu(
    const char* key, const std::vector<std::pair<const char*, const char*>>& titlesAndValues) {
  // The menu's title is the key its items store their values under.
  auto menu = std::make_shared<NSMenu>(key);
  menu->setAutoenablesItems(false);
  menu->setDelegate(this);
  std::weak_ptr<bool> alive = alive_;
  for (const auto& [title, value] : titlesAndValues) {
    auto item = menu->addItemWithTitle(title, "choose:", "");
    item->setRepresentedObject(PlistValue(std::string(value)));
    item->setTarget([this, alive](NSMenuItem& chosen) {
      if (alive.lock()) choose(chosen);
    });
  }
  return menu;
}

std::shared_ptr<NSMenu> DockHost::makeMenu() {
  // Built once and handed out again afterwards; the item pointers kept below belong to this one
  // menu.
  if (menu_) return menu_;
  menu_ = std::make_shared<NSMenu>(kMenuTitle);
  // With automatic enabling on, AppKit would override the enabled state that menuNeedsUpdate()
  // sets.
  menu_->setAutoenablesItems(false);
  menu_->setDelegate(this);
  setupItem_ = menu_->addItemWithTitle(kSetupItemTitle, "fixSetup", "");
  setupItem_->setTarget(action(&DockHost::fixSetup));
  enabledItem_ = menu_->addItemWithTitle(kEnabledTitle, "toggleEnabled", "");
  enabledItem_->setTarget(action(&DockHost::toggleEnabled));
  alwaysItem_ = menu_->addItemWithTitle(kAlwaysTitle, "toggleAlways", "");
  alwaysItem_->setTarget(action(&DockHost::toggleAlways));
  runningOnlyItem_ = menu_->addItemWithTitle(kRunningOnlyTitle, "toggleRunningOnly", "");
  runningOnlyItem_->setTarget(action(&DockHost::toggleRunningOnly));
  menu_->addItem(NSMenuItem::separatorItem());

  keptMenu_ = makeChoiceMenu(DockPrefs::kKeptPlace, {{"放在左边", "left"}, {"放在右边", "right"}});
  openMenu_ = makeChoiceMenu(DockPrefs::kOpenPlace,
                             {{"放在左边", "left"}, {"放在中间", "middle"}, {"放在右边", "right"}});
  trashMenu_ =
      makeChoiceMenu(DockPrefs::kTrashPlace,
                     {{"放在最左边", "left"}, {"放在最右边", "right"}, {"不显示", "hidden"}});
  menu_->addItemWithTitle("固定的 App", "", "")->setSubmenu(keptMenu_);
  menu_->addItemWithTitle("临时打开的 App", "", "")->setSubmenu(openMenu_);
  menu_->addItemWithTitle("废纸篓", "", "")->setSubmenu(trashMenu_);
  menu_->addItem(NSMenuItem::separatorItem());

  menu_->addItemWithTitle(kSettingsTitle, "showSettings", "")
      ->setTarget(action(&DockHost::showSettings));
  // Sets titles, checkmarks and hidden items right away, so the menu is correct even before its
  // delegate is asked. It needs the items created above.
  menuNeedsUpdate(*menu_);
  return menu_;
}

void DockHost::menuNeedsUpdate(NSMenu& menu) {
  auto& defaults = Defaults();
  if (&menu == menu_.get()) {
    const bool available = DockController::isAvailable();
    const bool enabled = DockPrefs::enabled();
    // The repair item appears when the Dock is enabled and available but the Touch Bar is set to
    // function keys only.
    setupItem_->setHidden(!(enabled && available && TouchBarMode::showsOnlyFunctionKeys()));
    enabledItem_->setEnabled(available);
    enabledItem_->setTitle(available ? kEnabledTitle : kUnavailableTitle);
    enabledItem_->setState(enabled && available ? NSControlStateValueOn : NSControlStateValueOff);
    alwaysItem_->setState(isAlwaysShown() ? NSControlStateValueOn : NSControlStateValueOff);
    alwaysItem_->setToolTip(kAlwaysToolTip);
    runningOnlyItem_->setState(DockPrefs::showsPinned() ? NSControlStateValueOff
                                                        : NSControlStateValueOn);
    return;
  }
  // A choice submenu: the item whose value is stored under its title is checked; an
  // absent value matches only an item without value.
  const auto stored = defaults.stringForKey(menu.title());
  // With "right" stored under the kept-place key, the item for "left" is unchecked and the one for
  // "right" checked. A stored value that matches no item leaves all of them unchecked.
  for (const auto& item : menu.items()) {
    const auto& value = item->representedObject();
    bool matches = false;
    if (!stored)
      matches = !value;
    else if (value && value->string())
      matches = *value->string() == *stored;
    item->setState(matches ? NSControlStateValueOn : NSControlStateValueOff);
  }
}

void DockHost::choose(NSMenuItem& item) {
  if (!item.menu()) return;
  const std::string key = item.menu()->title();
  // Writing the default is all that happens here; the change notification then brings it to the
  // Dock through applySettings(). Removing the key lets the registered default count again.
  if (const auto& value = item.representedObject())
    Defaults().setObject(*value, key);
  else
    Defaults().removeObjectForKey(key);
}

void DockHost::toggleEnabled() {
  Defaults().setBool(!DockPrefs::enabled(), DockPrefs::kEnabled);
}

void DockHost::toggleRunningOnly() {
  // The menu item says the opposite of the preference: it is checked when closed kept applications
  // are not shown.
  Defaults().setBool(!DockPrefs::showsPinned(), DockPrefs::kShowPinned);
}

void DockHost::toggleAlways() {
  // A Dock that is always shown goes to "operate"; any other mode goes to "always".
  Defaults().setObject(PlistValue(std::string(isAlwaysShown() ? "operate" : "always")),
                       DockPrefs::kShowMode);
}

void DockHost::showSettings() {
  if (!settingsWindow_) {
    // The window reads the bar's width through the controller, which it may outlive.
    std::weak_ptr<DockController> controller = dock;
    // The width is asked for through a function, so the window gets the current value at each
    // call, and the default width once the controller is gone.
    settingsWindow_ = std::make_shared<DockSettingsWindow>(dock->model, [controller] {
      auto c = controller.lock();
      return c ? c->barWidth() : DockController::kDefaultBarWidth;
    });
  }
  settingsWindow_->show();
}

// ---- the offers

void DockHost::offerSetupFix(bool once) {
  if (!enabledAndAvailable() || !TouchBarMode::showsOnlyFunctionKeys()) return;
  auto& defaults = Defaults();
  if (once) {
    if (defaults.boolForKey(DockPrefs::kSetupPromptShown)) return;
    // Marked before the question is asked, so a refusal also counts and the automatic offer does
    // not return. Calls with once false neither read nor set the mark.
    defaults.setBool(true, DockPrefs::kSetupPromptShown);
  }
  if (!AskInFront(
          "Touch Bar 现在只显示 F1–F12",
          "这样 Dock 和光标都出不来。可以改成“展开的控制条”（和 系统设置 → 键盘 → 触控栏显示 "
          "里改一样），之后按住 Fn 键仍然能看到 F1–F12。",
          "改成展开的控制条", "先不改"))
    return;

  // If the setting cannot be written, the user is told how to change it by hand and nothing is
  // restarted.
  if (!TouchBarMode::run(kDefaultsTool,
                         {"write", TouchBarMode::kAgentDomain, TouchBarMode::kPresentationModeKey,
                          "-string", kExpandedControlStrip})) {
    NSAlert failed;
    failed.messageText = "没改成";
    failed.informativeText = "请打开 系统设置 → 键盘，把“触控栏显示”改成“展开的控制条”。";
    failed.runModal();
    return;
  }
  // The system bar restarts in the new mode; these two are not checked.
  TouchBarMode::run(kKillallTool, {kControlStripProcess});
  TouchBarMode::run(kKillallTool, {kTouchBarAgentProcess});
  std::weak_ptr<bool> alive = alive_;
  // Waits for the restarted processes, then checks again, since the Dock may have been disabled
  // meanwhile. onChange is called directly because neither value that applySettings() compares has
  // changed.
  DispatchMainAfter(kRestartAfterFix, [this, alive] {
    if (!alive.lock() || !enabledAndAvailable()) return;
    dock->stop();
    dock->start();
    if (onChange) onChange();
  });
}

void DockHost::offerToQuitStandalone() {
  auto& defaults = Defaults();
  if (!enabledAndAvailable() || defaults.boolForKey(DockPrefs::kOfferedToQuitStandalone)) return;
  std::shared_ptr<NSRunningApplication> standalone;
  for (const auto& app :
       NSRunningApplication::runningApplicationsWithBundleIdentifier(kStandaloneBundleID))
    if (!app->isTerminated()) {
      standalone = app;
      break;
    }
  if (!standalone) return;
  // Marked once a running copy is found, so a launch without one does not use up the offer.
  // Declining uses it up too.
  defaults.setBool(true, DockPrefs::kOfferedToQuitStandalone);
  if (AskInFront("Mirelo 自带 Dock",
                 "另外装的 Perliva 还开着，两个 Dock 会抢 Touch "
                 "Bar。可以现在把它退出，之后把它从“应用程序”"
                 "里删掉，并在 系统设置 → 通用 → 登录项 里去掉它。",
                 "退出 Perliva", "先不用"))
    standalone->terminate();
}
