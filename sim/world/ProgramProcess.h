// The simulated program's process: everything that lives and dies with it. A
// process object is made when the machine starts the program (and one stands ready
// before that, for checks that use the platform without launching), owned by the
// machine and dropped when the process ends, so a new process, and a new machine,
// start fresh by construction.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/Kernel.h"
#include "platform/Application.h"
#include "platform/Events.h"
#include "platform/Menu.h"
#include "platform/Notifications.h"
#include "platform/Process.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

namespace sim {

// An event monitor the program installed.
struct EventMonitor {
  bool global = true;
  NSEventMask mask = 0;
  std::function<void(const NSEvent&)> globalHandler;
  std::function<std::shared_ptr<NSEvent>(const std::shared_ptr<NSEvent>&)> localHandler;
  bool removed = false;
};

// The program's observation of a distributed notification.
struct DistributedObserver {
  std::string name;
  std::optional<std::string> object;
  std::function<void(const std::string& name, const std::string& object)> block;
  bool removed = false;
};

// The program's observation of the running list (a key-value observation).
struct RunningObserver {
  std::function<void()> block;
  bool removed = false;
};

// The program's user defaults: what it registered and what is stored (the stored
// values are read from the defaults file when the process first uses them).
struct ProgramDefaults {
  bool loaded = false;
  PlistDict registered;
  PlistDict stored;
  // Reads the stored values from a file ({} when it is missing or unreadable).
  void load(const std::filesystem::path& file);
  // Writes the stored values; false when the file cannot be written.
  bool save(const std::filesystem::path& file) const;
};

// The screen cursor as this process sets it: hidden by count, its image, and whether
// mouse motion moves it.
struct ProgramCursor {
  int hideCount = 0;
  bool mouseAssociated = true;
  std::string name = "arrow";
};

class ProgramProcess {
 public:
  ProgramProcess(ProcessID pid, std::string bundleID, std::string bundlePath,
                 std::vector<std::string> arguments,
                 std::map<std::string, std::string> environment);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  // ---- who it is
  const ProcessID pid;
  const std::string bundleID;
  const std::string bundlePath;
  const std::vector<std::string> arguments;  // the program path first
  const std::map<std::string, std::string> environment;

  // ---- its life
  bool launched = false;
  bool exited = false;
  int exitStatus = 0;
  Nanos runLimit = 0;  // how far NSApplication::run runs the machine before returning
  // Started and not yet ended: the system delivers events and notifications to it.
  bool running() const { return launched && !exited; }

  // ---- its standard output: every byte written, how many of them were flushed, and
  // what was written since the last line break
  std::string standardOutput;
  std::size_t standardOutputFlushed = 0;
  std::string unendedLine;

  // ---- what it registered with the system
  std::vector<std::shared_ptr<EventMonitor>> monitors;
  std::vector<NSWindow*> windows;  // ordered front, back to front
  std::vector<NSStatusItem*> statusItems;
  std::vector<std::shared_ptr<DistributedObserver>> distributedObservers;
  std::vector<std::shared_ptr<RunningObserver>> runningObservers;
  // How many observers of each notification its own notification center and its
  // workspace's hold.
  std::map<std::string, int> notificationObservers;
  std::map<std::string, int> workspaceObservers;
  ProgramDefaults defaults;
  ProgramCursor cursor;

  // ---- the user's answers, queued by a script
  std::deque<std::vector<std::string>> menuChoices;  // title paths
  std::deque<std::string> alertAnswers;              // button titles

  // ---- menus and alerts the user keeps open on the screen
  // The status menu left open (none: closed), with the submenus open along it, by title.
  std::shared_ptr<NSMenu> openMenu;
  std::vector<std::string> openSubmenus;
  // Alerts without a queued answer stay on the screen until a script answers them.
  bool holdsAlerts = false;
  struct HeldAlert {
    std::string message, informative;
    std::vector<std::string> buttons;
    std::optional<std::string> answer;  // the button the user clicked
  };
  std::vector<std::shared_ptr<HeldAlert>> heldAlerts;  // on the screen, back to front

  // ---- the platform's objects of this process, made on first use by the backend
  std::unique_ptr<NSApplication> application;
  std::unique_ptr<NSUserDefaults> userDefaults;
  std::unique_ptr<NSNotificationCenter> notificationCenter;
  std::unique_ptr<NSNotificationCenter> workspaceCenter;
  std::unique_ptr<NSDistributedNotificationCenter> distributedCenter;
  std::unique_ptr<NSWorkspace> workspace;

  // Ending the process, in two steps with the program's own resets between them:
  // first the application object and its delegate (with all they hold: windows,
  // bars, timers' blocks), then everything registered with the system. Whatever a
  // going object does on its way out still finds the process whole.
  void dropApplication();
  void dropRegistrations();
};

}  // namespace sim
