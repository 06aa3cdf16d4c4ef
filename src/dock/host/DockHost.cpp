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
  if (isEnabled()) dock->start();
}

bool DockHost::isEnabled() const {
  return DockPrefs::enabled() && DockController::isAvailable();
}

bool DockHost::isYielding() const {
  return (dock->yieldsToFn() && dock->fnDown()) || (dock->yieldsToCapture() && dock->capturing()) ||
         dock->onBreak();
}

void DockHost::setWanted(bool wanted) {
  dock->setWanted(wanted && isEnabled());
}
