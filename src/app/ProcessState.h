// The program's process-wide values, in one object with one reset: the touch and
// capture state that background work reads, the open log file and the report
// counters. The reset runs when a process of the program starts and when it ends (the
// simulator runs several processes of the program in one host process).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Task.h"
#include "platform/TouchBar.h"

// The frame a window had before the Dock's fit button made it fill its screen.
struct SavedWindowFrame {
  AXUIElementRef window;
  CGRect frame;  // global screen coordinates, origin at the top left, y down
};

// A Dock icon's picture, with the bundle's modification date it was rendered for.
struct RenderedIcon {
  std::optional<double> stamp;  // none: the date could not be read (or the trash)
  std::shared_ptr<NSImage> image;
};

struct ProcessState {
  // A synthetic touch is pending; background walks stop early while it is.
  std::atomic<bool> touchInProgress{false};
  // Synthetic touches begun: results read across a touch are dropped.
  std::atomic<std::uint32_t> touchCount{0};
  // Created at start; guards `captureTask`.
  std::unique_ptr<std::mutex> captureLock;
  // The running screen capture, if any.
  std::shared_ptr<NSTask> captureTask;

  // The log file, opened on first use; lines are written under the mutex.
  struct LogFile {
    std::mutex mutex;
    std::FILE* file = nullptr;
  } log;

  // How many implausible wheel distances were logged.
  int scrollDistanceReported = 0;

  // The Touch Bar's brightness client, made on first use (it may be none).
  std::optional<DFRBrightnessClientRef> brightnessClient;

  // The Dock's fit button: windows' earlier frames, newest first (main thread only).
  std::vector<SavedWindowFrame> savedWindowFrames;
  // The Dock's icon pictures by key, made on first use and never evicted (main thread
  // only).
  std::unique_ptr<std::map<std::string, RenderedIcon>> renderedIcons;
  // The system answers the private calls the Dock's bar needs; asked once.
  std::optional<bool> dockBarAvailable;

  // Back to a process that has just started: no touch, no capture, no capture lock,
  // no log file open (an open one is closed), nothing reported, no brightness client, no
  // saved window frame, no rendered icon and the Dock bar's calls not asked about.
  void reset();
};

// The one process object.
ProcessState& TheProcess();

// The process object's values under the names the program uses.
extern std::atomic<bool>& gTouchInProgress;
extern std::atomic<std::uint32_t>& gTouchCount;
extern std::unique_ptr<std::mutex>& gCaptureLock;
extern std::shared_ptr<NSTask>& gCaptureTask;
extern int& gScrollDistanceReported;
