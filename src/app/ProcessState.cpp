/*
 * Holds the one process object, binds the program's global names to its members and returns it to
 * its starting values when a process starts or ends.
 */
#include "app/ProcessState.h"

#include "platform/Process.h"

namespace {

constinit ProcessState gProcess;

// Registered once: the backend runs it when a process of the program starts and ends.
const bool kProcessResets = OnProcessStart([] { gProcess.reset(); });

}  // namespace

// These references stay valid across a reset, which changes the members in place.
std::atomic<bool>& gTouchInProgress = gProcess.touchInProgress;
std::atomic<std::uint32_t>& gTouchCount = gProcess.touchCount;
std::unique_ptr<std::mutex>& gCaptureLock = gProcess.captureLock;
std::shared_ptr<NSTask>& gCaptureTask = gProcess.captureTask;
int& gScrollDistanceReported = gProcess.scrollDistanceReported;

void ProcessState::reset() {
  touchInProgress = false;
  touchCount = 0;
  captureTask.reset();
  captureLock.reset();
  {
    // Keeps LogLine on another thread from writing to a file being closed.
    std::lock_guard lock(log.mutex);
    if (log.file) std::fclose(log.file);
    log.file = nullptr;
  }
  scrollDistanceReported = 0;
  brightnessClient.reset();
  savedWindowFrames.clear();
  renderedIcons.reset();
  dockBarAvailable.reset();
}

ProcessState& TheProcess() {
  (void)kProcessResets;
  return gProcess;
}
