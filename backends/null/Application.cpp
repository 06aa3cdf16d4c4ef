// The application, the workspace and alerts on the null machine: no other application
// runs, nothing opens and no alert is answered.
#include "platform/Application.h"

#include "platform/Process.h"
#include "platform/Workspace.h"

namespace {

class NullWorkspace : public NSWorkspace {
 public:
  std::vector<std::shared_ptr<NSRunningApplication>> runningApplications() const override {
    return {};
  }
  std::shared_ptr<NSRunningApplication> frontmostApplication() const override { return nullptr; }
  // Both centers are silent here, so the workspace shares the default one.
  NSNotificationCenter& notificationCenter() override {
    return NSNotificationCenter::defaultCenter();
  }
  ObserverToken observeRunningApplications(std::function<void()>) override { return nullptr; }
  bool openURL(const std::string&) override { return false; }
  bool openApplicationAtURL(const std::string&) override { return false; }
  std::shared_ptr<NSImage> iconForFile(const std::string&) override { return nullptr; }
};

}  // namespace

NSApplication& NSApplication::shared() {
  static NSApplication application;
  return application;
}

bool NSApplication::setActivationPolicy(NSApplicationActivationPolicy) {
  return false;
}

// There are no events to deliver: the loop ends at once, before launching is done.
void NSApplication::run() {}

void NSApplication::activateIgnoringOtherApps(bool) {}

void NSApplication::terminate() {
  ExitProcess(0);
}

NSModalResponse NSAlert::runModal() {
  return 0;
}

std::shared_ptr<NSRunningApplication> NSRunningApplication::currentApplication() {
  return nullptr;
}

std::vector<std::shared_ptr<NSRunningApplication>>
NSRunningApplication::runningApplicationsWithBundleIdentifier(const std::string&) {
  return {};
}

NSWorkspace& NSWorkspace::shared() {
  static NullWorkspace workspace;
  return workspace;
}
