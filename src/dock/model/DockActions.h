// What a gesture on a Dock tile does: open (a tap), hide (a double tap), quit (a hold,
// forced with ⌥), and the fit button's toggle that makes the frontmost window fill its
// screen and puts it back on the next press. All on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "app/ProcessState.h"
#include "dock/model/DockIcon.h"
#include "platform/Geometry.h"
#include "platform/Workspace.h"

struct DockActions {
  DockActions() = delete;

  // A hidden application is asked once more after this long, in seconds: some ignore
  // the first request while they are busy.
  static constexpr double kHideRetryDelay = 0.4;
  // How long quitting applications get before done() is told whether they all quit.
  static constexpr double kQuitCheckDelay = 3.0;
  // The messaging timeout of the frontmost application's element for the fit button.
  static constexpr float kWindowMessagingTimeout = 0.5f;
  // A window fills its screen when its position is within kFillPositionSlack points and
  // its size within kFillSizeSlack points of the screen's visible frame.
  static constexpr double kFillPositionSlack = 12;
  static constexpr double kFillSizeSlack = 24;
  // A restored window without a saved frame gets this part of the visible frame, centred.
  static constexpr double kRestoredWidthShare = 0.7;
  static constexpr double kRestoredHeightShare = 0.8;
  // Windows whose earlier frames are remembered; older ones fall off.
  static constexpr std::size_t kMaxSavedFrames = 16;

  // Opens or switches to the icon's application (or opens the trash) as a click on the
  // system Dock's item does; by location when that item cannot be pressed.
  static void open(const DockIcon& icon);
  // The running applications of the icon's processes, in order, leaving out those that
  // are gone.
  static std::vector<std::shared_ptr<NSRunningApplication>> running(const DockIcon& icon);
  // Hides the icon's applications, asking once more those that did not hide.
  static void hide(const DockIcon& icon);
  // Asks the icon's applications to quit (force: at once); kQuitCheckDelay later calls
  // done(true) when all of them quit, done(false) otherwise. Nothing happens, and done is
  // never called, when none of them is running.
  static void quit(const DockIcon& icon, bool force, std::function<void(bool)> done);
  // Makes the frontmost application's window fill the visible frame of its screen, or,
  // when it fills it already, puts it back where it was (or in the middle).
  static void toggleFill();

  // The windows' frames from before they were made to fill a screen, newest first.
  static std::vector<SavedWindowFrame>& savedFrames();
};
