// The refresh tick's verification of the surface and its watch on the bar's sleep.
#pragma once

#include <memory>

#include "platform/Window.h"

struct RefreshState {
  bool barAsleep = false;
  // The notice shown while the bar sleeps.
  std::shared_ptr<NSPanel> asleepNotice;
  bool verifying = false;
  bool beaconSeen = false;
  double lastVerify = 0;

  void reset() { *this = RefreshState(); }
};
