// What puts the Dock on the Touch Bar: the model of its icons, the bar view with the
// row and its buttons, the system-modal bar that carries them and a tray item in the
// Control Strip that brings the Dock back. It presents the bar while the Dock is
// wanted and steps aside while Fn is held, while a screenshot or screen recording is
// taken and during a break; it puts the tray item and the bar back after sleep, an
// unlock, a new session or a restart of the Control Strip; and it turns the pointer drawn
// on the bar into presses on the row and clicks on the buttons.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dock/bar/DockBarView.h"
#include "dock/model/DockModel.h"
#include "platform/Dispatch.h"
#include "platform/Events.h"
#include "platform/Notifications.h"
#include "platform/Process.h"
#include "platform/TouchBar.h"

class DockController : public std::enable_shared_from_this<DockController> {
 public:
  // Identifiers of the Dock bar's item and of its tray item.
  static inline const std::string barID = "local.mirelo.dock";
  static inline const std::string trayID = "local.mirelo.dock.tray";
  // The bar is presented in the Touch Bar server's placement for system-modal bars,
  // with the tray item beside it.
  static constexpr std::int64_t kPlacement = 1;
  static constexpr double kDefaultBarWidth = 1004;
  static constexpr double kDefaultBreakSeconds = 20;
  // A screen capture is looked for this often, and for at least kCaptureWatch after the
  // last sign of one.
  static constexpr double kCapturePoll = 0.2;
  static constexpr double kCaptureWatch = 2;
  // A burst of wakes, unlocks and restarts leads to one recovery this long after the last.
  static constexpr double kRecoverDelay = 1.0;
  // Symbols of the tray item and the buttons.
  static constexpr const char* kTraySymbol = "dock.rectangle";
  static constexpr const char* kBreakSymbol = "cup.and.saucer";
  static constexpr const char* kFitSymbol = "arrow.up.left.and.arrow.down.right";

  // The system answers the private calls the Dock's bar needs: presenting and
  // dismissing system-modal bars, adding and removing tray items.
  static bool isAvailable();

  // A controller with its model made and the row showing the model's icons.
  static std::shared_ptr<DockController> create();
  ~DockController();
  DockController(const DockController&) = delete;
  DockController& operator=(const DockController&) = delete;

  const std::shared_ptr<DockModel> model;
  const std::shared_ptr<DockBarView> view;
  const std::shared_ptr<NSTouchBar> touchBar;
  DockRow& row() const { return *view->row; }

  // Told when the tray item is tapped while the Dock is not wanted.
  std::function<void()> onTrayTapped;
  // Told when the Dock may have started or stopped stepping aside.
  std::function<void()> onYieldChange;

  // ---- state, with what changes it does
  bool isWanted() const { return isWanted_; }
  void setWanted(bool wanted);
  bool started() const { return started_; }
  bool presented() const { return presented_; }
  double barWidth() const { return barWidth_; }
  void setBarWidth(double width);
  bool showsBreakButton() const { return showsBreakButton_; }
  void setShowsBreakButton(bool shows);
  bool showsFitButton() const { return showsFitButton_; }
  void setShowsFitButton(bool shows);
  // Read when a break starts.
  double breakSeconds = kDefaultBreakSeconds;
  bool yieldsToFn() const { return yieldsToFn_; }
  void setYieldsToFn(bool yields);
  bool yieldsToCapture() const { return yieldsToCapture_; }
  void setYieldsToCapture(bool yields);
  bool fnDown() const { return fnDown_; }
  bool capturing() const { return capturing_; }
  bool onBreak() const { return static_cast<bool>(breakTimer_); }
  bool watchingCapture() const { return static_cast<bool>(captureTimer_); }
  // While held, the bar does not come to the front (it is neither presented nor brought
  // forward): a synthetic touch on another bar is under way and would land on this one.
  // What was held back happens when the hold ends.
  bool frontHeld() const { return frontHeld_; }
  void setFrontHeld(bool held);

  // ---- lifecycle
  // Puts the tray item in the Control Strip, starts watching and shows the bar if it
  // should show.
  void start();
  // Takes the bar down and the tray item out, and stops watching.
  void stop();
  // Presents or dismisses the bar as it should be now.
  void update();
  // Puts the buttons the settings ask for on the bar.
  void arrangeButtons();
  // Presents the bar again, which brings it in front of the other system-modal bars;
  // nothing while it is not presented.
  void bringToFront();

  // ---- buttons and tray
  void trayTapped();
  void takeBreak();
  void endBreak();
  void fitWindow();
  std::shared_ptr<NSCustomTouchBarItem> trayItem();
  std::shared_ptr<NSButton> breakButton();
  std::shared_ptr<NSButton> fitButton();

  // ---- the pointer, at x in the bar view's coordinates
  void pointerDown(double x);
  void pointerDragged(double x);
  void pointerUp(double x);
  void cancelPointer();
  // Opens the system Dock's menu for the icon under x; false when there is none.
  bool showMenu(double x);
  // What the pointer may aim at: the visible parts of the icons' slots and the buttons.
  std::vector<CGRect> targets() const;
  // The button being pressed with the pointer, if any.
  const std::shared_ptr<NSButton>& pointerButton() const { return pointerButton_; }

  // ---- watching
  void watchCapture();
  void checkCapture();
  void recover();

 private:
  DockController();
  std::weak_ptr<DockController> weakSelf() { return weak_from_this(); }
  void startWatching();
  // Dismisses and presents the bar again: it comes to the front.
  void present();
  void dismiss();
  bool shouldShow() const;
  std::shared_ptr<NSButton> buttonAt(double x) const;
  std::optional<ProcessID> controlStripPID() const;
  std::shared_ptr<NSButton> makeButton(const char* symbol, void (DockController::*action)());

  std::shared_ptr<NSCustomTouchBarItem> barItem_;
  std::shared_ptr<NSCustomTouchBarItem> trayItem_;
  std::shared_ptr<NSButton> breakButton_;
  std::shared_ptr<NSButton> fitButton_;

  bool isWanted_ = false;
  bool started_ = false;
  bool frontHeld_ = false;
  // bringToFront was asked for during a hold.
  bool frontAskedWhileHeld_ = false;
  bool presented_ = false;
  double barWidth_ = kDefaultBarWidth;
  bool showsBreakButton_ = true;
  bool showsFitButton_ = false;
  bool yieldsToFn_ = true;
  bool yieldsToCapture_ = true;
  bool fnDown_ = false;
  bool capturing_ = false;
  std::shared_ptr<NSTimer> breakTimer_;
  std::vector<ObserverToken> monitors_;
  // A notification observation with the center it was made on.
  struct Observation {
    NSNotificationCenter* center = nullptr;
    NSDistributedNotificationCenter* distributed = nullptr;
    ObserverToken token;
  };
  std::vector<Observation> observers_;
  ObserverToken appsObservation_;
  std::optional<ProcessID> controlStrip_;
  std::shared_ptr<NSTimer> captureTimer_;
  double captureAsked_ = -1e300;  // media-clock seconds
  std::shared_ptr<DispatchWorkItem> recoverWork_;
  std::shared_ptr<NSButton> pointerButton_;
  bool pointerOnRow_ = false;
};
