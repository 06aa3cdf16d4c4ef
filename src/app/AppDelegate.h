// The application delegate: the one object that owns the pointer, bar-reading,
// scrolling and arbitration state for the life of the process. Each subsystem keeps its
// fields in a plain struct of its own header, from which the delegate derives; the
// operations are defined in the directory of the subsystem they belong to.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/LaunchState.h"
#include "app/ProcessState.h"
#include "arbitration/ArbitrationState.h"
#include "barreading/CoverState.h"
#include "barreading/FrameCollectionState.h"
#include "barreading/RefreshState.h"
#include "platform/Application.h"
#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/TouchBar.h"
#include "platform/Workspace.h"
#include "pointer/IntakeState.h"
#include "pointer/SurfaceState.h"
#include "pointer/TouchState.h"
#include "scrolling/ScrollState.h"

// Runs a block once on the main thread after a delay (truncated to whole nanoseconds).
void after(double seconds, std::function<void()> block);

class AppDelegate : public NSApplicationDelegate,
                    public NSTouchBarDelegate,
                    public NSMenuDelegate,
                    public LaunchState,
                    public IntakeState,
                    public TouchState,
                    public SurfaceState,
                    public FrameCollectionState,
                    public CoverState,
                    public RefreshState,
                    public ScrollState,
                    public ArbitrationState,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  AppDelegate();
  ~AppDelegate() override;

  // ---- launch and lifecycle (app/)
  void applicationDidFinishLaunching(const NSNotification& notification) override;
  void startWhenTouchBarIsReady(int tries);
  void startWithBar(CGRect barRect);
  void toggleEnabled(NSMenuItem* sender);
  void applicationWillTerminate(const NSNotification& notification) override;

  // ---- status menu and login item (app/)
  void runLoginItemCommand(const std::vector<std::string>& arguments);
  void toggleLaunchAtLogin(NSMenuItem* sender);

  // ---- geometry (pointer/)
  std::shared_ptr<NSScreen> builtInScreen();
  void getScreenMM(double& screenMM, double& barLeftMM, double& barMM);
  double barXBelowScreenX(double x);
  CGPoint touchPoint();
  bool isOnControlStrip(double x);

  // ---- event intake (pointer/)
  void mouseMovedBy(const NSEvent& event);
  std::shared_ptr<NSEvent> localEvent(const std::shared_ptr<NSEvent>& event);
  void enterBarAtX(double x);
  void leaveBar();
  void moveCursorToBarX(double x);
  bool wheelInUse();
  void returnWanderedCursor();

  // ---- touch synthesis (pointer/)
  void pressTouch();
  void releaseTouch();
  void tapAndFinish();
  // The delayed step of a press: its finger goes down, or its whole tap when the
  // button came up before.
  void touchDownFor(std::uint64_t press, double offset);
  // The press's finger is due, but the Dock's bar is in front: the press goes to the Dock.
  void pressGoesToDock(std::uint64_t press, bool held);
  // A tap of a press at a point: down now, up 60 ms later.
  void tapAt(std::uint64_t press, CGPoint point);
  // A leave that cannot wait: the taps whose finger has not gone down are dropped, a
  // tap's finger that is down is lifted.
  void dropTouchesInFlight();
  // A quick click's tap is still to come or its finger is down: its press is still
  // under way, though the button is up.
  bool tapInFlight() const;
  void beginDrag();
  void endDrag();
  void touchFinished();
  void touchFinishedSettlingFor(double seconds);
  void setTouchPending(bool pending);
  double offsetToButtonCentreAt(double x);

  // ---- pointer view (pointer/)
  void updateCursor();

  // ---- surfaces (pointer/)
  void showLive();
  void showCoverWithSnapshot(const std::shared_ptr<NSBitmapImageRep>& picture);
  void showDock();
  void hideSurface();
  void surfaceChanged();
  void makeLiveViewTransparent();
  std::shared_ptr<NSTouchBarItem> touchBarMakeItemForIdentifier(
      NSTouchBar& bar, const std::string& identifier) override;

  // ---- frame collection, capture, refresh (barreading/)
  void scanLiveButtons();
  // The live scan owed since a touch put one off, once no touch is pending.
  void scanAfterTouch();
  void prepareCover();
  void scanForeignButtons();
  void refresh();
  void checkBarAwake();
  std::vector<ProcessID> watchedBarApps();
  void verifySurface();

  // ---- wheel scrolling (scrolling/)
  bool canScrollAtBarX(double x);
  void scrollBy(double distance);
  void landFingerAtX(double x, int milliseconds);
  void driveFinger();
  double strokeStartForDirection(double direction);
  void moveFingerBy(double dx);
  CGPoint fingerPoint();
  void liftFinger();
  bool liftFingerAndCheck();
  bool giveUpIfListIsDeaf();
  void showCursorWhileScrolling();
  void endScroll();

  // ---- bar apps and roles (arbitration/)
  void scanForBarApps();
  void checkRoles();
  void menuNeedsUpdate(NSMenu& menu) override;
  void chooseRole(NSMenuItem* sender);
  // The end of the role tick, on the main queue: the role holders as inspected, with
  // their roles, become the operate and info apps.
  void rolesInspected(std::vector<BarApp> apps, const std::vector<std::string>& roles);

  // ---- arrangement and shield (arbitration/)
  bool isOperating();
  std::vector<BarApp> upAmong(const std::vector<BarApp>& apps);
  bool onlyInfoBarsUp();
  void showShield();
  void makeShieldTransparent();
  void hideShield();
  void raiseApps(const std::vector<BarApp>& apps);
  void setDockWanted(bool wanted);
  bool dockInFront();
  void raiseDock();
  void dockChanged();
  void arrangeBars();
  void checkShieldOnTopOf(const std::vector<BarApp>& apps);
  void barsForOperating();

  // ---- notifications and remembered covers (arbitration/)
  void postOperating(bool operating);
  void postPointer(bool force);
  void postPointerGone();
  void probeInfoBar();
  void decideAfterProbe();
  void holdChanged(const NSNotification& notification);
  std::optional<std::string> operateSignature();
  void rememberOperateCoverOf(const NSRunningApplication& app);
  void showRememberedCover();

  // ---- typing candidates and finger operation (arbitration/)
  bool showsCandidates();
  bool isTyping();
  void keyPressed(const NSEvent& event);
  void typingMayHaveChanged();
  void toggleCandidates(NSMenuItem* sender);
  void openCandidateBar();
  void pressElementAtBarX(double x);
  void fingerOnShieldAt(double x);
  void beginFingerOperation();
  void endFingerOperation();

  // ---- diagnostics (diagnostics/)
  void runDebugCommand(const std::vector<std::string>& arguments);

 private:
  std::weak_ptr<AppDelegate> weakSelf() { return weak_from_this(); }

  // ---- the steps of the start, in their order (app/)
  void enableAndCreateCaptureLock();
  void askForAccessibility(CGRect barRect);
  void takeTheBar(CGRect barRect);
  void makeLiveAndCoverSurfaces();
  void makeDockHost(const std::vector<std::string>& arguments);
  void makeStatusItem();
  void makeStatusMenu();
  void installPointerMonitors();
  void startArbitration();

  // ---- wheel scrolling (scrolling/): hides the surface and lands the finger again
  // where a stroke in `direction` starts.
  void landAgain(double direction);
};
