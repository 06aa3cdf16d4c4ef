// The Touch Bar's sleep: while it sleeps it ignores touches until a key is pressed, so
// the pointer on the bar could do nothing. The refresh tick notices it and shows a
// notice above the bottom of the screen until the bar wakes.
#include <algorithm>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "app/ProcessState.h"
#include "barreading/BarWakefulness.h"
#include "platform/Window.h"

namespace {

// The notice: its text and font, the box around it, and where it stands: just above the
// capture panel over the bottom of the screen.
constexpr const char* kAsleepText = "Touch Bar 已休眠，按一下键盘任意键（如 Shift）唤醒";
constexpr double kNoticeFontSize = 13;
constexpr double kNoticeSideMargin = 14;
constexpr double kNoticeTopMargin = 8;
constexpr CGColor kNoticeBackground{0, 0, 0, 0.78};
constexpr double kNoticeCornerRadius = 9;
constexpr double kNoticeAboveBottom = 90 + 12;
// Above every ordinary window, on every space, beside full-screen windows.
constexpr std::int64_t kNoticeLevel = 1000;
constexpr std::uint64_t kNoticeCollectionBehavior = NSWindowCollectionBehaviorCanJoinAllSpaces |
                                                    NSWindowCollectionBehaviorStationary |
                                                    NSWindowCollectionBehaviorFullScreenAuxiliary;

// The notice panel, centred on the screen's frame.
std::shared_ptr<NSPanel> MakeAsleepNotice(const CGRect& screen) {
  auto label = NSTextField::labelWithString(kAsleepText);
  label->setTextColor(CGColor::white(1));
  label->setFont(kNoticeFontSize, NSFontWeight::Medium);
  label->sizeToFit();
  const CGSize text = label->frame().size;
  const CGSize size{text.width + 2 * kNoticeSideMargin, text.height + 2 * kNoticeTopMargin};

  auto box = std::make_shared<NSView>(CGRect(0, 0, size.width, size.height));
  box->setWantsLayer(true);
  box->layer()->setBackgroundColor(kNoticeBackground);
  box->layer()->setCornerRadius(kNoticeCornerRadius);
  label->setFrame(CGRect(kNoticeSideMargin, kNoticeTopMargin, text.width, text.height));
  box->addSubview(label);

  const CGRect frame(screen.minX() + (screen.width() - size.width) / 2,
                     screen.minY() + kNoticeAboveBottom, size.width, size.height);
  auto panel = std::make_shared<NSPanel>(frame, NSWindowStyleMaskNonactivatingPanel,
                                         NSBackingStoreType::Buffered, false);
  panel->setContentView(box);
  panel->setLevel(kNoticeLevel);
  panel->setOpaque(false);
  panel->setHasShadow(false);
  panel->setReleasedWhenClosed(false);
  panel->setCollectionBehavior(kNoticeCollectionBehavior);
  panel->setHidesOnDeactivate(false);
  panel->setBackgroundColor(CGColor::clear());
  panel->setIgnoresMouseEvents(true);
  return panel;
}

}  // namespace

void AppDelegate::checkBarAwake() {
  const bool asleep = (DFRGetStatus() & kDFRStatusAsleep) != 0;
  if (asleep == barAsleep) return;
  barAsleep = asleep;
  Log(asleep ? "the Touch Bar has gone to sleep; it ignores touches until a key is pressed"
             : "the Touch Bar is awake again");
  if (asleepNotice) asleepNotice->orderOut();
  if (!asleep || debugRun) return;
  asleepNotice = MakeAsleepNotice(screen ? screen->frame() : CGRect());
  asleepNotice->orderFrontRegardless();
}

std::string BarWakefulness() {
  auto& client = TheProcess().brightnessClient;
  if (!client) client = DFRBrightnessClientCreate();
  double nits = 0;
  if (*client)
    if (auto property = DFRBrightnessClientCopyProperty(*client, "DisplayBrightness"))
      if (auto it = property->find("NitsPhysical"); it != property->end())
        nits = it->second.number().value_or(0);
  const double sinceKey = std::min(
      CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateHIDSystemState, kCGEventKeyDown),
      CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateHIDSystemState,
                                             kCGEventFlagsChanged));
  return FormatLog("bar at %.0f nits, status %d, %.0f s since a key",
                   {nits, DFRGetStatus(), sinceKey});
}
