// Every function the platform declares and leaves to a backend, referenced by address
// (constructors and destructors by making an object). Nothing calls these functions:
// the object file exists so that linking it with a backend fails for any platform
// function the backend does not define. The platform contract test checks that each
// such function of src/platform/ is here, once per overload.
#include <string>
#include <utility>

#include "platform/Accessibility.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Forms.h"
#include "platform/Image.h"
#include "platform/LoginItem.h"
#include "platform/Notifications.h"
#include "platform/Process.h"
#include "platform/Screens.h"
#include "platform/Strings.h"
#include "platform/Task.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace {

// Keeps a function's address in the object file: the linker must find its definition.
template <typename F>
void Keep(F function) {
  [[maybe_unused]] static volatile F kept;
  kept = function;
}

// Makes and drops an object: its constructor and destructor must be defined.
template <typename T, typename... Args>
void Construct(Args&&... args) {
  T object(std::forward<Args>(args)...);
}

}  // namespace

void ReferenceEveryPlatformFunction() {
  // Accessibility
  Keep(&AXIsProcessTrusted);
  Keep(&AXIsProcessTrustedWithOptions);
  Keep(&AXUIElementCreateApplication);
  Keep(&AXUIElementSetMessagingTimeout);
  Keep(&AXUIElementCopyAttributeValue);
  Keep(&AXUIElementCopyActionNames);
  Keep(&AXUIElementPerformAction);
  Keep(&AXUIElementSetAttributeValue);
  Keep(&AXUIElementGetPid);
  Keep(&CFEqual);

  // The application and alerts
  Keep(&NSApplication::shared);
  Keep(&NSApplication::setActivationPolicy);
  Keep(&NSApplication::run);
  Keep(&NSApplication::activateIgnoringOtherApps);
  Keep(&NSApplication::terminate);
  Keep(&NSAlert::runModal);

  // Clocks, queues and timers
  Keep(&CFAbsoluteTimeGetCurrent);
  Keep(&CACurrentMediaTime);
  Keep(&DispatchMainAsync);
  Keep(static_cast<void (*)(double, std::function<void()>)>(&DispatchMainAfter));
  Keep(static_cast<void (*)(double, const std::shared_ptr<DispatchWorkItem>&)>(&DispatchMainAfter));
  Keep(&DispatchGlobalAsync);
  Keep(&IsMainThread);
  Keep(&RequireMainThread);
  Keep(&ThreadSleep);
  Keep(&NSTimer::scheduledTimer);

  // Input events and monitors
  Keep(&NSEvent::mouseLocation);
  Keep(&NSEvent::pressedMouseButtons);
  Keep(&NSEvent::modifierFlagsNow);
  Keep(&NSEvent::addGlobalMonitorForEventsMatchingMask);
  Keep(&NSEvent::addLocalMonitorForEventsMatchingMask);
  Keep(&NSEvent::removeMonitor);
  Keep(&CGEventSourceSecondsSinceLastEventType);

  // Files
  Keep(&NSFileManager::fileExistsAtPath);
  Keep(&NSFileManager::currentDirectoryPath);
  Keep(&URLByResolvingSymlinksInPath);
  Keep(&URLContentModificationDate);

  // Form windows
  Construct<FormWindow>(std::string(), Form());
  Keep(&FormWindow::show);
  Keep(&FormWindow::close);
  Keep(&FormWindow::isVisible);
  Keep(&FormWindow::invalidate);

  // Images
  Keep(&NSBitmapImageRep::imageRepWithData);
  Keep(&NSBitmapImageRep::imageRepWithContentsOfFile);
  Keep(&NSBitmapImageRep::pngRepresentation);
  Keep(&NSImage::imageWithSystemSymbolName);
  Keep(&NSImage::imageNamed);
  Keep(&NSImage::renderedBitmap);
  Keep(&NSImage::imageWithContentsOfFile);

  // The login item
  Keep(&SMAppService::mainAppService);
  Keep(&SMAppService::status);
  Keep(&SMAppService::registerAndReturnError);
  Keep(&SMAppService::unregisterAndReturnError);
  Keep(&SMAppService::openSystemSettingsLoginItems);

  // Notifications
  Keep(&NSNotificationCenter::defaultCenter);
  Keep(&NSDistributedNotificationCenter::defaultCenter);

  // The program's process
  Keep(&ProcessArguments);
  Keep(&ProcessEnvironment);
  Keep(&ProcessIdentifier);
  Keep(&NSHomeDirectory);
  Keep(&NSTemporaryDirectory);
  Keep(&MainBundlePath);
  Keep(&WriteStandardOutput);
  Keep(&FlushStandardOutput);
  Keep(&ExitProcess);
  Keep(&OnProcessStart);

  // Screens and the cursor
  Keep(&NSScreen::screens);
  Keep(&CGDisplayIsBuiltin);
  Keep(&CGDisplayScreenSize);
  Keep(&CGMainDisplayID);
  Keep(&CGDisplayHideCursor);
  Keep(&CGDisplayShowCursor);
  Keep(&CGWarpMouseCursorPosition);
  Keep(&CGAssociateMouseAndMouseCursorPosition);
  Keep(&NSCursor::arrowCursor);
  Keep(&NSCursor::closedHandCursor);
  Keep(&NSCursor::set);

  // Text
  Keep(&NSStringDoubleValue);
  Keep(&NSStringLocalizedCaseInsensitiveCompare);

  // Child processes
  Construct<NSTask>();
  Keep(&NSTask::launch);
  Keep(&NSTask::waitUntilExit);
  Keep(&NSTask::terminate);
  Keep(&NSTask::isRunning);
  Keep(&NSTask::terminationStatus);
  Keep(&NSTask::terminationReason);
  Keep(&NSTask::processIdentifier);
  Keep(&ProcListAllPids);
  Keep(&ProcName);

  // The Touch Bar
  Keep(&NSTouchBarItem::addSystemTrayItem);
  Keep(&NSTouchBarItem::removeSystemTrayItem);
  Keep(&NSTouchBarItem::respondsToSelector);
  Keep(&NSTouchBar::presentSystemModalTouchBar);
  Keep(&NSTouchBar::dismissSystemModalTouchBar);
  Keep(&NSTouchBar::respondsToSelector);
  Keep(&NSTouchBar::isVisible);
  Keep(&NSFunctionRowCreate);
  Keep(&DFRGetScreenRectForPlacement);
  Keep(&DFRPlacementIsVisible);
  Keep(&DFRFoundationPostEventWithMouseActivity);
  Keep(&DFRGetStatus);
  Keep(&DFRSystemModalShowsCloseBoxWhenFrontMost);
  Keep(&DFRElementSetControlStripPresenceForIdentifier);
  Keep(&DFRBrightnessClientCreate);
  Keep(&DFRBrightnessClientCopyProperty);
  Keep(&CGSMainConnectionID);
  Keep(&CGSSetConnectionProperty);

  // User defaults and preferences
  Keep(&NSUserDefaults::standardUserDefaults);
  Keep(&CFPreferencesCopyAppValue);
  Keep(&CFPreferencesAppSynchronize);

  // Running applications and the workspace
  Keep(&NSRunningApplication::currentApplication);
  Keep(&NSRunningApplication::runningApplicationsWithBundleIdentifier);
  Keep(&NSWorkspace::shared);
}
