// The one bridge through which the application delegate drives the Dock on the
// Touch Bar. It owns the Dock's controller, applies the Dock settings from the user
// defaults to the controller, the row and the model (again at every change of the
// defaults), tells the delegate when the Dock's state may have changed, answers its
// questions, brings the Dock's bar to the front, and turns the pointer's bar x into the
// Dock view's x for presses, drags, menus and the wheel. It also makes the Dock's menu
// for the status menu and the two offers in alerts: to switch the Touch Bar away from
// showing only F1 to F12, and to quit the separately installed standalone Dock app.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dock/bar/DockController.h"
#include "dock/bar/DockSettingsWindow.h"
#include "dock/model/DockPlaces.h"
#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/Notifications.h"
#include "platform/View.h"

class DockHost : public NSMenuDelegate {
 public:
  // The standalone Dock app whose quit is offered.
  static constexpr const char* kStandaloneBundleID = "com.perliva.Perliva";
  // After start: the offer to quit the standalone app, then the setup offer.
  static constexpr double kStandaloneOfferDelay = 2.0;
  static constexpr double kSetupOfferDelay = 4.0;
  // After the setup fix restarted the system bar's processes, the Dock is started again
  // this much later, once the new Control Strip is up.
  static constexpr double kRestartAfterFix = 1.5;

  // Texts of the menu and the offers.
  static constexpr const char* kMenuTitle = "Touch Bar 上的 Dock";
  static constexpr const char* kSetupItemTitle =
      "⚠︎ Touch Bar 现在只显示 F1–F12，Dock 出不来 — 点这里修复…";
  static constexpr const char* kEnabledTitle = "在 Touch Bar 上显示 Dock";
  static constexpr const char* kUnavailableTitle =
      "这个系统版本用不了 Dock（找不到 Touch Bar 的接口）";
  static constexpr const char* kAlwaysTitle = "一直显示（不等鼠标过来）";
  static constexpr const char* kAlwaysToolTip =
      "不勾选时 Dock 平时藏着，鼠标移到 Touch Bar 上才出现；手指照常点系统的那一栏";
  static constexpr const char* kRunningOnlyTitle = "只显示打开着的 App";
  static constexpr const char* kSettingsTitle = "Dock 设置…";

  DockHost();
  ~DockHost() override;
  DockHost(const DockHost&) = delete;
  DockHost& operator=(const DockHost&) = delete;

  // Made with the host; never replaced.
  const std::shared_ptr<DockController> dock;

  // Told when the Dock's state may have changed (applied settings, a yield).
  std::function<void()> onChange;
  // Told when the Dock's tray item is tapped while the Dock is not wanted.
  std::function<void()> onTrayTapped;
  // The offers may come by themselves (a run without arguments).
  bool allowsPrompts = true;

  double barWidth() const { return dock->barWidth(); }
  void setBarWidth(double width) { dock->setBarWidth(width); }

  // Registers the Dock defaults, applies them, follows their changes, and (when prompts
  // are allowed) makes the two offers a little later.
  void start();
  void stop() { dock->stop(); }

  // "DockEnabled", and the system answers the calls the Dock's bar needs.
  bool isEnabled() const;
  // "DockShowMode" reads "always": the Dock shows also while the pointer is away.
  bool isAlwaysShown() const;
  // Fn held, a screen capture running or a break, for the reasons the Dock yields to.
  bool isYielding() const;
  bool isWanted() const { return dock->isWanted(); }
  // Wanted only while enabled.
  void setWanted(bool wanted);
  // The Dock's bar is presented and shows.
  bool isInFront() const;
  // Presents the Dock's bar again, in front of the others; nothing before it was
  // presented.
  void bringToFront();
  // While a synthetic touch is under way on another bar, the Dock's bar does not come
  // to the front; what was held back happens when the touch is over.
  void holdFront(bool held) { dock->setFrontHeld(held); }

  // The view the delegate draws its pointer into, over the Dock's bar.
  std::shared_ptr<NSView> cursorHost() const;
  // Bar x = host x + offset, the offset being where the Dock view starts on the bar.
  double hostXForBarX(double x) const { return x - offset(); }
  // What the pointer can hit, in bar x.
  std::vector<CGRect> targetFrames() const;
  void pointerDownAtBarX(double x);
  void pointerDraggedToBarX(double x);
  void pointerUpAtBarX(double x);
  void cancelPointer();
  // Opens the system Dock's menu for the icon under a bar x; true when it opened.
  bool showMenuAtBarX(double x);
  // The row scrolls by a distance (a positive distance reveals icons further left).
  void scrollBy(double distance);

  // Reads every Dock setting and gives it to the controller, the row and the model.
  void applySettings();

  // ---- the Dock's menu
  // Made once; the host fills it each time it opens.
  std::shared_ptr<NSMenu> makeMenu();
  void menuNeedsUpdate(NSMenu& menu) override;
  void choose(NSMenuItem& item);
  void toggleEnabled();
  void toggleRunningOnly();
  void toggleAlways();
  void showSettings();
  void fixSetup() { offerSetupFix(false); }
  // Offers to switch the Touch Bar to the expanded Control Strip while it shows only
  // F1 to F12; with `once`, only when that offer was never made.
  void offerSetupFix(bool once);
  // Offers to quit the standalone Dock app when it runs (once ever).
  void offerToQuitStandalone();
  const std::shared_ptr<DockSettingsWindow>& settingsWindow() const { return settingsWindow_; }

 private:
  // Where the Dock view starts on the bar; 0 while it is in no window.
  double offset() const;
  // "DockEnabled" and the calls are there.
  bool enabledAndAvailable() const;
  std::shared_ptr<NSMenu> makeChoiceMenu(
      const char* key, const std::vector<std::pair<const char*, const char*>>& titlesAndValues);
  NSMenuItem::Target action(void (DockHost::*method)());

  // Told by the controller and the delayed offers; lives as long as the host.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<std::pair<bool, DockShowMode>> applied_;
  ObserverToken defaultsObserver_;
  std::shared_ptr<DockSettingsWindow> settingsWindow_;

  std::shared_ptr<NSMenu> menu_;
  std::shared_ptr<NSMenuItem> setupItem_, enabledItem_, alwaysItem_, runningOnlyItem_;
  std::shared_ptr<NSMenu> keptMenu_, openMenu_, trashMenu_;
};
