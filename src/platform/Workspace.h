// Running applications and the workspace.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Image.h"
#include "platform/Notifications.h"
#include "platform/Process.h"

// One running application, as the system reports it. Values are read live: a
// terminated application answers isTerminated.
class NSRunningApplication {
 public:
  virtual ~NSRunningApplication() = default;
  virtual ProcessID processIdentifier() const = 0;
  virtual std::optional<std::string> bundleIdentifier() const = 0;
  // Bundle and executable locations, as file-system paths.
  virtual std::optional<std::string> bundleURL() const = 0;
  virtual std::optional<std::string> executableURL() const = 0;
  virtual std::optional<std::string> localizedName() const = 0;
  virtual NSApplicationActivationPolicy activationPolicy() const = 0;
  virtual bool isHidden() const = 0;
  virtual bool isTerminated() const = 0;
  virtual bool isActive() const = 0;
  // Requests; true when the request was sent.
  virtual bool hide() = 0;
  virtual bool unhide() = 0;
  virtual bool activate() = 0;
  virtual bool terminate() = 0;
  virtual bool forceTerminate() = 0;

  static std::shared_ptr<NSRunningApplication> currentApplication();
  static std::vector<std::shared_ptr<NSRunningApplication>> runningApplicationsWithBundleIdentifier(
      const std::string& bundleID);
};

class NSWorkspace {
 public:
  static NSWorkspace& shared();
  // The running applications in the system's order (order of launch).
  virtual std::vector<std::shared_ptr<NSRunningApplication>> runningApplications() const = 0;
  virtual std::shared_ptr<NSRunningApplication> frontmostApplication() const = 0;
  // The workspace's own notification center (launches, activations, wake...).
  virtual NSNotificationCenter& notificationCenter() = 0;
  // Observes changes of the running list (a key-value observation); the block runs
  // on the main queue after each launch or termination.
  virtual ObserverToken observeRunningApplications(std::function<void()> block) = 0;
  // Opens a URL (a page of the system settings, say); true when it was opened.
  virtual bool openURL(const std::string& url) = 0;
  // Opens an application bundle, launching it or bringing it to the front.
  virtual bool openApplicationAtURL(const std::string& path) = 0;
  // The icon the system shows for a file or bundle.
  virtual std::shared_ptr<NSImage> iconForFile(const std::string& path) = 0;
  virtual ~NSWorkspace() = default;
};
