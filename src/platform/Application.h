// The shared application object, its delegate and modal alerts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Notifications.h"

enum class NSApplicationActivationPolicy { Regular = 0, Accessory = 1, Prohibited = 2 };

class NSApplicationDelegate {
 public:
  virtual void applicationDidFinishLaunching(const NSNotification&) {}
  virtual void applicationWillTerminate(const NSNotification&) {}
  virtual ~NSApplicationDelegate() = default;
};

class NSApplication {
 public:
  static NSApplication& shared();
  bool setActivationPolicy(NSApplicationActivationPolicy policy);
  NSApplicationActivationPolicy activationPolicy() const { return policy_; }
  // The delegate is shared: the application keeps it for the life of the process.
  void setDelegate(std::shared_ptr<NSApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::shared_ptr<NSApplicationDelegate>& delegate() const { return delegate_; }
  // Runs the event loop: tells the delegate the application has launched, then
  // delivers events, timers and queued blocks until the application terminates.
  void run();
  // Makes this application the active one, in front of the one that was active.
  void activateIgnoringOtherApps(bool flag);
  // Quits: the delegate hears applicationWillTerminate, then the process ends.
  [[noreturn]] void terminate();
  // Resets the object for a new process (the backend calls this).
  void reset() { *this = NSApplication(); }

 private:
  NSApplicationActivationPolicy policy_ = NSApplicationActivationPolicy::Regular;
  std::shared_ptr<NSApplicationDelegate> delegate_;
};

using NSModalResponse = long;
constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;

enum class NSAlertStyle { Warning = 0, Informational = 1, Critical = 2 };

class NSAlert {
 public:
  std::string messageText;
  std::string informativeText;
  NSAlertStyle alertStyle = NSAlertStyle::Warning;
  void addButtonWithTitle(const std::string& title) { buttons_.push_back(title); }
  // The button titles; an alert without buttons shows one "OK" button.
  std::vector<std::string> buttonTitles() const;
  // Shows the alert and waits for the user's answer.
  NSModalResponse runModal();

 private:
  std::vector<std::string> buttons_;
};
