#include "dock/host/DockHost.h"

#include "dock/model/DockPrefs.h"

DockHost::DockHost() : dock(DockController::create()) {}

DockHost::~DockHost() {
  dock->onTrayTapped = nullptr;
  dock->onYieldChange = nullptr;
}

void DockHost::start() {
  DockPrefs::registerDefaults();
  // The controller's calls back reach the host only while it exists.
  std::weak_ptr<bool> alive = alive_;
  dock->onTrayTapped = [this, alive] {
    if (alive.lock() && onTrayTapped) onTrayTapped();
  };
  dock->onYieldChange = [this, alive] {
    if (alive.lock() && onChange) onChange();
  };
  if (DockPrefs::enabled() && DockController::isAvailable()) dock->start();
}

// Until the pointer reaches the Dock, only a run that asked for it ("--dock") has it on:
// elsewhere the arrangement would bring up a Dock the pointer cannot work.
bool DockHost::isEnabled() const {
  if (enabledForTest_) return *enabledForTest_;
  return requested && dock->started() && DockPrefs::enabled() && DockController::isAvailable();
}

bool DockHost::isAlwaysShown() const {
  if (alwaysShownForTest_) return *alwaysShownForTest_;
  return DockPrefs::showMode() == DockShowMode::always;
}

bool DockHost::isYielding() const {
  if (yieldingForTest_) return *yieldingForTest_;
  return (dock->yieldsToFn() && dock->fnDown()) || (dock->yieldsToCapture() && dock->capturing()) ||
         dock->onBreak();
}

void DockHost::setWanted(bool wanted) {
  asked_ = wanted;
  dock->setWanted(wanted && isEnabled());
}
