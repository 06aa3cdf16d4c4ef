// Start-up, the wait for the Touch Bar, the construction of everything in its fixed
// order, the enable switch and termination.
#include <algorithm>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "arbitration/ShieldView.h"
#include "dock/host/DockHost.h"
#include "platform/Accessibility.h"
#include "platform/LoginItem.h"
#include "platform/Notifications.h"
#include "platform/Process.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include "pointer/CapturePanel.h"
#include "pointer/CursorView.h"

namespace {

// The start looks for the Touch Bar once a second for up to 30 s (looks 0 to 29); the
// next look without a bar gives up.
constexpr double kBarLookInterval = 1.0;
constexpr int kLastWaitingLook = 29;
// The type of the full-width row that carries the cover.
constexpr std::int64_t kCoverRowType = 2;
// The role tick's interval.
constexpr double kRoleTickInterval = 1.0;

// Event masks of the monitors installed at start.
// Moves with or without the left button down, seen wherever the pointer is.
constexpr NSEventMask kMouseMovedMask = NSEventMaskMouseMoved | NSEventMaskLeftMouseDragged;
// What the capture panel takes: both buttons, moves, left drags and the wheel.
constexpr NSEventMask kLocalEventMask = NSEventMaskLeftMouseDown | NSEventMaskLeftMouseUp |
                                        NSEventMaskRightMouseDown | NSEventMaskRightMouseUp |
                                        NSEventMaskMouseMoved | NSEventMaskLeftMouseDragged |
                                        NSEventMaskScrollWheel;
constexpr NSEventMask kKeyDownMask = NSEventMaskKeyDown;
}  // namespace

void after(double seconds, std::function<void()> block) {
  DispatchMainAfter(seconds, std::move(block));
}

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching(const NSNotification&) {
  runLoginItemCommand(ProcessArguments());
  startWhenTouchBarIsReady(0);
}

void AppDelegate::startWhenTouchBarIsReady(int tries) {
  CGRect rect = DFRGetScreenRectForPlacement(kDFRPlacementWholeBar);
  if (rect.size.width > 0) {
    if (tries != 0) Log("the Touch Bar is there after %d s", tries);
    startWithBar(rect);
    return;
  }
  if (tries > kLastWaitingLook) {
    NSAlert alert;
    alert.messageText = "没有找到 Touch Bar";
    alert.informativeText = "Mirelo 只能在带 Touch Bar 的 MacBook Pro 上使用。";
    alert.runModal();
    NSApplication::shared().terminate();
  }
  auto weak = weakSelf();
  after(kBarLookInterval, [weak, tries] {
    if (auto self = weak.lock()) self->startWhenTouchBarIsReady(tries + 1);
  });
}

void AppDelegate::startWithBar(CGRect rect) {
  enableAndCreateCaptureLock();
  askForAccessibility(rect);
  takeTheBar(rect);
  makeLiveAndCoverSurfaces();
  const std::vector<std::string> arguments = ProcessArguments();
  makeDockHost(arguments);
  makeStatusItem();
  makeStatusMenu();
  installPointerMonitors();
  runDebugCommand(arguments);
  if (!debugRun) startArbitration();
}

void AppDelegate::enableAndCreateCaptureLock() {
  enabled = true;
  gCaptureLock = std::make_unique<std::mutex>();
}

// An untrusted process is prompted and goes on starting; its reads then find nothing.
void AppDelegate::askForAccessibility(CGRect rect) {
  bool trusted = AXIsProcessTrustedWithOptions(true);
  Log("launch: accessibility trusted=%d, bar %@", trusted ? 1 : 0, NSStringFromRect(rect));
}

// Keeps the bar's rectangle, asks for no close box on a front system-modal bar, and lets
// the program set the screen cursor while another application is active.
void AppDelegate::takeTheBar(CGRect rect) {
  barRect = rect;
  DFRSystemModalShowsCloseBoxWhenFrontMost(false);
  CGSSetConnectionProperty(CGSMainConnectionID(), CGSMainConnectionID(), "SetsCursorInBackground",
                           PlistValue(true));
}

// The live surface's pointer view and bar, then the cover's pointer view and its row.
void AppDelegate::makeLiveAndCoverSurfaces() {
  const double width = barRect.size.width, height = barRect.size.height;
  liveView = std::make_shared<CursorView>(CGRect(0, 0, width, height));
  touchBar = std::make_shared<NSTouchBar>();
  touchBar->setDelegate(weakSelf());
  touchBar->setDefaultItemIdentifiers({"cursor"});
  coverView = std::make_shared<CursorView>(CGRect(0, 0, width, height));
  coverRow = NSFunctionRowCreate("_NSFunctionRow", kCoverRowType);
  if (coverRow) {
    auto controller = std::make_shared<NSViewController>();
    controller->view = coverView;
    coverRow->setViewController(controller);
  }
}

// Without arguments the Dock host starts, and only the arrangement of the bars makes it
// wanted. With arguments it starts only for "--dock", and is wanted either way. Prompts
// are allowed only without arguments.
void AppDelegate::makeDockHost(const std::vector<std::string>& arguments) {
  const bool noArguments = arguments.size() < 2;
  dock = std::make_shared<DockHost>();
  dock->allowsPrompts = noArguments;
  dock->setBarWidth(barRect.size.width);
  if (noArguments) {
    dock->start();
  } else {
    if (std::find(arguments.begin(), arguments.end(), "--dock") != arguments.end()) dock->start();
    dock->setWanted(true);
  }
  auto weak = weakSelf();
  dock->onChange = [weak] {
    if (auto self = weak.lock()) self->dockChanged();
  };
  dock->onTrayTapped = [weak] {
    if (auto self = weak.lock()) self->beginFingerOperation();
  };
}

void AppDelegate::makeStatusItem() {
  statusItem = NSStatusBar::systemStatusBar().statusItemWithLength(NSVariableStatusItemLength);
  statusItem->setButtonImage(NSImage::imageWithSystemSymbolName("cursorarrow.rays"));
  statusItem->setAccessibilityDescription("Mirelo");
}

void AppDelegate::makeStatusMenu() {
  auto weak = weakSelf();
  auto target = [weak](void (AppDelegate::*action)(NSMenuItem*)) {
    return [weak, action](NSMenuItem& item) {
      if (auto self = weak.lock()) ((*self).*action)(&item);
    };
  };
  auto menu = std::make_shared<NSMenu>();
  enabledItem = menu->addItemWithTitle("启用", "toggleEnabled:", "");
  enabledItem->setTarget(target(&AppDelegate::toggleEnabled));
  enabledItem->setState(NSControlStateValueOn);

  candidatesItem = menu->addItemWithTitle("打字时显示输入法候选", "toggleCandidates:", "");
  candidatesItem->setTarget(target(&AppDelegate::toggleCandidates));
  candidatesItem->setState(
      NSUserDefaults::standardUserDefaults().boolForKey("ShowCandidatesWhileTyping")
          ? NSControlStateValueOn
          : NSControlStateValueOff);

  auto dockItem = menu->addItemWithTitle("Touch Bar 上的 Dock", "", "");
  dockItem->setSubmenu(dock->makeMenu());

  auto rolesItem = menu->addItemWithTitle("Touch Bar 上的程序", "", "");
  rolesMenu = std::make_shared<NSMenu>("Touch Bar 上的程序");
  rolesMenu->setDelegate(this);
  rolesItem->setSubmenu(rolesMenu);

  menu->addItem(NSMenuItem::separatorItem());

  loginItem = menu->addItemWithTitle("登录时自动启动", "toggleLaunchAtLogin:", "");
  loginItem->setTarget(target(&AppDelegate::toggleLaunchAtLogin));
  loginItem->setState(SMAppService::mainAppService().status() == SMAppServiceStatus::Enabled
                          ? NSControlStateValueOn
                          : NSControlStateValueOff);

  menu->addItemWithTitle("退出 Mirelo", "terminate:", "q");
  statusItem->setMenu(menu);
}

// The moves of other applications go to mouseMovedBy; the capture panel's clicks, moves
// and wheel to localEvent, whose answer (the event, or none to swallow it) is returned.
void AppDelegate::installPointerMonitors() {
  auto weak = weakSelf();
  monitors.push_back(
      NSEvent::addGlobalMonitorForEventsMatchingMask(kMouseMovedMask, [weak](const NSEvent& event) {
        if (auto self = weak.lock()) self->mouseMovedBy(event);
      }));
  monitors.push_back(NSEvent::addLocalMonitorForEventsMatchingMask(
      kLocalEventMask, [weak](const std::shared_ptr<NSEvent>& event) -> std::shared_ptr<NSEvent> {
        if (auto self = weak.lock()) return self->localEvent(event);
        return event;
      }));
}

// Outside diagnostic runs: the shield with its view, the key monitor, the role tick, the
// answers of cooperating applications, and the first look for bar apps.
void AppDelegate::startArbitration() {
  const double width = barRect.size.width, height = barRect.size.height;
  auto weak = weakSelf();
  shieldView = std::make_shared<ShieldView>(CGRect(0, 0, width, height));
  shieldView->setTouched([weak](double x) {
    if (auto self = weak.lock()) self->fingerOnShieldAt(x);
  });
  monitors.push_back(
      NSEvent::addGlobalMonitorForEventsMatchingMask(kKeyDownMask, [weak](const NSEvent& event) {
        if (auto self = weak.lock()) self->keyPressed(event);
      }));
  shieldBar = std::make_shared<NSTouchBar>();
  shieldBar->setDelegate(weak);
  shieldBar->setDefaultItemIdentifiers({"shield"});
  roleTimer = NSTimer::scheduledTimer(kRoleTickInterval, true, [weak](NSTimer&) {
    if (auto self = weak.lock()) self->checkRoles();
  });
  monitors.push_back(NSDistributedNotificationCenter::defaultCenter().addObserver(
      "local.mirelo.hold", std::nullopt, NSNotificationSuspensionBehavior::DeliverImmediately,
      [weak](const NSNotification& note) {
        if (auto self = weak.lock()) self->holdChanged(note);
      }));
  scanForBarApps();
}

void AppDelegate::toggleEnabled(NSMenuItem*) {
  enabled = !enabled;
  if (enabledItem) enabledItem->setState(enabled ? NSControlStateValueOn : NSControlStateValueOff);
  if (!enabled && inBar) leaveBar();
  arrangeBars();
}

void AppDelegate::applicationWillTerminate(const NSNotification&) {
  if (inBar) leaveBar();
  hideShield();
  if (dock) dock->stop();
  postOperating(false);
}
