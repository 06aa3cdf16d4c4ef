// The distributed notifications between the program and cooperating applications: the
// operating state and the pointer's position it posts, the hold they answer with and
// the handshake that waits for it, and the remembered picture of the operate bars.
#include "platform/Notifications.h"

#include <algorithm>
#include <cstdio>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "arbitration/BarApp.h"
#include "platform/Events.h"

namespace {

// While operating, the state is posted again once the last post is older than this
// (the role tick asks every second).
constexpr double kOperatingRepostAfter = 5;
// Pointer positions go out at most this often; the last one is always delivered.
constexpr double kPointerPostInterval = 1.0 / 60;
// How long the handshake waits for the info application's answer; the bar settles
// meanwhile.
constexpr double kHoldAnswerWait = 0.06;

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

void Post(const std::string& name, const std::string& object) {
  NSDistributedNotificationCenter::defaultCenter().postNotificationName(name, object, true);
}

}  // namespace

// ---- the operating state

void AppDelegate::postOperating(bool operating) {
  double now = Now();
  if (postedOperating && *postedOperating == operating &&
      !(operating && now - lastOperatingPost > kOperatingRepostAfter))
    return;
  Post("local.mirelo.operating", operating ? "1" : "0");
  postedOperating = operating;
  lastOperatingPost = now;
}

// ---- the pointer's position

void AppDelegate::postPointer(bool force) {
  const double now = Now();
  if (!force && now - lastPointerPost < kPointerPostInterval) {
    if (pointerPostPending) return;
    pointerPostPending = true;
    auto weak = weakSelf();
    after(lastPointerPost + kPointerPostInterval - now, [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->pointerPostPending = false;
      if (self->inBar && (self->infoHover || self->awaitingHold)) self->postPointer(true);
    });
    return;
  }
  lastPointerPost = now;
  pointerPosted = true;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %.1f", barX, NSEvent::mouseLocation().x);
  Post("local.mirelo.pointer", text);
}

void AppDelegate::postPointerGone() {
  if (!pointerPosted) return;
  pointerPosted = false;
  Post("local.mirelo.pointer", "-1");
}

// ---- the handshake with an info application

void AppDelegate::probeInfoBar() {
  awaitingHold = true;
  infoAnswered = false;
  infoHold = false;
  settleUntil = Now() + kHoldAnswerWait;
  postPointer(true);
  const std::uint64_t generation = ++probeGeneration;
  auto weak = weakSelf();
  after(kHoldAnswerWait, [weak, generation] {
    auto self = weak.lock();
    if (self && self->probeGeneration == generation && self->awaitingHold) self->decideAfterProbe();
  });
}

void AppDelegate::holdChanged(const NSNotification& notification) {
  infoHold = notification.object == "1";
  if (!inBar) return;
  if (awaitingHold) {
    infoAnswered = true;
    decideAfterProbe();
    return;
  }
  if (infoHover && !infoHold && !pressing && !touchPending) {
    infoHover = false;
    Log("the pointer left the info bar's item: switching to the operate bars");
    postPointerGone();
    hideSurface();
    barsForOperating();
    refresh();
  }
}

void AppDelegate::decideAfterProbe() {
  awaitingHold = false;
  probeGeneration += 1;
  if (!inBar) return;
  settleUntil = 0;
  if (infoHold) {
    infoHover = true;
    Log("the pointer is on something of an info bar: keeping that bar");
  } else {
    postPointerGone();
    // An info application that answered takes its own bar away: it does not block.
    infoYields = infoAnswered;
    barsForOperating();
    infoYields = false;
  }
  refresh();
}

// ---- the remembered cover

std::optional<std::string> AppDelegate::operateSignature() {
  std::vector<std::string> lines;
  for (const auto& app : operateApps)
    if (app.barUp) lines.push_back(app.key + ": " + app.contents);
  if (lines.empty()) return std::nullopt;
  std::sort(lines.begin(), lines.end());
  std::string signature;
  for (const auto& line : lines)
    signature += (signature.empty() ? "" : "\n") + line;
  return signature;
}

void AppDelegate::rememberOperateCoverOf(const NSRunningApplication& app) {
  auto signature = operateSignature();
  if (!signature || !coverSnapshot || !upAmong(infoApps).empty()) return;
  const auto key = AppKey(app);
  if (!key || std::none_of(operateApps.begin(), operateApps.end(),
                           [&](const BarApp& a) { return a.key == *key; }))
    return;
  OperateCover cover;
  cover.snapshot = coverSnapshot;
  cover.profile = coverProfile;
  cover.scale = coverScale;
  cover.frames = buttonFrames.value_or(std::vector<CGRect>());
  cover.lists = scrollAreas.value_or(std::vector<CGRect>());
  cover.signature = *signature;
  operateCover = std::move(cover);
}

void AppDelegate::showRememberedCover() {
  if (!operateCover) return;
  const OperateCover cover = *operateCover;
  coverProfile = cover.profile;
  coverScale = cover.scale;
  showCoverWithSnapshot(cover.snapshot);
  buttonFrames = cover.frames;
  scrollAreas = cover.lists;
  updateCursor();
  Log("cover shown at once, from the last picture of the operate bars");
  scanForeignButtons();
}
