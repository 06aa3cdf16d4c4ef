/*
 * Reads the Dock's settings from a defaults store that the caller passes in, holding no copy of
 * its own, so a changed value shows at the next read. The reads lean on registerDefaults having
 * run on the same store: flags and numbers have no fallback here. Settings that name a case go
 * through ReadCase, which supplies one itself.
 */
#include "dock/model/DockPrefs.h"

#include <array>

namespace {

// Names the same keys, in the same order, as defaults(), so a new key belongs in both. The size is
// fixed: a larger number without a matching entry would leave a null pointer at the end.
constexpr std::array<const char*, 14> kKeys = {
    DockPrefs::kEnabled,         DockPrefs::kShowMode,       DockPrefs::kShowPinned,
    DockPrefs::kKeptPlace,       DockPrefs::kOpenPlace,      DockPrefs::kTrashPlace,
    DockPrefs::kIconGap,         DockPrefs::kHoldToQuit,     DockPrefs::kDoubleTapHides,
    DockPrefs::kShowBreakButton, DockPrefs::kBreakSeconds,   DockPrefs::kShowFitButton,
    DockPrefs::kYieldToFn,       DockPrefs::kYieldToCapture,
};

// A stored string as a case of E; anything else (missing, another type, an unknown
// name) reads as fallback.
template <typename E>
E ReadCase(const NSUserDefaults& store, const char* key, E fallback) {
  auto raw = store.stringForKey(key);
  if (!raw) return fallback;
  // The match is exact: "left" gives the left case, "Left" gives the fallback.
  return FromRaw<E>(*raw).value_or(fallback);
}

}  // namespace

std::span<const char* const> DockPrefs::keys() {
  return kKeys;
}

const PlistDict& DockPrefs::defaults() {
  // Built on the first call and kept until exit, so the returned reference stays valid. Case names
  // are copied into strings because RawValue returns only a view.
  static const PlistDict registered = {
      {kEnabled, true},
      {kShowMode, std::string(RawValue(DockShowMode::operate))},
      {kShowPinned, true},
      {kKeptPlace, std::string(RawValue(KeptPlace::left))},
      {kOpenPlace, std::string(RawValue(OpenPlace::left))},
      {kTrashPlace, std::string(RawValue(TrashPlace::right))},
      {kIconGap, 8},
      {kHoldToQuit, 2.0},
      {kDoubleTapHides, true},
      {kShowBreakButton, true},
      {kBreakSeconds, 20},
      {kShowFitButton, false},
      {kYieldToFn, true},
      {kYieldToCapture, true},
  };
  return registered;
}

void DockPrefs::registerDefaults(NSUserDefaults& store) {
  // Registered values rank below the user's own and are not saved, so this is needed at each
  // launch, before the first read.
  store.registerDefaults(defaults());
}

bool DockPrefs::enabled(const NSUserDefaults& store) {
  return store.boolForKey(kEnabled);
}

DockShowMode DockPrefs::showMode(const NSUserDefaults& store) {
  // The fallback repeats the registered default, as in the other case settings; change both
  // together.
  return ReadCase(store, kShowMode, DockShowMode::operate);
}

bool DockPrefs::showsPinned(const NSUserDefaults& store) {
  return store.boolForKey(kShowPinned);
}

KeptPlace DockPrefs::keptPlace(const NSUserDefaults& store) {
  return ReadCase(store, kKeptPlace, KeptPlace::left);
}

OpenPlace DockPrefs::openPlace(const NSUserDefaults& store) {
  return ReadCase(store, kOpenPlace, OpenPlace::left);
}

TrashPlace DockPrefs::trashPlace(const NSUserDefaults& store) {
  return ReadCase(store, kTrashPlace, TrashPlace::right);
}

double DockPrefs::iconGap(const NSUserDefaults& store) {
  return store.doubleForKey(kIconGap);
}

double DockPrefs::holdToQuit(const NSUserDefaults& store) {
  return store.doubleForKey(kHoldToQuit);
}

bool DockPrefs::doubleTapHides(const NSUserDefaults& store) {
  return store.boolForKey(kDoubleTapHides);
}

bool DockPrefs::showsBreakButton(const NSUserDefaults& store) {
  return store.boolForKey(kShowBreakButton);
}

double DockPrefs::breakSeconds(const NSUserDefaults& store) {
  // A stored 3 gives 5, and the registered 20 stays 20.
  double seconds = store.doubleForKey(kBreakSeconds);
  // Written so that a value that is not a number also gives the shortest break.
  return seconds >= kMinimumBreakSeconds ? seconds : kMinimumBreakSeconds;
}

bool DockPrefs::showsFitButton(const NSUserDefaults& store) {
  return store.boolForKey(kShowFitButton);
}

bool DockPrefs::yieldsToFn(const NSUserDefaults& store) {
  return store.boolForKey(kYieldToFn);
}

bool DockPrefs::yieldsToCapture(const NSUserDefaults& store) {
  return store.boolForKey(kYieldToCapture);
}
