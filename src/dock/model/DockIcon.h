// One tile of the Dock on the Touch Bar: a pinned or open application, or the trash.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dock/bar/DockLayout.h"
#include "platform/Process.h"

struct DockIcon {
  enum class Kind { app, trash };

  Kind kind = Kind::app;
  DockLayout::Group group = DockLayout::Group::kept;
  // Location of the application bundle; absent for the trash.
  std::optional<std::string> url;
  // Bundle identifier of the application, when known.
  std::optional<std::string> bundleID;
  // Display name.
  std::string name;
  // The application's running processes, in the order they were found; empty when it
  // is not running.
  std::vector<ProcessID> running;
  // One of running is the frontmost application.
  bool isFront = false;
  // The badge text the system Dock shows on this application's tile.
  std::optional<std::string> badge;
  // Trash only: the system Dock reports the trash as holding items.
  bool trashFull = false;

  // The tile's identity, under which the row files its tiles and remembers presses:
  // "trash" for the trash; otherwise the normalised path of url when there is one (so it
  // matches the path the badges, the pinned order and the images are filed under), else
  // the bundle identifier, else the name.
  std::string key() const;

  // Every field equal, the running processes in the same order.
  friend bool operator==(const DockIcon&, const DockIcon&) = default;
};
