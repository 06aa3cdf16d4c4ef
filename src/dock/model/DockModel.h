// The list of icons the Dock on the Touch Bar shows: the applications pinned in the
// system Dock, the applications running without being pinned, and the trash. Rebuilt
// from the system Dock's preferences, the workspace's running applications and a
// snapshot of the system Dock's own items (their order and badges).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dock/model/DockIcon.h"
#include "platform/Dispatch.h"
#include "platform/Notifications.h"

class DockModel : public std::enable_shared_from_this<DockModel> {
 public:
  // An application pinned in the system Dock.
  struct KeptEntry {
    std::string url;  // location of the application bundle
    std::optional<std::string> bundleID;
    std::string name;
    friend bool operator==(const KeptEntry&, const KeptEntry&) = default;
  };

  // Finder's bundle: always the first pinned entry.
  static inline const std::string finderURL = "/System/Library/CoreServices/Finder.app";
  static inline const std::string finderBundleID = "com.apple.finder";
  // Posted on the default notification center, with the model as sender, after the icons
  // changed.
  static inline const std::string didChange = "DockModelDidChange";
  // How often the model polls while polling is on, in seconds.
  static constexpr double kPollInterval = 2.0;

  // A model registered for the workspace's launch, termination, activation, hide and
  // unhide notifications, with the pinned entries read and the icons built.
  static std::shared_ptr<DockModel> create();
  ~DockModel();
  DockModel(const DockModel&) = delete;
  DockModel& operator=(const DockModel&) = delete;

  // The current icons: pinned, then open, then the trash.
  std::vector<DockIcon> icons;
  // Called after icons changed.
  std::function<void()> onChange;
  // Pinned applications show also while they are not running.
  bool showsClosedKept = true;
  // The pinned entries as last read from the system Dock's preferences.
  std::vector<KeptEntry> kept;
  // Normalised paths of the open, not pinned applications, in the order this model first
  // saw each of them.
  std::vector<std::string> openOrder;
  // Normalised paths of the system Dock's application items, from the last snapshot.
  std::vector<std::string> dockOrder;
  // Badge text by normalised path, from the last snapshot.
  std::map<std::string, std::string> badges;

  // Rereads the pinned entries from the system Dock's preferences.
  void readKept();
  // Rebuilds the icons; when they differ from the current ones, stores them, calls
  // onChange and posts didChange.
  void refresh();
  // Rereads the pinned entries, refreshes, and starts a snapshot of the system Dock in
  // the background unless one is under way; its result is applied on the main queue.
  void poll();

  // Polling: while on, poll() runs every kPollInterval seconds (and once when it is
  // switched on). Setting the value it already has does nothing.
  bool isPolling() const { return isPolling_; }
  void setPolling(bool polling);
  // A snapshot of the system Dock is being read in the background.
  bool reading() const { return reading_; }

 private:
  DockModel() = default;

  std::vector<ObserverToken> observers_;
  std::shared_ptr<NSTimer> pollTimer_;
  bool reading_ = false;
  bool isPolling_ = false;
};
