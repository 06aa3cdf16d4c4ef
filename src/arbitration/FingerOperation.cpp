// A finger operation: after a tap on the Dock's tray item the user operates the bars
// by finger, and for up to a minute they are arranged as if the pointer were on the
// bar.
#include "app/AppDelegate.h"
#include "app/Log.h"

namespace {
// How long a finger operation lasts at most.
constexpr double kFingerOperationLasts = 60;
}  // namespace

void AppDelegate::beginFingerOperation() {
  fingerOperateBegan = CFAbsoluteTimeGetCurrent();
  fingerOperateUntil = fingerOperateBegan + kFingerOperationLasts;
  if (enabled) setDockWanted(true);
  hideShield();
  postOperating(true);
}

void AppDelegate::endFingerOperation() {
  fingerOperateUntil = 0;
  Log("finger operation over");
  arrangeBars();
}
