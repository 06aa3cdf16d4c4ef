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
#include "platform/UserDefaults.h"
#include "pointer/CapturePanel.h"
#include "pointer/CursorView.h"

std::atomic<bool> gTouchInProgress{false};
std::atomic<std::uint32_t> gTouchCount{0};
std::unique_ptr<std::mutex> gCaptureLock;
std::shared_ptr<NSTask> gCaptureTask;

namespace {
// A new process starts with no touch, no capture and no capture lock yet.
const bool kGlobalsReset = OnProcessStart([] {
  gTouchInProgress = false;
  gTouchCount = 0;
  gCaptureTask.reset();
  gCaptureLock.reset();
});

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
  (void)kGlobalsReset;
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
  if (tries > 29) {
    NSAlert alert;
    alert.messageText = "没有找到 Touch Bar";
    alert.informativeText = "Mirelo 只能在带 Touch Bar 的 MacBook Pro 上使用。";
    alert.runModal();
    NSApplication::shared().terminate();
  }
  auto weak = weakSelf();
  after(1.0, [weak, tries] {
    if (auto self = weak.lock()) self->startWhenTouchBarIsReady(tries + 1);
  });
}

void AppDelegate::startWithBar(CGRect rect) {
  // 1.
  enabled = true;
  gCaptureLock = std::make_unique<std::mutex>();

  // 2.
  bool trusted = AXIsProcessTrustedWithOptions(true);
  Log("launch: accessibility trusted=%d, bar %@", trusted ? 1 : 0, NSStringFromRect(rect));

  // 3. - 5.
  barRect = rect;
  DFRSystemModalShowsCloseBoxWhenFrontMost(false);
  CGSSetConnectionProperty(CGSMainConnectionID(), CGSMainConnectionID(), "SetsCursorInBackground",
                           PlistValue(true));

  const double width = barRect.size.width, height = barRect.size.height;
  auto weak = weakSelf();

  // 6. - 9.
  liveView = std::make_shared<CursorView>(CGRect(0, 0, width, height));
  touchBar = std::make_shared<NSTouchBar>();
  touchBar->setDelegate(weak);
  touchBar->setDefaultItemIdentifiers({"cursor"});
  coverView = std::make_shared<CursorView>(CGRect(0, 0, width, height));
  coverRow = NSFunctionRowCreate("_NSFunctionRow", 2);
  if (coverRow) {
    auto controller = std::make_shared<NSViewController>();
    controller->view = coverView;
    coverRow->setViewController(controller);
  }

  // 10. - 12.
  std::vector<std::string> arguments = ProcessArguments();
  bool noArguments = arguments.size() < 2;
  dock = std::make_shared<DockHost>();
  dock->allowsPrompts = noArguments;
  dock->setBarWidth(width);
  if (noArguments) {
    dock->start();
  } else {
    if (std::find(arguments.begin(), arguments.end(), "--dock") != arguments.end()) dock->start();
    dock->setWanted(true);
  }
  dock->onChange = [weak] {
    if (auto self = weak.lock()) self->dockChanged();
  };
  dock->onTrayTapped = [weak] {
    if (auto self = weak.lock()) self->beginFingerOperation();
  };

  // 13.
  statusItem = NSStatusBar::systemStatusBar().statusItemWithLength(NSVariableStatusItemLength);
  statusItem->setButtonImage(NSImage::imageWithSystemSymbolName("cursorarrow.rays"));
  statusItem->setAccessibilityDescription("Mirelo");

  // 14.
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

  // 15. - 16.
  monitors.push_back(
      NSEvent::addGlobalMonitorForEventsMatchingMask(kMouseMovedMask, [weak](const NSEvent& event) {
        if (auto self = weak.lock()) self->mouseMovedBy(event);
      }));
  monitors.push_back(NSEvent::addLocalMonitorForEventsMatchingMask(
      kLocalEventMask, [weak](const std::shared_ptr<NSEvent>& event) -> std::shared_ptr<NSEvent> {
        if (auto self = weak.lock()) return self->localEvent(event);
        return event;
      }));

  // 17.
  runDebugCommand(arguments);

  // 18.
  if (debugRun) return;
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
  roleTimer = NSTimer::scheduledTimer(1.0, true, [weak](NSTimer&) {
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
