#include "barreading/BarPicture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "app/ProcessState.h"
#include "platform/Dispatch.h"
#include "platform/Process.h"
#include "platform/Task.h"

namespace {

// The capture tool takes the Touch Bar only ("-b") and makes no sound ("-x").
constexpr const char* kCaptureTool = "/usr/sbin/screencapture";
// A capture that finds another one just ended, its picture still being read, looks
// again after this long.
constexpr double kCaptureTurn = 0.01;
// Rows sampled from the top and from the bottom of a column to tell a full-height
// button; pictures lower than this are not read.
constexpr int kEdgeRow = 4;
constexpr int kLowestReadable = 12;
// Dark columns are probed from row 8 in steps of 4 rows, in pictures at least this high.
constexpr int kFirstProbe = 8;
constexpr int kProbeStep = 4;
constexpr int kLowestProbed = 17;
// Column bytes.
constexpr char kLit = 1;
constexpr char kLitTopAndBottom = 2;
// Runs of full-height columns shorter than this many points are no buttons; the ones
// kept are widened by this much on each side.
constexpr double kShortestButton = 16;
constexpr double kButtonMargin = 2;

}  // namespace

std::string CapturePath() {
  return NSTemporaryDirectory() + "/Mirelo-snapshot.png";
}

std::shared_ptr<NSBitmapImageRep> CaptureBar() {
  if (gTouchInProgress || !gCaptureLock) return nullptr;
  const std::string path = CapturePath();
  auto task = std::make_shared<NSTask>();
  task->launchPath = kCaptureTool;
  task->arguments = {"-b", "-x", path};
  for (;;) {
    std::shared_ptr<NSTask> other;
    {
      // A touch that begins from here on terminates the tool under the same lock.
      std::lock_guard lock(*gCaptureLock);
      if (gTouchInProgress) return nullptr;
      other = gCaptureTask;
      if (!other) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        if (!task->launch()) return nullptr;
        gCaptureTask = task;
        break;
      }
    }
    // One capture at a time: a touch stops only the capture it knows, and a second
    // one running beside it would go on under the finger (and write the same file).
    // Wait until the other has been taken and read.
    if (other->isRunning())
      other->waitUntilExit();
    else
      ThreadSleep(kCaptureTurn);
  }
  task->waitUntilExit();
  std::shared_ptr<NSBitmapImageRep> picture;
  if (task->terminationReason() == NSTaskTerminationReason::Exit &&
      task->terminationStatus() == 0 && !gTouchInProgress)
    picture = NSBitmapImageRep::imageRepWithContentsOfFile(path);
  {
    std::lock_guard lock(*gCaptureLock);
    if (gCaptureTask == task) gCaptureTask.reset();
  }
  return picture;
}

std::string ColumnProfile(const NSBitmapImageRep& picture) {
  const int w = picture.pixelsWide(), h = picture.pixelsHigh();
  std::string profile(static_cast<std::size_t>(std::max(w, 0)), '\0');
  const int samples = picture.samplesPerPixel();
  if (h < kLowestReadable || samples < 3) return profile;
  const std::uint8_t* data = picture.bitmapData();
  const int rowBytes = picture.bytesPerRow();
  const int colour = picture.hasAlpha() && picture.alphaFirst() ? 1 : 0;
  const int dark = ((1 << picture.bitsPerSample()) - 1) >> 3;
  // Rows are read one at a time, left to right, so the pixels come in memory order.
  auto litRow = [&](int y) {
    const std::uint8_t* p = data + static_cast<std::ptrdiff_t>(y) * rowBytes + colour;
    return [p, samples, dark](int x) {
      const std::uint8_t* s = p + static_cast<std::ptrdiff_t>(x) * samples;
      return s[0] > dark || s[1] > dark || s[2] > dark;
    };
  };
  auto top = litRow(kEdgeRow), bottom = litRow(h - 1 - kEdgeRow);
  bool anyDark = false;
  for (int x = 0; x < w; ++x) {
    const bool t = top(x), b = bottom(x);
    profile[x] = static_cast<char>((t && b ? kLitTopAndBottom : 0) + (t || b ? kLit : 0));
    anyDark = anyDark || !(t || b);
  }
  if (!anyDark || h < kLowestProbed) return profile;
  // Columns dark at both ends may still hold something in between: probe them down to
  // the first row within 8 of the bottom.
  for (int y = kFirstProbe;; y += kProbeStep) {
    auto lit = litRow(y);
    for (int x = 0; x < w; ++x)
      if (profile[x] == 0 && lit(x)) profile[x] = kLit;
    if (y + kProbeStep >= h - kFirstProbe) break;
  }
  return profile;
}

std::vector<CGRect> FramesFromProfile(const std::string& profile, double scale, double barHeight) {
  std::vector<CGRect> frames;
  if (!(scale > 0)) return frames;
  const std::size_t n = profile.size();
  std::size_t start = 0;
  bool inRun = false;
  // One step past the last column ends a run that reaches the end.
  for (std::size_t x = 0; x <= n; ++x) {
    const bool full = x < n && (profile[x] & kLitTopAndBottom);
    if (full && !inRun) {
      inRun = true;
      start = x;
    } else if (!full && inRun) {
      inRun = false;
      const double length = static_cast<double>(x - start);
      if (length >= kShortestButton * scale)
        frames.emplace_back(static_cast<double>(start) / scale - kButtonMargin, 0,
                            length / scale + 2 * kButtonMargin, barHeight);
    }
  }
  return frames;
}

bool SamePicture(const NSBitmapImageRep& a, const NSBitmapImageRep& b) {
  return a.pixelsWide() == b.pixelsWide() && a.pixelsHigh() == b.pixelsHigh() &&
         a.bytesPerRow() == b.bytesPerRow() && a.byteCount() == b.byteCount() &&
         std::memcmp(a.bitmapData(), b.bitmapData(), a.byteCount()) == 0;
}
