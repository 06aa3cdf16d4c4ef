// The Dock's settings in the user defaults: the keys, the defaults registered for them
// and how each one is read. The Dock host, the Dock menu and the settings window all read
// and write the settings through these.
#pragma once

#include <span>
#include <string>

#include "dock/model/DockPlaces.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

struct DockPrefs {
  DockPrefs() = delete;

  // The registered keys, in the order the defaults list them.
  static constexpr const char* kEnabled = "DockEnabled";
  static constexpr const char* kShowMode = "DockShowMode";
  static constexpr const char* kShowPinned = "DockShowPinned";
  static constexpr const char* kKeptPlace = "DockKeptPlace";
  static constexpr const char* kOpenPlace = "DockOpenPlace";
  static constexpr const char* kTrashPlace = "DockTrashPlace";
  static constexpr const char* kIconGap = "DockIconGap";
  static constexpr const char* kHoldToQuit = "DockHoldToQuit";
  static constexpr const char* kDoubleTapHides = "DockDoubleTapHides";
  static constexpr const char* kShowBreakButton = "DockShowBreakButton";
  static constexpr const char* kBreakSeconds = "DockBreakSeconds";
  static constexpr const char* kShowFitButton = "DockShowFitButton";
  static constexpr const char* kYieldToFn = "DockYieldToFn";
  static constexpr const char* kYieldToCapture = "DockYieldToCapture";
  // Flags set once by the Dock menu's offers, with no registered default (missing is false).
  static constexpr const char* kSetupPromptShown = "DockSetupPromptShown";
  static constexpr const char* kOfferedToQuitStandalone = "DockOfferedToQuitStandalone";

  // The shortest break the break button gives, in seconds.
  static constexpr double kMinimumBreakSeconds = 5;

  // The fourteen registered keys in order.
  static std::span<const char* const> keys();
  // The registered defaults of those keys, built once.
  static const PlistDict& defaults();
  // Registers defaults() with the store, so every read below gives the default while the
  // user has not chosen a value.
  static void registerDefaults(NSUserDefaults& store = NSUserDefaults::standardUserDefaults());

  // Each setting as the program uses it. Strings that name no case read as the setting's
  // usual value: operate, left, left and right.
  static bool enabled(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  static DockShowMode showMode(
      const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  // Pinned applications show also while they are not running.
  static bool showsPinned(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  static KeptPlace keptPlace(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  static OpenPlace openPlace(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  static TrashPlace trashPlace(
      const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  // Extra points added to each icon slot.
  static double iconGap(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  // Seconds a tile is held before its application quits; 0 for never.
  static double holdToQuit(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  static bool doubleTapHides(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  static bool showsBreakButton(
      const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  // How long the Dock steps aside for the break button: at least kMinimumBreakSeconds.
  static double breakSeconds(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  static bool showsFitButton(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  static bool yieldsToFn(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
  static bool yieldsToCapture(const NSUserDefaults& store = NSUserDefaults::standardUserDefaults());
};
