// The simulated MacBook Pro: everything outside the program that the platform layer
// talks to. One World exists at a time, beside its kernel; the platform functions
// reach it through World::current(). Only one thread runs at a time (the kernel's
// baton), so the world needs no locks.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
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
#include "world/Elements.h"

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
};

struct Screen {
  CGRect frame;
  CGDirectDisplayID display = 1;
  bool builtin = false;
  CGSize sizeMM;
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
  // Answers no accessibility request: each read fails when its timeout runs out.
  bool unresponsive = false;
  // Its bar, shown while it is the frontmost application: one top-level element.
  ElementPtr bar;
  // A bar it presents system-modal over everything (full width), while presented.
  ElementPtr modalBar;
  bool modalPresented = false;
  // Its items in the Control Strip tray; a tap on one brings its modal bar up.
  std::vector<ElementPtr> trayItems;
  // What its application element answers for "AXChildren" (the system Dock's list).
  ElementPtr accessibilityChildren;
  // The platform's object for it (made on first use, answers live).
  std::shared_ptr<NSRunningApplication> handle;
};
using SimAppPtr = std::shared_ptr<SimApp>;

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
  SimAppPtr app;  // an application's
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
};

class TouchBarServer {
 public:
  explicit TouchBarServer(World& world) : world_(world) {}

  // The bar's size in points, and when it appears (seconds after the start; 0 at
  // once; negative: never).
  CGSize size{1085, 30};
  double appearsAfter = 0;
  double controlStripWidth = 250;
  PresentationMode mode = PresentationMode::AppWithControlStrip;
  bool fnHeld = false;
  bool asleep = false;
  double nits = 420;
  bool closeBoxShown = true;
  // The system answers the private presentation and tray class methods.
  bool privateMethods = true;
  // Properties the program set on its window-server connection.
  PlistDict connectionProperties;

  bool present() const;
  CGRect placementRect(std::int64_t placement) const;
  bool placementVisible(std::int64_t placement) const;
  // The x range of the Control Strip while the base layout shows it.
  CGRect controlStripRect() const;
  bool baseShowsControlStrip() const;

  // Presentation.
  void presentProgramBar(const std::shared_ptr<NSTouchBar>& bar, std::optional<std::string> tray);
  void dismissProgramBar(const std::shared_ptr<NSTouchBar>& bar);
  void presentAppBar(const SimAppPtr& app);
  void dismissAppBar(const SimAppPtr& app);
  void activateRow(const NSFunctionRow* row, const std::shared_ptr<NSViewController>& controller);
  void deactivateRow(const NSFunctionRow* row);
  const std::vector<ModalBar>& modalStack() const { return modal_; }
  const std::vector<ActiveRow>& rows() const { return rows_; }
  // Lays a program bar's items out in its window again (after the views changed).
  void layoutProgramBar(ModalBar& entry);

  // The Control Strip tray.
  std::vector<std::pair<std::string, TrayRegistration>> tray;
  void addTrayItem(const std::shared_ptr<NSTouchBarItem>& item);
  void removeTrayItem(const std::shared_ptr<NSTouchBarItem>& item);
  void setTrayPresence(const std::string& identifier, bool present);
  // The Control Strip process restarted: its tray is empty.
  void controlStripRestarted();

  // Touches: posted by the program (id 0) or real fingers of a script.
  void touch(std::uint64_t finger, std::int64_t activity, double x);
  // Every touch event the bar received, in order.
  struct Received {
    double seconds = 0;  // virtual time since the start
    std::uint64_t finger = 0;
    std::int64_t activity = 0;  // kDFRFingerDown, kDFRFingerMoved or kDFRFingerUp
    double x = 0;
    std::string target;    // what it landed on ("Mirelo ..." for the program's own bars)
    bool ignored = false;  // the bar was asleep
  };
  std::vector<Received> received;
  // Lays out the program's presented bars whose views changed (after each main-thread turn).
  void layoutIfNeeded();
  // What is in front at x now.
  TouchTarget targetAt(double x) const;
  // The application whose bar the base layout shows (the frontmost), if any.
  SimAppPtr baseApp() const;

  // What shows now, back to front.
  BarScene scene() const;
  // Told after every change of what is presented ("presented", "dismissed",
  // "row activated", ...), for tests that look at the bar at that moment.
  std::function<void(const std::string& change)> observer;

  // Sleep: the bar goes dark and ignores touches until a key is pressed.
  void sleep();
  void wake();
  std::int64_t status() const { return asleep ? kDFRStatusAsleep : 0; }

 private:
  void fingerDown(Finger& f);
  void fingerMoved(Finger& f);
  void fingerUp(Finger& f);
  std::shared_ptr<NSWindow> makeBarWindow(const std::string& role) const;

  World& world_;
  std::vector<ModalBar> modal_;
  std::vector<ActiveRow> rows_;
  std::map<std::uint64_t, Finger> fingers_;
};

// An event monitor the program installed.
struct EventMonitor {
  bool global = true;
  NSEventMask mask = 0;
  std::function<void(const NSEvent&)> globalHandler;
  std::function<std::shared_ptr<NSEvent>(const std::shared_ptr<NSEvent>&)> localHandler;
  bool removed = false;
};

// The pointer, buttons, keys and the screen cursor.
struct InputState {
  CGPoint location{720, 450};
  std::uint64_t buttons = 0;
  std::uint64_t modifiers = 0;
  int cursorHideCount = 0;
  bool mouseAssociated = true;
  std::string cursorName = "arrow";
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

// The platform's object for a simulated application (made once, answers live).
std::shared_ptr<NSRunningApplication> RunningApplicationFor(const SimAppPtr& app);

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
  // Accessibility requests the program made (answered or not).
  std::uint64_t accessibilityRequests = 0;

  // ---- machine
  std::vector<Screen> screens;
  InputState input;
  TouchBarServer bar{*this};
  bool trusted = true;
  LoginItemWorld loginItem;
  std::filesystem::path home;
  // Other applications' preferences by application identifier.
  std::map<std::string, PlistDict> preferences;
  std::optional<PlistValue> CFPreferencesValue(const std::string& app,
                                               const std::string& key) const;

  // ---- applications (launch order); the program's own record is among them
  std::vector<SimAppPtr> apps;
  SimAppPtr frontmost;  // none: no application is active
  SimAppPtr controlStrip;
  SimAppPtr programApp;
  ProcessID nextPid = 300;
  // Applications that can be opened by location but are not running.
  std::map<std::string, SimApp> installedApps;
  SimAppPtr appByPid(ProcessID pid) const;
  SimAppPtr appByBundleID(const std::string& id) const;
  SimAppPtr appByName(const std::string& name) const;
  // Launches an application (it becomes frontmost unless it is a background one).
  SimAppPtr launch(SimAppPtr app, bool activate = true);
  void quit(const SimAppPtr& app);
  void activate(const SimAppPtr& app);
  void hide(const SimAppPtr& app);
  void unhide(const SimAppPtr& app);
  // The Control Strip's element tree, rebuilt from the tray and the mode.
  void rebuildControlStrip();
  // Posts a workspace notification to the program.
  void workspaceNotification(const std::string& name, const SimAppPtr& app);
  // Observations of the running list (the program's key-value observations).
  struct RunningObserver {
    std::function<void()> block;
    bool removed = false;
  };
  std::vector<std::shared_ptr<RunningObserver>> runningObservers;
  void runningListChanged();

  // ---- the program's process
  struct Program {
    ProcessID pid = 4242;
    std::vector<std::string> arguments{"/Applications/Mirelo.app/Contents/MacOS/Mirelo"};
    std::map<std::string, std::string> environment;
    std::string bundleID = "local.mirelo";
    std::string bundlePath;
    bool launched = false;
    bool exited = false;
    Nanos runLimit = 0;  // how far NSApplication::run runs the machine before returning
    int exitStatus = 0;
    std::vector<std::shared_ptr<EventMonitor>> monitors;
    std::vector<NSWindow*> windows;  // ordered front, back to front
    std::vector<NSStatusItem*> statusItems;
    std::shared_ptr<NSCursor> cursor;
    std::deque<std::vector<std::string>> menuChoices;  // scripted choices, title paths
    std::deque<std::string> alertAnswers;              // scripted answers, button titles
  } program;

  // ---- input from the script (delivered on the main thread)
  void movePointer(double dx, double dy);
  void mouseButton(int button, bool down);
  // A wheel turn: precise deltas in points, or notched deltas in lines.
  void wheel(double dx, double dy, bool precise, std::uint64_t phase = 0,
             std::uint64_t momentumPhase = 0);
  void keyDown(std::uint16_t keyCode, std::uint64_t modifiers);
  void setModifiers(std::uint64_t modifiers);
  // Delivers an event to the program's monitors (local when over one of its windows
  // that takes mouse events, else global).
  void deliver(const std::shared_ptr<NSEvent>& event, bool overProgramWindow,
               const std::shared_ptr<NSWindow>& window);
  // The program's visible window under a screen point that receives mouse events.
  std::shared_ptr<NSWindow> programWindowAt(CGPoint p) const;
  const Screen* screenAt(CGPoint p) const;
  CGRect primaryFrame() const;
  bool cursorVisible() const { return input.cursorHideCount <= 0; }

  // ---- menus
  // Opens a menu as the user would (its delegate fills it) and chooses the item at a
  // path of titles through submenus. False when an item is missing or disabled.
  bool chooseMenuItem(NSMenu& menu, const std::vector<std::string>& path);
  // Opens the program's status menu and chooses an item.
  bool chooseStatusMenuItem(const std::vector<std::string>& path);

  // ---- processes
  std::vector<SimProcessPtr> processes;
  SimProcessPtr startProcess(const std::string& path, const std::vector<std::string>& args,
                             std::string* error);
  void endProcess(const SimProcessPtr& p, int status, bool signalled);
  // Every process of the machine (launchd, the applications, running tools) and a
  // process's name (its executable's file name), none when there is no such process.
  std::vector<ProcessID> processIDs() const;
  std::optional<std::string> processName(ProcessID pid) const;

  // ---- distributed notifications (between the program and the scripted apps)
  struct DistributedObserver {
    std::string name;
    std::optional<std::string> object;
    std::function<void(const std::string& name, const std::string& object)> block;
    bool removed = false;
  };
  std::vector<std::shared_ptr<DistributedObserver>> distributedObservers;
  // Delivers to the program's observers on the main queue.
  void postDistributed(const std::string& name, const std::string& object, const std::string& from);
  // Scripted cooperating apps hear what the program posts.
  std::vector<std::function<void(const std::string& name, const std::string& object)>>
      programPostListeners;

  // ---- pictures
  // What the bar shows now, and its picture (none before the bar has appeared).
  BarScene scene() const;
  std::shared_ptr<NSBitmapImageRep> picture() const;
  std::vector<FilmFrame> film;
  void takeFilmFrame(const std::string& label);

  // The program's user-defaults file in the home folder.
  std::filesystem::path defaultsPath() const;

 private:
  void ensureHome();
};

}  // namespace sim
