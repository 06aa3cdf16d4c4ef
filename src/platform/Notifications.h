// Notifications: in-process, the workspace's, and distributed between processes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/PropertyList.h"

class NSRunningApplication;

struct NSNotification {
  std::string name;
  // The object, as a string (distributed notifications carry only strings).
  std::string object;
  PlistDict userInfo;
  // In-process notifications: the object that posted it, for observers that follow one
  // sender; compared by identity only, never used to reach the object.
  const void* sender = nullptr;
  // Workspace notifications: the application concerned ("NSWorkspaceApplicationKey").
  std::shared_ptr<NSRunningApplication> application;
};

using NotificationBlock = std::function<void(const NSNotification&)>;
// Keeps an observation alive; removing it (or dropping the last copy) ends it.
using ObserverToken = std::shared_ptr<void>;

// Notifications inside this process, and the workspace's, delivered on the main thread.
class NSNotificationCenter {
 public:
  static NSNotificationCenter& defaultCenter();
  // Observes `name` (every name when empty); the block runs on the main queue.
  virtual ObserverToken addObserver(const std::string& name, NotificationBlock block) = 0;
  virtual void removeObserver(const ObserverToken& token) = 0;
  // Delivers at once, on the calling (main) thread.
  virtual void postNotification(const NSNotification& note) = 0;
  virtual ~NSNotificationCenter() = default;
};

// Workspace notification names.
inline const std::string NSWorkspaceDidLaunchApplicationNotification =
    "NSWorkspaceDidLaunchApplicationNotification";
inline const std::string NSWorkspaceDidTerminateApplicationNotification =
    "NSWorkspaceDidTerminateApplicationNotification";
inline const std::string NSWorkspaceDidActivateApplicationNotification =
    "NSWorkspaceDidActivateApplicationNotification";
inline const std::string NSWorkspaceDidHideApplicationNotification =
    "NSWorkspaceDidHideApplicationNotification";
inline const std::string NSWorkspaceDidUnhideApplicationNotification =
    "NSWorkspaceDidUnhideApplicationNotification";
inline const std::string NSWorkspaceDidWakeNotification = "NSWorkspaceDidWakeNotification";
inline const std::string NSWorkspaceScreensDidWakeNotification =
    "NSWorkspaceScreensDidWakeNotification";
inline const std::string NSWorkspaceSessionDidBecomeActiveNotification =
    "NSWorkspaceSessionDidBecomeActiveNotification";
inline const std::string NSUserDefaultsDidChangeNotification =
    "NSUserDefaultsDidChangeNotification";

enum class NSNotificationSuspensionBehavior {
  Drop = 1,
  Coalesce = 2,
  Hold = 3,
  DeliverImmediately = 4
};

// System-wide notifications between processes. Only the name and a string object
// cross; delivery is on the main queue.
class NSDistributedNotificationCenter {
 public:
  static NSDistributedNotificationCenter& defaultCenter();
  // Observes `name` from any object (or only `object` when given).
  virtual ObserverToken addObserver(const std::string& name, std::optional<std::string> object,
                                    NSNotificationSuspensionBehavior behavior,
                                    NotificationBlock block) = 0;
  virtual void removeObserver(const ObserverToken& token) = 0;
  virtual void postNotificationName(const std::string& name, const std::string& object,
                                    bool deliverImmediately) = 0;
  virtual ~NSDistributedNotificationCenter() = default;
};
