// The application delegate: the one object that owns the pointer, bar-reading,
// scrolling and arbitration state for the life of the process. Its operations are
// defined in the directory of the subsystem they belong to.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "arbitration/BarApp.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/Screens.h"
#include "platform/Task.h"
#include "platform/TouchBar.h"
#include "platform/Window.h"

class CursorView;
class CapturePanel;
class ShieldView;
class DockHost;

// The surface shown over the Touch Bar while the pointer is on it.
enum : int { kSurfaceNone = 0, kSurfaceLive = 1, kSurfaceCover = 2, kSurfaceDock = 3 };

// Process-wide touch and capture state, read by background work.
extern std::atomic<bool> gTouchInProgress;
extern std::atomic<std::uint32_t> gTouchCount;
extern std::unique_ptr<std::mutex> gCaptureLock;
extern std::shared_ptr<NSTask> gCaptureTask;

// Runs a block once on the main thread after a delay (truncated to whole nanoseconds).
void after(double seconds, std::function<void()> block);

// A remembered picture of the operate bars with what was read from it.
struct OperateCover {
  std::shared_ptr<NSBitmapImageRep> snapshot;
  std::string profile;
  double scale = 0;
  std::vector<CGRect> frames;
  std::vector<CGRect> lists;
  std::string signature;
};

class AppDelegate : public NSApplicationDelegate,
                    public NSTouchBarDelegate,
                    public NSMenuDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  // ---- launch and lifecycle
  bool enabled = false;
  bool debugRun = false;
  CGRect barRect;
  std::shared_ptr<NSTouchBar> touchBar;
  std::shared_ptr<CursorView> liveView;
  std::shared_ptr<CursorView> coverView;
  std::shared_ptr<NSFunctionRow> coverRow;
  std::shared_ptr<DockHost> dock;
  std::shared_ptr<NSStatusItem> statusItem;
  std::shared_ptr<NSMenuItem> enabledItem;
  std::shared_ptr<NSTimer> roleTimer;
  // The event monitors and observers installed at start, kept for the life of the process.
  std::vector<ObserverToken> monitors;

  // ---- status menu and login item
  std::shared_ptr<NSMenuItem> loginItem;

  // ---- screen and bar geometry
  std::shared_ptr<NSScreen> screen;

  // ---- event intake, entering and leaving the bar
  bool inBar = false;
  double push = 0;
  double barX = 0;
  bool cursorWandered = false;
  std::shared_ptr<CapturePanel> capturePanel;
  std::shared_ptr<NSTimer> refreshTimer;
  double lastActivity = 0;

  // ---- touch synthesis
  bool pressing = false;
  bool downSent = false;
  bool dragging = false;
  bool handOnScreen = false;
  bool touchPending = false;
  int surfaceAtPress = kSurfaceNone;
  double pressX = 0;
  double touchOffsetX = 0;
  double touchDownTime = 0;
  double lastTouch = 0;
  double settleUntil = 0;

  // ---- bar surfaces
  int surface = kSurfaceNone;
  std::uint64_t surfaceGeneration = 0;
  double surfaceShownTime = 0;
  std::shared_ptr<NSBitmapImageRep> coverSnapshot;
  std::optional<std::set<ProcessID>> coverBarApps;
  std::shared_ptr<CursorView> dockCursorView;

  // ---- frame collection
  std::optional<std::vector<CGRect>> buttonFrames;
  std::optional<std::vector<CGRect>> scrollAreas;
  double lastButtonScan = 0;
  bool scanningButtons = false;

  // ---- capture and cover
  bool preparingCover = false;
  bool captureFailing = false;
  double coverRetryAfter = 0;
  std::string coverProfile;
  double coverScale = 0;

  // ---- refresh, verification and sleep
  bool barAsleep = false;
  std::shared_ptr<NSPanel> asleepNotice;
  bool verifying = false;
  bool beaconSeen = false;
  double lastVerify = 0;

  // ---- wheel scrolling
  bool scrolling = false;
  bool fingerDown = false;
  bool cursorWhileScrolling = false;
  double fingerX = 0;
  double fingerDownX = 0;
  double fingerAnchorX = 0;
  double scrollPending = 0;
  double scrollDirection = 0;
  double scrollTotal = 0;
  double lastWheel = 0;
  double lastFingerMove = 0;
  double fingerDownTime = 0;
  double scrollBegan = 0;
  std::uint64_t landing = 0;
  ProcessID scrolledApp = 0;
  double listPositionBefore = 0;
  std::uint64_t scrollNumber = 0;
  std::uint64_t strokes = 0;
  std::string strokeLog;
  double strokeListStart = 0;
  std::uint64_t ignoredStrokes = 0;
  double deadDirection = 0;
  std::int64_t wheelEvents = 0;
  std::shared_ptr<NSTimer> fingerTimer;

  // ---- bar arbitration
  std::shared_ptr<NSTouchBar> shieldBar;
  std::shared_ptr<ShieldView> shieldView;
  bool shieldUp = false;
  bool checkingRoles = false;
  bool scanningApps = false;
  std::optional<bool> postedOperating;
  double fingerOperateUntil = 0;
  double fingerOperateBegan = 0;
  double lastAppScan = 0;
  double lastOperatingPost = 0;
  std::vector<BarApp> operateApps;
  std::vector<BarApp> infoApps;
  std::optional<std::set<std::string>> barsUp;
  std::shared_ptr<NSMenu> rolesMenu;
  bool awaitingHold = false;
  bool infoHold = false;
  bool infoHover = false;
  bool pointerPosted = false;
  bool pointerPostPending = false;
  bool infoAnswered = false;
  bool infoYields = false;
  double lastTyping = 0;
  double lastCandidateCheck = 0;
  bool checkingCover = false;
  double lastCoverCheck = 0;
  std::optional<std::map<std::string, std::string>> operateContents;
  ProcessID lastFrontPid = 0;
  bool wasTyping = false;
  bool typingHover = false;
  std::shared_ptr<NSMenuItem> candidatesItem;
  std::uint64_t probeGeneration = 0;
  double lastPointerPost = 0;
  std::optional<OperateCover> operateCover;
  double dockWantedSince = 0;
  bool dockCovered = false;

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
  void prepareCover();
  void refresh();
  void checkBarAwake();
  void verifySurface();

  // ---- wheel scrolling (scrolling/)
  bool canScrollAtBarX(double x);
  void scrollBy(double distance);
  void endScroll();

  // ---- bar arbitration (arbitration/)
  void scanForBarApps();
  void checkRoles();
  void menuNeedsUpdate(NSMenu& menu) override;
  void arrangeBars();
  void barsForOperating();
  void dockChanged();
  bool dockInFront();
  bool upAmongInfoApps();
  bool onlyInfoBarsUp();
  void postOperating(bool operating);
  void postPointer(bool force);
  void postPointerGone();
  void probeInfoBar();
  void holdChanged(const NSNotification& notification);
  bool isTyping();
  void keyPressed(const NSEvent& event);
  void toggleCandidates(NSMenuItem* sender);
  void pressElementAtBarX(double x);
  void fingerOnShieldAt(double x);
  void beginFingerOperation();
  void endFingerOperation();
  void hideShield();

  // ---- diagnostics (diagnostics/)
  void runDebugCommand(const std::vector<std::string>& arguments);

 private:
  std::weak_ptr<AppDelegate> weakSelf() { return weak_from_this(); }
};
