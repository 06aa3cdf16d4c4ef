// The simulated MacBook Pro: everything outside the program that the platform layer
// talks to. One World exists at a time, beside its kernel; the platform functions
// reach it through World::current(). Only one thread runs at a time (the kernel's
// baton), so the world needs no locks.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/Kernel.h"
#include "platform/Application.h"
#include "platform/Events.h"
#include "platform/Image.h"
#include "platform/LoginItem.h"
#include "platform/Menu.h"
#include "platform/Process.h"
#include "platform/PropertyList.h"
#include "platform/Screens.h"
#include "platform/TouchBar.h"
#include "platform/Window.h"
#include "render/Compositor.h"
#include "render/Screen.h"
#include "world/Elements.h"
#include "world/ProgramProcess.h"
#include "world/SystemDock.h"

class NSRunningApplication;

namespace sim {

class World;

// One line per notable event, with the virtual time in seconds since the start.
class Transcript {
 public:
  explicit Transcript(Kernel& kernel) : kernel_(kernel) {}
  void add(const std::string& what);
  const std::vector<std::string>& lines() const { return lines_; }
  std::string text() const;
  // Lines containing a piece of text, in order.
  std::vector<std::string> matching(const std::string& piece) const;
  bool contains(const std::string& piece) const { return !matching(piece).empty(); }
  // Told every line as it is added (mirelo-sim prints them).
  std::function<void(const std::string& line)> echo;

 private:
  Kernel& kernel_;
  std::vector<std::string> lines_;
};

// Virtual time that operations of the simulated machine take, in seconds.
struct Costs {
  double accessibilityRead = 0.001;  // one accessibility request that is answered
  double capture = 0.15;             // the screen-capture tool, start to exit
  double toolRun = 0.02;             // other command-line tools
  // A screenshot the user starts with ⌘⇧4 or ⌘⇧5 (picking an area or a window, or
  // recording): its "screencapture" process runs this long.
  double userCapture = 3;
};

// What the screen-capture tool does when it runs to its end: write a picture of what
// the bar shows, fail (exit status 1, no file), or write a file that is no picture.
enum class CaptureResult { Picture, Fails, Unreadable };
// The names world files and scripts give them ("picture", "fails", "unreadable"); none
// for another name.
std::optional<CaptureResult> CaptureResultNamed(const std::string& name);
const char* CaptureResultName(CaptureResult result);

struct Screen {
  CGRect frame;
  CGDirectDisplayID display = 1;
  bool builtin = false;
  CGSize sizeMM;
  // The part windows may use (global screen points, y up); none: the frame without the
  // menu bar (on the primary screen) and the system Dock (on the screen it is on).
  std::optional<CGRect> visibleFrame;

  // Where the pointer can be on it, in global points: x from minX to maxX − 1, y from
  // its bottom row, minY + 1 (the window server's last row, where a warp to the bottom
  // lands), to maxY − 1.
  double lowestPointerY() const { return frame.minY() + 1; }
  bool holdsPointer(CGPoint p) const;
  CGPoint pointerWithin(CGPoint p) const;
};

// How an application answers the system's requests to hide and to quit.
struct AppBehaviour {
  // Hide requests it lets pass before one hides it (a busy application misses some).
  int ignoresHides = 0;
  // Seconds from a quit request to its end (it saves and closes first).
  double quitsAfter = 0;
  // It stops to ask whether to save changes instead of quitting; only a forced quit
  // ends it.
  bool asksToSave = false;
};

// Another application on the machine.
struct SimApp {
  ProcessID pid = 0;
  std::string bundleID;  // empty: none
  std::string bundlePath;
  std::string executablePath;
  std::string name;
  NSApplicationActivationPolicy policy = NSApplicationActivationPolicy::Regular;
  bool hidden = false;
  bool terminated = false;
  bool quitting = false;  // asked to quit; it ends when its behaviour says
  // Answers no accessibility request: each read fails when its timeout runs out.
  bool unresponsive = false;
  // Seconds each accessibility request to it takes (0: the machine's cost); a request
  // whose timeout is shorter fails when the timeout runs out.
  double answersAfter = 0;
  // Accessibility requests it answers with a failure (kAXErrorCannotComplete) in the
  // usual time: attribute names, and "actionNames" for its elements' action names. What
  // such a request leaves in its out-parameter is no answer: the simulated system leaves
  // there what the request would have given, as a stale value would lie, so that a
  // caller reading it after a failure acts on something the application never said.
  std::set<std::string, std::less<>> failingRequests;
  // Its bar, shown while it is the frontmost application: one top-level element.
  ElementPtr bar;
  // A bar it presents system-modal over everything (full width), while presented.
  ElementPtr modalBar;
  bool modalPresented = false;
  // Its own timers, in seconds after it starts running: it presents its modal bar
  // (bringing it to the front again when it is up) at each of `presentAt` and takes it
  // down at each of `dismissAt`; with `repeatEvery` above 0 each time comes again
  // that often.
  std::vector<double> presentAt, dismissAt;
  double repeatEvery = 0;
  // Its items in the Control Strip tray; a tap on one brings its modal bar up.
  std::vector<ElementPtr> trayItems;
  // What its application element answers for "AXChildren" (the system Dock's list).
  ElementPtr accessibilityChildren;
  // Its windows, front to back, with frames in screen points as Accessibility gives
  // them (origin at the primary screen's top left, y down); the focused and the main
  // window are indexes into them (-1: none).
  std::vector<ElementPtr> windows;
  int focusedWindow = -1;
  int mainWindow = -1;
  AppBehaviour behaviour;
  // Its icon: a PNG file of the host, else one drawn in this colour (none: a colour made
  // from its name) with the first letter of its name.
  std::string iconFile;
  std::optional<CGColor> iconColor;
  // The platform's object for it (made on first use, answers live).
  std::shared_ptr<NSRunningApplication> handle;
};
using SimAppPtr = std::shared_ptr<SimApp>;

// What a picture shows: the bar, the screen, or the screen with the bar beneath it.
enum class PictureOf { Bar, Screen, Both };
// The names scripts and options give them ("bar", "screen", "both"); none for another.
std::optional<PictureOf> PictureOfNamed(const std::string& name);

// The Touch Bar's presentation mode (the system's setting "PresentationModeGlobal").
enum class PresentationMode { AppWithControlStrip, App, FullControlStrip, FunctionKeys };
PresentationMode ParsePresentationMode(const std::string& text);
const char* PresentationModeName(PresentationMode mode);

// A bar presented system-modal: one of the program's (with its window of views) or
// an application's (an element tree).
struct ModalBar {
  std::shared_ptr<NSTouchBar> bar;   // the program's
  std::shared_ptr<NSWindow> window;  // the program's bar laid out in a window
  std::optional<std::string> tray;
  std::int64_t placement = 1;  // as the program presented it
  SimAppPtr app;               // an application's
  bool isProgram() const { return static_cast<bool>(bar); }
};

// A function row the program activated: its view over the whole bar, on top.
struct ActiveRow {
  const NSFunctionRow* row = nullptr;
  std::shared_ptr<NSWindow> window;
};

// An item of the program's in the Control Strip tray.
struct TrayRegistration {
  std::shared_ptr<NSTouchBarItem> item;
  bool present = false;  // marked present with DFRElementSetControlStripPresenceForIdentifier
};

// What a finger touches.
struct TouchTarget {
  enum class Kind { Nothing, ProgramView, AppElement, FunctionKey, ControlStripButton, Tray };
  Kind kind = Kind::Nothing;
  std::shared_ptr<NSWindow> window;  // a program bar's or row's window
  NSView* view = nullptr;            // the program's view under the finger
  std::weak_ptr<NSView> viewRef;
  SimAppPtr app;    // the element's application
  ElementPtr root;  // its top-level element
  ElementHit hit;
  int functionKey = 0;         // 1 ... 12
  std::string label;           // what the transcript calls it
  std::string trayIdentifier;  // a program tray item
};

struct Finger {
  std::uint64_t id = 0;
  double x = 0, downX = 0;
  TouchTarget target;
  double startOffset = 0;  // the touched list's offset when the finger landed
  Nanos downAt = 0;
  // Where the finger was lately (time, x), for its speed when it lifts.
  std::vector<std::pair<Nanos, double>> trail;
  // Its moves, for the transcript's one line per stroke.
  int moves = 0;
  double firstMoveX = 0;
};

// What the bar is: its settings as a world file gives them. The server starts from
// them; the mode and the close box change while the machine runs.
struct BarSettings {
  // The bar's size in points (2 pixels each).
  CGSize size{1085, 30};
  // When it appears: seconds after the start (0: at once); negative: never.
  double appearsAfter = 0;
  PresentationMode mode = PresentationMode::AppWithControlStrip;
  double controlStripWidth = 250;
  // The brightness the brightness client reports.
  double nits = 420;
  // The system answers the private presentation and tray class methods.
  bool privateMethods = true;
  // System-modal bars show a close box.
  bool closeBoxShown = true;
};

// One layer of what the bar shows. The stack of layers, back to front, is built in
// one place; the pictures draw it and touches are routed through it.
struct BarLayer {
  enum class Kind {
    AppBar,         // the frontmost application's bar in the base layout (none: empty)
    ControlStrip,   // the Control Strip, at the right end or expanded over the bar
    FunctionKeys,   // F1 to F12 (the mode, or Fn held)
    AppModal,       // an application's bar presented over the whole bar
    ProgramWindow,  // one of the program's presented bars, or an activated function row
  };
  Kind kind = Kind::AppBar;
  CGRect region;  // the part of the bar it covers
  SimAppPtr app;  // AppBar, ControlStrip, AppModal
  ElementPtr root;
  std::shared_ptr<NSWindow> window;  // ProgramWindow
  std::string label;                 // ProgramWindow: what the transcript calls it
  // A touch at an x outside `region` passes to the layers behind; every other layer
  // takes any x (the Control Strip covers only its own range).
  bool takesTouchAt(double x) const;
};

class TouchBarServer : public BarSettings {
 public:
  explicit TouchBarServer(World& world) : world_(world) {}

  // The settings as a world file gives them (the server's own copy).
  BarSettings& settings() { return *this; }

  bool fnHeld = false;
  bool asleep = false;
  // Properties the program set on its window-server connection.
  PlistDict connectionProperties;

  bool present() const;
  CGRect placementRect(std::int64_t placement) const;
  bool placementVisible(std::int64_t placement) const;
  // The x range of the Control Strip while the base layout shows it.
  CGRect controlStripRect() const;
  bool baseShowsControlStrip() const;

  // Presentation.
  void presentProgramBar(const std::shared_ptr<NSTouchBar>& bar, std::optional<std::string> tray,
                         std::int64_t placement = 1);
  void dismissProgramBar(const std::shared_ptr<NSTouchBar>& bar);
  void presentAppBar(const SimAppPtr& app);
  void dismissAppBar(const SimAppPtr& app);
  void activateRow(const NSFunctionRow* row, const std::shared_ptr<NSViewController>& controller);
  void deactivateRow(const NSFunctionRow* row);
  const std::vector<ModalBar>& modalStack() const { return modal_; }
  // The program's system-modal bars show only over a base layout other than F1 to F12:
  // in the mode that shows only the function keys they stay in the stack unseen.
  bool programBarsShow() const;
  // One of the program's bars is the front-most system-modal bar and shows.
  bool programBarVisible(const std::shared_ptr<NSTouchBar>& bar) const;
  const std::vector<ActiveRow>& rows() const { return rows_; }
  // Lays a program bar's items out in its window again (after the views changed).
  void layoutProgramBar(ModalBar& entry);

  // The Control Strip tray.
  std::vector<std::pair<std::string, TrayRegistration>> tray;

  void addTrayItem(const std::shared_ptr<NSTouchBarItem>& item);
  void removeTrayItem(const std::shared_ptr<NSTouchBarItem>& item);
  void setTrayPresence(const std::string& identifier, bool present);
  // The Control Strip process restarted: its tray is empty (World::restartControlStrip
  // does the rest).
  void trayEmptied();
  // The server forgets the program's system-modal bars (and with `trayToo` its tray
  // items): the program must present them again. `why` goes in the transcript.
  void forgetProgramBars(bool trayToo, const std::string& why);

  // Touches: posted by the program (id 0, at its point) or real fingers of a script
  // (half-way up the bar).
  void touch(std::uint64_t finger, std::int64_t activity, double x);
  void touch(std::uint64_t finger, std::int64_t activity, double x, double y);
  // Why the bar let a touch go by.
  enum class Ignored {
    No,
    NoBar,        // the bar has not appeared yet
    Asleep,       // the bar sleeps
    AlreadyDown,  // a finger-down while that finger is already down
    NotDown,      // a move or an up of a finger that is not down
  };
  // Every touch event the bar received, in order, taken or not.
  struct Received {
    double seconds = 0;  // virtual time since the start
    std::uint64_t finger = 0;
    std::int64_t activity = 0;  // kDFRFingerDown, kDFRFingerMoved or kDFRFingerUp
    double x = 0;
    double y = 0;          // as posted (bar points, up from the bottom)
    std::string target;    // what it landed on ("Mirelo ..." for the program's own bars)
    bool ignored = false;  // the bar did not take it (see `why`)
    Ignored why = Ignored::No;
    // It landed on one of the program's presented bars or activated rows.
    bool onProgramBar = false;
  };
  std::vector<Received> received;
  // Told of every touch as the bar receives it, after it is recorded (the invariant
  // checker looks at the program at that moment).
  std::function<void(const Received&)> touchObserver;
  // The placements the program named, by call ("present", "rect", "visible") and
  // placement, with how often.
  std::map<std::pair<std::string, std::int64_t>, std::uint64_t> placementArguments;
  void placementNamed(const std::string& call, std::int64_t placement) {
    ++placementArguments[{call, placement}];
  }
  // A finger (0: the one the program posts) is down on the bar now.
  bool fingerIsDown(std::uint64_t finger) const { return fingers_.count(finger) != 0; }
  // Lays out the program's presented bars whose views changed (after each main-thread turn).
  void layoutIfNeeded();
  // What shows now, back to front: the base layout of the mode (the frontmost
  // application's bar and the Control Strip, the expanded Control Strip, or F1 to F12),
  // F1 to F12 while Fn is held, the system-modal bars (the last presented in front),
  // the activated function rows.
  std::vector<BarLayer> stack() const;
  // What is in front at x now: the front-most layer that takes a touch there.
  TouchTarget targetAt(double x) const;
  // The application whose bar the base layout shows (the frontmost), if any.
  SimAppPtr baseApp() const;
  // What the base layout shows of it: its bar, or the input method's candidate bar
  // while it composes.
  ElementPtr baseRoot() const;
  // Who owns the bar now, as the transcript says it: the front-most system-modal bar
  // or function row, else the base layout ("Notes", "the Control Strip", "F1 to F12").
  std::string ownerLabel() const;
  // After a change of what shows: a transcript line "bar owner: ..." when the owner
  // changed.
  void noteOwner();
  // The owner as the machine starts, taken without a line: only changes are told.
  void takeOwner() { owner_ = ownerLabel(); }

  // What shows now, as the compositor draws it.
  BarScene scene() const;
  // Told after every change of what is presented ("presented", "dismissed",
  // "row activated", ...), for tests that look at the bar at that moment.
  std::function<void(const std::string& change)> observer;

  // Sleep: the bar goes dark and ignores touches until a key is pressed.
  void sleep();
  void wake();
  std::int64_t status() const { return asleep ? std::int64_t{kDFRStatusAsleep} : 0; }

 private:
  void fingerDown(Finger& f);
  void fingerMoved(Finger& f);
  void fingerUp(Finger& f);
  // The one transcript line of a stroke's moves: the count and the first and last x.
  void summariseMoves(const Finger& f);
  // A list after a stroke on it: where its content is, and the glide of a list that
  // glides when the finger lifted while still moving.
  void listAfterStroke(const Finger& f);
  void startGlide(const SimAppPtr& app, const ElementPtr& list, double speed);
  void glideFrame(const SimAppPtr& app, const ElementPtr& list, std::uint64_t generation);
  void endGlide(const SimAppPtr& app, const ElementPtr& list, const std::string& why);
  std::shared_ptr<NSWindow> makeBarWindow(const std::string& role) const;

  World& world_;
  std::vector<ModalBar> modal_;
  std::vector<ActiveRow> rows_;
  std::map<std::uint64_t, Finger> fingers_;
  std::string owner_;  // the owner last written to the transcript
};

// The pointer, buttons and keys (the cursor as the program sets it is its process's).
struct InputState {
  CGPoint location{720, 450};
  std::uint64_t buttons = 0;
  std::uint64_t modifiers = 0;
  // The program's window the left button went down in: while the button is held, the
  // drags and the release go to it wherever the pointer is, as the window server does.
  std::weak_ptr<NSWindow> leftButtonWindow;
  double lastKeyDown = -1e9;       // reference seconds
  double lastFlagsChanged = -1e9;  // reference seconds
};

// The program's login item (the main application service) and how the system answers.
struct LoginItemWorld {
  SMAppServiceStatus status = SMAppServiceStatus::NotRegistered;
  // What registering does: "enable", "requireApproval" or "fail".
  std::string onRegister = "enable";
  // What unregistering does: "ok" or "fail".
  std::string onUnregister = "ok";
  std::string errorText = "The operation couldn’t be completed.";
};

// A child process: one of the program's tools, or a process of the system's.
struct SimProcess {
  ProcessID pid = 0;
  std::string path;
  std::vector<std::string> arguments;
  bool running = true;
  int status = 0;
  bool signalled = false;
  std::shared_ptr<Signal> exited;
  std::function<void(SimProcess&)> onExit;  // what the tool does when it finishes normally
};
using SimProcessPtr = std::shared_ptr<SimProcess>;

// An input method. While the frontmost application composes text (from a letter typed
// without Command or Control), its bar is the input method's candidate bar: a
// disclosure triangle that folds and opens it (`toggleDescription` is its
// description), the letters typed, and, while it is open, the candidates. Space or
// return commits the first candidate, escape cancels, a candidate pressed (by a finger
// or through accessibility) is committed; the composition also ends when another
// application comes to the front.
struct InputMethod {
  std::string name;
  std::vector<std::string> candidates;
  std::string toggleDescription = "Candidates";
  bool open = false;  // the candidate strip is open when composing begins
  // Made and laid out by the world.
  ElementPtr bar, toggle, composedText;
  SimAppPtr composingIn;  // none: nothing is being composed
  std::string composed;   // the letters typed so far
};

// The platform's object for a simulated application (made once, answers live).
std::shared_ptr<NSRunningApplication> RunningApplicationFor(const SimAppPtr& app);

// The attributes the simulated machine answers through accessibility, known by number
// so that a read costs no comparison of names after the first.
enum class AXAttribute : std::uint8_t {
  Role,
  Subrole,
  Title,
  Description,
  Position,
  Size,
  Children,
  Value,
  URL,
  StatusLabel,
  FocusedWindow,
  MainWindow,
  Windows,
  FunctionRowTopLevelElements,
  Other,  // any other name
};
AXAttribute AXAttributeNamed(std::string_view name);

// The program's attribute reads counted by attribute name: the known attributes in
// fixed slots (tens of thousands of reads a session), any other name in a map.
class AccessibilityReadCounts {
 public:
  void add(AXAttribute attribute, std::string_view name) {
    if (attribute == AXAttribute::Other)
      ++others_[std::string(name)];
    else
      ++known_[static_cast<std::size_t>(attribute)];
  }
  // Reads of the attribute named `name` so far (0: none).
  std::uint64_t operator[](std::string_view name) const;

 private:
  std::array<std::uint64_t, static_cast<std::size_t>(AXAttribute::Other)> known_{};
  std::map<std::string, std::uint64_t, std::less<>> others_;
};

class World {
 public:
  World(Kernel& kernel, std::filesystem::path home);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& current();
  static bool exists();

  Kernel& kernel;
  Transcript transcript;
  Costs costs;
  CaptureResult captureResult = CaptureResult::Picture;
  // The capture tool keeps its pictures in memory and writes a short stand-in file that
  // only the simulated machine's picture reader understands (it gives back the kept
  // pixels, as it would from the PNG). For runs where nobody but the program looks at
  // the file and thousands of them run (the soak); a replay writes real PNGs.
  bool capturesInMemory = false;
  // Tools (by path) that fail: each run exits with status 1 without doing its work.
  std::set<std::string> failingTools;
  // Accessibility requests the program made (answered or not), and its attribute reads
  // by attribute name.
  std::uint64_t accessibilityRequests = 0;
  AccessibilityReadCounts accessibilityReads;
  // Each attribute read, while `recordsAccessibilityReads` is on: the element (its
  // application and node, an item of a list) and the attribute.
  struct AccessibilityRead {
    ProcessID pid = 0;
    const Element* node = nullptr;  // none: the application element
    long item = -1;
    std::string attribute;
  };
  bool recordsAccessibilityReads = false;
  std::vector<AccessibilityRead> accessibilityReadLog;

  // ---- machine
  std::vector<Screen> screens;
  InputState input;
  TouchBarServer bar{*this};
  bool trusted = true;
  LoginItemWorld loginItem;
  // The user's home folder: a real folder, seen by the program under its real path.
  std::filesystem::path home;
  // The system Dock (no process unless the world has one).
  SystemDock dock{*this};
  // Other applications' preferences by application identifier.
  std::map<std::string, PlistDict> preferences;
  std::optional<PlistValue> CFPreferencesValue(const std::string& app,
                                               const std::string& key) const;

  // ---- applications (launch order); the program's own record is among them
  std::vector<SimAppPtr> apps;
  SimAppPtr frontmost;  // none: no application is active
  SimAppPtr controlStrip;
  SimAppPtr touchBarAgent;
  SimAppPtr programApp;
  // A process id no process of the machine has had.
  ProcessID newPid() { return nextPid_++; }
  // Applications that can be opened by location but are not running.
  std::map<std::string, SimApp> installedApps;
  SimAppPtr appByPid(ProcessID pid) const;
  // The same application without a counted handle (apps are never removed from `apps`,
  // so it lives as long as the world): for requests asked tens of thousands of times.
  SimApp* liveAppWithPid(ProcessID pid) const;
  SimAppPtr appByBundleID(const std::string& id) const;
  SimAppPtr appByName(const std::string& name) const;
  // Launches an application (it becomes frontmost unless it is a background one).
  SimAppPtr launch(SimAppPtr app, bool activate = true);
  void quit(const SimAppPtr& app);
  void activate(const SimAppPtr& app);
  void hide(const SimAppPtr& app);
  void unhide(const SimAppPtr& app);
  // An application lays out its bar again: the element of that name (in its bar or
  // the bar it presents over the whole bar) moves to a new frame. False when it has
  // no such element.
  bool moveElement(const SimAppPtr& app, const std::string& element, CGRect frame);
  // Requests another process makes of an application, answered as its behaviour says:
  // a hide it may let pass, a quit that may take a while or stop to ask about unsaved
  // changes, and a forced quit that always ends it.
  void requestHide(const SimAppPtr& app);
  void requestQuit(const SimAppPtr& app);
  void forceQuit(const SimAppPtr& app);
  // Opens an application by its bundle's location, as the workspace or the Dock does:
  // brings its running process forward, or launches it when it is installed there.
  // False when nothing can be opened there.
  bool openApplication(const std::string& bundlePath, bool activate = true);
  // Opens the user's trash folder in Finder.
  void openTrash();
  // The user moves or resizes a window; screen points, y down.
  void setWindowFrame(const SimAppPtr& app, Element& window, const CGRect& frame);
  // The application whose bundle is at a path (links resolved), running first, then
  // installed; none when there is none.
  const SimApp* appAtPath(const std::string& bundlePath) const;
  // The Control Strip's element tree, rebuilt from the tray and the mode.
  void rebuildControlStrip();
  // Posts a workspace notification to the program.
  void workspaceNotification(const std::string& name, const SimAppPtr& app);
  // Tells the program's observations of the running list.
  void runningListChanged();

  // ---- the machine's files
  // The home is seen as it is on the host; every other absolute path of the machine
  // (/Applications, /System/Library/CoreServices, ...) lives in `root`, a folder made for
  // this machine and removed with it. Symbolic links are read in the machine's terms.
  std::filesystem::path root;
  // Where a path of the machine is on the host.
  std::filesystem::path hostPath(const std::string& path) const;
  // An absolute path with the links of its existing part resolved; the rest as written.
  std::string resolveLinks(const std::string& path) const;
  bool fileExists(const std::string& path) const;
  // When a file's contents last changed, in reference seconds (none: no such file).
  std::optional<double> modificationDate(const std::string& path) const;
  // Puts an application's bundle on the disk (folders, Info.plist, an executable);
  // files in the home are only rewritten when their contents change, so their dates
  // stay; a bundle made elsewhere is dated now.
  void installBundle(const SimApp& app);
  // The bundle at a path changes (an update): its modification date becomes now.
  void touchBundle(const std::string& path);
  // The bundle at a path is deleted.
  void deleteBundle(const std::string& path);
  // A symbolic link at `link` to `target` (written as given: absolute in the machine's
  // terms, or relative to the link's folder).
  void makeLink(const std::string& link, const std::string& target);
  // The program's requests to resolve links, by path (a test reads how often each path
  // was asked for).
  std::map<std::string, int> linkResolutions;
  // The program's reads of files' modification dates, by path.
  std::map<std::string, int> modificationDateReads;
  // The machine's symbolic links: those in the home when the machine started, and every
  // one made since (links are made through the machine, never behind its back). A path
  // with none on its way resolves to itself without asking the host.
  std::set<std::string> links;

  // ---- screens
  // The part of a screen windows may use, in global screen points (y up).
  CGRect visibleFrameOf(const Screen& screen) const;

  // ---- the program
  // The environment the program's process starts with.
  std::map<std::string, std::string> programEnvironment;
  // The user's language, as a language tag: it orders the lists the program sorts.
  std::string language = "zh-Hans";
  // The program's process the machine runs now (there always is one; the machine
  // replaces it when it starts the program again).
  ProgramProcess& program() const { return *program_; }
  void setProgram(ProgramProcess* process) { program_ = process; }
  // A new process of the program as the world has it installed, with these
  // arguments after the program path.
  std::unique_ptr<ProgramProcess> makeProgramProcess(const std::vector<std::string>& arguments);

  // ---- settings: the system's and other applications' (world operations: every
  // change to them goes through these, with what the system does about it)
  // Sets one of another application's preferences, or removes it (no value), as its
  // settings would: the transcript says so and the system acts on it at once (the
  // bar takes up a new presentation mode).
  void setPreference(const std::string& app, const std::string& key,
                     const std::optional<PlistValue>& value);
  // Stores one, or removes it, as the `defaults` tool does: nothing acts on it until
  // its owner reads it again (the Control Strip at its next start).
  void storePreference(const std::string& app, const std::string& key,
                       const std::optional<PlistValue>& value);
  // The bar's presentation mode, set as the system's settings do.
  void setPresentationMode(PresentationMode mode);
  // The Control Strip's process starts again: a new process id, its tray empty, the
  // presentation mode read again from the system's setting.
  void restartControlStrip();
  // The Touch Bar agent starts again: a new process id, and the bar takes the
  // presentation mode the system's setting names now.
  void restartTouchBarAgent();
  void setTrusted(bool trusted);
  // The machine goes to sleep: the bar goes dark and the Touch Bar server forgets the
  // program's system-modal bars and tray items, as it does over a sleep.
  void sleepMachine();
  // It wakes: the bar lights up and the workspace tells the program that the machine
  // and its screens woke.
  void wakeMachine();
  // The screen locks: the login window takes the bar, and the program's system-modal
  // bars are gone.
  void lockScreen();
  // The user unlocks it: "com.apple.screenIsUnlocked" goes out to every process.
  void unlockScreen();
  // Another user's session comes to the front (the program's bars are gone), and later
  // this one comes back (the workspace tells the session became active).
  void leaveSession();
  void returnToSession();
  // The screen-capture tool answers this way from its next run on.
  void setCaptureResult(CaptureResult result);
  // Another process changes the program's own user defaults while it runs (a value
  // for each key; none removes it): they are stored, the running program reads them at
  // once and hears NSUserDefaultsDidChangeNotification, as from the platform.
  void changeProgramDefaults(const std::map<std::string, std::optional<PlistValue>>& changes);
  // The program's user-defaults file in the home folder.
  std::filesystem::path defaultsPath() const;

  // ---- input from the script (delivered on the main thread)
  void movePointer(double dx, double dy);
  // The pointer set down at a screen point without moving there (the mouse lifted and
  // put down, as the machine starts with it): no event, nothing for the program to see
  // until the next motion. A point off every screen is taken to the nearest point of
  // the first screen.
  void placePointer(CGPoint p);
  void mouseButton(int button, bool down);
  // A wheel turn: precise deltas in points, or notched deltas in lines. A notched
  // wheel's Core Graphics form carries whole line counts ({horizontal, vertical}):
  // the deltas by default, or counts of their own (a wheel that accelerates reports
  // more lines than it turned, or none for a part of a notch).
  void wheel(double dx, double dy, bool precise, std::uint64_t phase = 0,
             std::uint64_t momentumPhase = 0,
             std::optional<std::array<std::int64_t, 2>> lines = std::nullopt);
  // A key goes down; the screenshot shortcuts (⌘⇧3 to ⌘⇧6) start the system's
  // "screencapture" first, as the system does.
  void keyDown(std::uint16_t keyCode, std::uint64_t modifiers);
  void setModifiers(std::uint64_t modifiers);
  // Delivers an event to the program's monitors (local when over one of its windows
  // that takes mouse events, else global).
  void deliver(const std::shared_ptr<NSEvent>& event, bool overProgramWindow,
               const std::shared_ptr<NSWindow>& window);
  // The program's visible window under a screen point that receives mouse events.
  std::shared_ptr<NSWindow> programWindowAt(CGPoint p) const;
  const Screen* screenAt(CGPoint p) const;
  // The screen whose pointer positions include p (see Screen::holdsPointer).
  const Screen* pointerScreenAt(CGPoint p) const;
  CGRect primaryFrame() const;
  bool cursorVisible() const { return program().cursor.hideCount <= 0; }

  // ---- menus
  // Opens a menu as the user would (its delegate fills it; the transcript lists its
  // items with their check marks) and chooses the item at a path of titles through
  // submenus. False when an item is missing or disabled.
  bool chooseMenuItem(NSMenu& menu, const std::vector<std::string>& path);
  // Opens the program's status menu and chooses an item.
  bool chooseStatusMenuItem(const std::vector<std::string>& path);
  // A menu the program pops up: the next queued choice is made in it, or it is
  // dismissed without one.
  bool popUpMenu(NSMenu& menu, CGPoint location);
  // The user's answers for what the program asks next.
  void queueMenuChoice(std::vector<std::string> path);
  void queueAlertAnswer(std::string title);
  // Opens the program's status menu and leaves it open (its delegate fills it; the
  // transcript lists its items), with the submenus along a path of titles open beside
  // it. False, with nothing left open, when an item on the path is missing or has no
  // submenu. An open menu closes first.
  bool openStatusMenu(const std::vector<std::string>& submenus);
  // Closes the open menu without a choice; false when none is open.
  bool dismissMenu();
  // The program's next alerts without a queued answer stay on the screen, the program
  // waiting in them, until answerAlert clicks one of their buttons.
  void holdAlerts(bool hold);
  // Clicks the button of that title in the front-most alert held open; false (with a
  // transcript line) when no alert is open or it has no such button.
  bool answerAlert(const std::string& title);

  // ---- processes
  std::vector<SimProcessPtr> processes;
  // Every run of the screen-capture tool: when it started and ended (virtual seconds
  // since the start; ended < 0 while it runs) and whether it wrote a picture of the bar.
  struct CaptureRun {
    ProcessID pid = 0;
    double started = 0;
    double ended = -1;
    bool picture = false;
    // A finger the program posted was down at some moment while it ran.
    bool underPostedFinger = false;
  };
  std::vector<CaptureRun> captureRuns;
  SimProcessPtr startProcess(const std::string& path, const std::vector<std::string>& args,
                             std::string* error);
  void endProcess(const SimProcessPtr& p, int status, bool signalled);
  // Every process of the machine (launchd, the applications, running tools) and a
  // process's name (its executable's file name), none when there is no such process.
  std::vector<ProcessID> processIDs() const;
  std::optional<std::string> processName(ProcessID pid) const;

  // ---- distributed notifications (between the program and the scripted apps)
  // Delivers to the program's observers on the main queue.
  void postDistributed(const std::string& name, const std::string& object, const std::string& from);
  // An application answers each position the program posts ("local.mirelo.pointer")
  // with "local.mirelo.hold": "1" when the position's bar x lies in one of its ranges
  // (x0 <= x < x1), "0" otherwise, `answerAfter` seconds later.
  void answerPointerPosts(const std::string& app, std::vector<std::pair<double, double>> ranges,
                          double answerAfter);
  // An application takes its bar over the whole bar down when the program posts
  // "local.mirelo.operating" "1" (the user operates the bar, or types) and puts it up
  // again on "0" if it took it down, `answerAfter` seconds later.
  void yieldWhileOperating(const std::string& app, double answerAfter);

  // ---- other applications' own doings
  // Starts an application's own timers (its `presentAt`, `dismissAt`), counted from now.
  void startAppTimers(const SimAppPtr& app);
  // An element of an application's bar fired (a finger lifted on it, or it was pressed
  // through accessibility): the input method's toggle folds or opens the candidate
  // strip, a candidate is committed.
  void elementFired(const SimAppPtr& app, const Element& element);

  // ---- the input method
  std::optional<InputMethod> inputMethod;
  // The application composes with the input method now.
  bool composingIn(const SimAppPtr& app) const;
  // A key went down: letters compose, space and return commit, escape cancels.
  void inputMethodKey(std::uint16_t keyCode, std::uint64_t modifiers);
  // Lays the candidate bar out for the bar's size and mode, its strip open or folded.
  void layoutCandidateBar();
  // The composition ends, with a candidate committed or (none) cancelled.
  void endComposition(const std::optional<std::string>& committed);

  // ---- pictures and notes
  // What the bar shows now, and its picture (none before the bar has appeared).
  BarScene scene() const;
  std::shared_ptr<NSBitmapImageRep> picture() const;
  // The same picture, possibly shared with the last one drawn (see BarPicture).
  std::shared_ptr<const NSBitmapImageRep> sharedPicture() const;
  // What the built-in screen (the first) shows now, and its picture.
  ScreenScene screenScene() const;
  std::shared_ptr<NSBitmapImageRep> screenPicture(double pixelsPerPoint = kPixelsPerPoint) const;
  // A picture of the bar, the screen, or both (none: the bar is asked for before it has
  // appeared), at 2 pixels per point or 1 (the bar's picture then halved).
  std::shared_ptr<NSBitmapImageRep> pictureOf(PictureOf of, double pixelsPerPoint = 2) const;
  // Screen pictures outline the program's windows and panels, clear ones included.
  bool outlinesPanels = false;
  std::vector<FilmFrame> film;
  void takeFilmFrame(const std::string& label, PictureOf of = PictureOf::Bar);
  void note(const std::string& text);

 private:
  void ensureHome();
  void startUserScreenshot(std::uint16_t keyCode, std::uint64_t modifiers);
  // Makes the bar show the mode the system's setting names.
  void applyPresentationMode();
  // Lines the transcript gets when a menu opens: its items and their check marks.
  void menuOpened(NSMenu& menu);

  ProgramProcess* program_ = nullptr;
  void findLinksInHome();
  // The machine's root folder was made by this world (and goes with it).
  bool ownsRoot_ = false;
  ProcessID nextPid_ = 300;
  // Scripted applications that hear what the program posts.
  std::vector<std::function<void(const std::string& name, const std::string& object)>>
      programPostListeners_;
};

}  // namespace sim
