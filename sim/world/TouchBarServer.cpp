// The simulated Touch Bar server: what shows on the bar, back to front, and where
// touches go.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Dispatch.h"
#include "world/World.h"

namespace sim {

namespace {

// Joins the bar's default item identifiers with commas inside quotes. Bars with the same
// identifiers read alike in the transcript, so entries are matched by pointer and not by this
// name.
std::string BarName(const std::shared_ptr<NSTouchBar>& bar) {
  std::string ids;
  for (const auto& id : bar->defaultItemIdentifiers())
    ids += (ids.empty() ? "" : ", ") + id;
  return "“" + ids + "”";
}

std::string Quote(const std::string& s) {
  return "“" + s + "”";
}

// The format must take exactly one double. Text beyond 63 characters is cut by snprintf, not
// written past the buffer.
std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A finger's speed when it lifts is measured over this last stretch of its touch.
constexpr double kSpeedWindow = 0.05;
// A gliding list runs on when the finger lifted faster than this (points a second),
// slows down with this time constant, one step a frame, and stops below a crawl.
constexpr double kGlideFromSpeed = 60;
// Each frame multiplies the speed by exp(-(1/60)/0.25), about 0.936. A glide that begins at 600
// points a second falls below the stop speed after about 62 frames, having run some 150 points if
// no end of the list came first.
constexpr double kGlideTimeConstant = 0.25;
constexpr double kGlideFrame = 1.0 / 60;
constexpr double kGlideStopSpeed = 10;

// The finger's mean speed (points a second) over the last kSpeedWindow of its touch,
// `now` being the lift: a finger that rested that long before lifting has none.
double SpeedAtLift(const Finger& f, Nanos now) {
  // Example: samples at 0 ms (x=100), 40 ms (x=110) and 90 ms (x=130), lifted at 100 ms with
  // x=130. The window starts at 50 ms, where the finger still stood at 110, so the speed is 20
  // points over 0.05 s, or 400 points a second.
  const Nanos window = SecondsToNanos(kSpeedWindow);
  double fromX = f.downX;
  Nanos from = f.downAt;
  for (const auto& [t, x] : f.trail)
    if (t <= now - window) {
      fromX = x;
      // The start of the window counts, not the sample's own time: the finger rested at that
      // position until its next sample. A touch shorter than the window has no such sample and is
      // measured from its down.
      from = now - window;
    }
  // A finger that went down and lifted at the same instant would otherwise divide by zero.
  if (now <= from) return 0;
  return (f.x - fromX) / (static_cast<double>(now - from) / 1e9);
}

// Where a list's content stands, for the transcript.
std::string ContentEnd(const Element& list) {
  // Tested first, because content that fits also has an offset of 0 and would read as being at its
  // start.
  if (list.maxOffset() <= 0) return " (its content fits)";
  if (list.offset <= 0) return " (at its start)";
  if (list.offset >= list.maxOffset()) return " (at its end)";
  return "";
}

// Gives, for example, the app's name, then "Button" for the role "AXButton", then the first of
// title, description and name that is not empty, and the item's number when the hit is on an item
// (negative: none).
std::string ElementLabel(const SimApp& app, const ElementHit& hit) {
  if (!hit.element) return app.name + " bar (nothing)";
  const Element& e = *hit.element;
  std::string role = AXRoleOf(e.kind);
  if (role.rfind("AX", 0) == 0) role = role.substr(2);
  std::string label = app.name + " " + role;
  std::string title = !e.title.empty() ? e.title : !e.description.empty() ? e.description : e.name;
  if (!title.empty()) label += " " + Quote(title);
  if (hit.item >= 0) label += " item " + std::to_string(hit.item);
  return label;
}

}  // namespace

bool TouchBarServer::present() const {
  // A negative time means the bar never appears; otherwise it is compared with the kernel's clock
  // in seconds.
  if (appearsAfter < 0) return false;
  return static_cast<double>(world_.kernel.now()) / 1e9 >= appearsAfter;
}

// Goes by the mode alone; whatever covers the strip at the moment is left to the callers.
bool TouchBarServer::baseShowsControlStrip() const {
  return mode == PresentationMode::AppWithControlStrip ||
         mode == PresentationMode::FullControlStrip;
}

CGRect TouchBarServer::controlStripRect() const {
  if (mode == PresentationMode::FullControlStrip) return CGRect(0, 0, size.width, size.height);
  // The minimum keeps the strip's left edge from going below 0 on a narrow bar. With a bar of 1000
  // points and a strip of 300 the strip covers 700 to 1000. The mode is not checked for a strip
  // here, so callers do that first.
  double w = std::min(controlStripWidth, size.width);
  return CGRect(size.width - w, 0, w, size.height);
}

// An empty rectangle stands for no bar yet, an unknown placement, or the Control Strip's placement
// in a mode that shows no strip.
CGRect TouchBarServer::placementRect(std::int64_t placement) const {
  if (!present()) return CGRect();
  if (placement == kDFRPlacementWholeBar) return CGRect(0, 0, size.width, size.height);
  if (placement == kDFRPlacementControlStrip)
    return baseShowsControlStrip() ? controlStripRect() : CGRect();
  return CGRect();
}

bool TouchBarServer::placementVisible(std::int64_t placement) const {
  if (!present()) return false;
  // Held fn puts the function keys over the whole base layout in stack(), the strip included.
  if (placement == kDFRPlacementControlStrip) return baseShowsControlStrip() && !fnHeld;
  if (placement == kDFRPlacementWholeBar) {
    // Another process's bar presented over the whole bar.
    for (const auto& m : modal_)
      if (!m.isProgram()) return true;
    return false;
  }
  return false;
}

// In function key mode the program's bars stay in modal_ and are merely not shown, so they come
// back when the mode changes. Bars of other applications are not bound by this.
bool TouchBarServer::programBarsShow() const {
  return mode != PresentationMode::FunctionKeys;
}

bool TouchBarServer::programBarVisible(const std::shared_ptr<NSTouchBar>& bar) const {
  if (!present() || !programBarsShow() || modal_.empty()) return false;
  // The last entry of modal_ is the front one, and a bar behind it does not show.
  return modal_.back().bar == bar;
}

SimAppPtr TouchBarServer::baseApp() const {
  if (mode != PresentationMode::App && mode != PresentationMode::AppWithControlStrip)
    return nullptr;
  auto app = world_.frontmost;
  // A frontmost application without a bar of its own still counts while the input method composes
  // in it, since baseRoot() then supplies the candidate bar.
  if (!app || app->terminated || (!app->bar && !world_.composingIn(app))) return nullptr;
  return app;
}

ElementPtr TouchBarServer::baseRoot() const {
  auto app = baseApp();
  if (!app) return nullptr;
  // While it composes, the input method's candidate bar stands in for its own.
  if (world_.composingIn(app)) return world_.inputMethod->bar;
  return app->bar;
}

// Names the front-most owner: a function row wins over the modal bars, and a modal bar is told
// together with the base it lies over, where it is the program's. The base follows the same
// precedence as stack(), with held fn above the mode's own layout.
std::string TouchBarServer::ownerLabel() const {
  if (!rows_.empty()) return "Mirelo (function row)";
  std::string base;
  if (fnHeld || mode == PresentationMode::FunctionKeys) {
    base = "F1 to F12";
  } else if (mode == PresentationMode::FullControlStrip) {
    base = "the Control Strip";
  } else if (auto app = baseApp()) {
    // The Control Strip at its side goes without saying.
    base = app->name;
    if (world_.composingIn(app)) base += " (" + world_.inputMethod->name + " candidates)";
  } else {
    base = baseShowsControlStrip() ? "the Control Strip" : "nothing";
  }
  if (modal_.empty()) return base;
  const ModalBar& front = modal_.back();
  // The mode hides the program's bar, so what the user sees is still the base.
  if (front.isProgram() && !programBarsShow()) return base;
  if (front.isProgram()) return "Mirelo (bar " + BarName(front.bar) + "), over " + base;
  return front.app->name + ", over the whole bar";
}

// Writes a line only when the label differs from the last one written, so it can be called after
// any change. The change must already be made, as the label is worked out from the current state.
void TouchBarServer::noteOwner() {
  const std::string owner = ownerLabel();
  if (owner == owner_) return;
  owner_ = owner;
  world_.transcript.add("bar owner: " + owner);
}

// ---- presentation

std::shared_ptr<NSWindow> TouchBarServer::makeBarWindow(const std::string& role) const {
  // The window spans the whole bar whatever placement was asked for. Its window, content and
  // container all start black and opaque, so the base layout is hidden until the program clears
  // them.
  CGRect f(0, 0, size.width, size.height);
  auto window = std::make_shared<NSWindow>(f, NSWindowStyleMaskBorderless,
                                           NSBackingStoreType::Buffered, false);
  window->setRole(role);
  window->setOpaque(true);
  window->setBackgroundColor(CGColor::black());
  window->setHasShadow(false);
  auto content = window->contentView();
  content->setIdentifier("bar content");
  content->setWantsLayer(true);
  content->layer()->setBackgroundColor(CGColor::black());
  content->layer()->setOpaque(true);
  // The bar's own chrome: a container for the items and, when the server shows
  // one, a close box beside it.
  auto container = std::make_shared<NSView>(f);
  container->setIdentifier("item container");
  container->setWantsLayer(true);
  container->layer()->setBackgroundColor(CGColor::black());
  container->layer()->setOpaque(true);
  // The container must be the first subview: layoutProgramBar() and activateRow() find it with
  // subviews().front(). The close box therefore goes in after it.
  content->addSubview(container);
  if (closeBoxShown) {
    auto close = std::make_shared<NSButton>();
    close->setIdentifier("close box");
    close->setTitle("×");
    close->setFrame(CGRect(0, 0, 24, size.height));
    content->addSubview(close);
  }
  return window;
}

// Places the items from left to right with 8 points between them. A width comes from the view's
// constraint, else its intrinsic size, else its present frame, and a view with none of these takes
// the rest of the bar. On a bar of 1000 points, an item of 100 followed by one without a width
// gives the second x=108 and width 892.
void TouchBarServer::layoutProgramBar(ModalBar& entry) {
  auto content = entry.window->contentView();
  if (!content || content->subviews().empty()) return;
  auto container = content->subviews().front();
  double x = 0;
  for (const auto& item : entry.bar->items()) {
    auto view = item->view();
    if (!view) continue;
    double w = NSViewNoIntrinsicMetric;
    if (view->widthConstraint())
      w = *view->widthConstraint();
    else if (view->intrinsicContentSize().width >= 0)
      w = view->intrinsicContentSize().width;
    else if (view->frame().width() > 0)
      w = view->frame().width();
    // The width starts as NSViewNoIntrinsicMetric, which is negative, so a value below 0 here
    // means that no source gave one.
    if (w < 0) w = size.width - x;
    // Each presentation makes a new window, so the views of a bar presented again still sit in the
    // old container and have to move over.
    if (view->superview() != container.get()) container->addSubview(view);
    CGRect want(x, 0, w, size.height);
    if (view->frame() != want) view->setFrame(want);
    x += w + 8;
  }
  content->layoutSubtreeIfNeeded();
}

void TouchBarServer::layoutIfNeeded() {
  // Runs pending layout inside the windows but does not place the items anew. Entries of other
  // applications have no window, as they are drawn from their elements.
  for (auto& m : modal_)
    if (m.isProgram()) {
      auto content = m.window->contentView();
      if (content) content->layoutSubtreeIfNeeded();
    }
  for (auto& r : rows_)
    if (auto content = r.window->contentView()) content->layoutSubtreeIfNeeded();
}

// Puts the bar at the end of modal_, which is the front. A bar that is already there is taken out
// first, so it has one entry at most, and it gets a new window.
void TouchBarServer::presentProgramBar(const std::shared_ptr<NSTouchBar>& bar,
                                       std::optional<std::string> trayID, std::int64_t placement) {
  bool again = false;
  for (auto it = modal_.begin(); it != modal_.end(); ++it)
    if (it->bar == bar) {
      modal_.erase(it);
      again = true;
      // The erase invalidates the iterator, so the loop must not go on.
      break;
    }
  ModalBar entry;
  entry.bar = bar;
  entry.tray = std::move(trayID);
  entry.placement = placement;
  entry.window = makeBarWindow("touch bar " + BarName(bar));
  layoutProgramBar(entry);
  modal_.push_back(entry);
  world_.transcript.add("Mirelo presented bar " + BarName(bar) +
                        (again ? " again (to the front)" : "") + " at placement " +
                        std::to_string(placement));
  noteOwner();
  // The observer is called last, when the stack and the transcript already show the change.
  if (observer) observer("presented");
}

// A bar that is not presented is passed over without a line or a call to the observer. Removing
// the front entry lets the one behind it show.
void TouchBarServer::dismissProgramBar(const std::shared_ptr<NSTouchBar>& bar) {
  for (auto it = modal_.begin(); it != modal_.end(); ++it)
    if (it->bar == bar) {
      modal_.erase(it);
      world_.transcript.add("Mirelo dismissed bar " + BarName(bar));
      noteOwner();
      if (observer) observer("dismissed");
      return;
    }
}

void TouchBarServer::presentAppBar(const SimAppPtr& app) {
  if (!app || !app->modalBar) return;
  // The program's entries have no app, and the check above rules out a null one here, so this
  // cannot match a bar of the program.
  for (auto it = modal_.begin(); it != modal_.end(); ++it)
    if (it->app == app) {
      modal_.erase(it);
      break;
    }
  ModalBar entry;
  entry.app = app;
  // Kept in step with the entry in modal_; dismissAppBar() clears it again.
  app->modalPresented = true;
  modal_.push_back(entry);
  world_.transcript.add(app->name + " presented its bar over the whole bar");
  noteOwner();
  if (observer) observer("app presented");
}

void TouchBarServer::dismissAppBar(const SimAppPtr& app) {
  for (auto it = modal_.begin(); it != modal_.end(); ++it)
    if (it->app == app) {
      modal_.erase(it);
      app->modalPresented = false;
      world_.transcript.add(app->name + " dismissed its bar");
      noteOwner();
      if (observer) observer("app dismissed");
      return;
    }
}

void TouchBarServer::activateRow(const NSFunctionRow* row,
                                 const std::shared_ptr<NSViewController>& controller) {
  // Rows are told apart by their pointer, and activating an active row again changes nothing, its
  // controller included.
  for (const auto& r : rows_)
    if (r.row == row) return;
  ActiveRow entry;
  entry.row = row;
  entry.window = makeBarWindow("function row");
  // Without a controller or a view the row still covers the bar, as a plain black window.
  if (controller && controller->view) {
    auto content = entry.window->contentView();
    auto container = content->subviews().front();
    controller->view->setFrame(CGRect(0, 0, size.width, size.height));
    container->addSubview(controller->view);
  }
  rows_.push_back(entry);
  world_.transcript.add("Mirelo activated a function row");
  noteOwner();
  if (observer) observer("row activated");
}

void TouchBarServer::deactivateRow(const NSFunctionRow* row) {
  for (auto it = rows_.begin(); it != rows_.end(); ++it)
    if (it->row == row) {
      rows_.erase(it);
      world_.transcript.add("Mirelo deactivated a function row");
      noteOwner();
      if (observer) observer("row deactivated");
      return;
    }
}

// ---- the tray

void TouchBarServer::addTrayItem(const std::shared_ptr<NSTouchBarItem>& item) {
  if (!item) return;
  for (auto& [id, reg] : tray)
    if (id == item->identifier()) {
      // An item with a known identifier replaces the old one in place, so its position in the tray
      // and whether it is shown are kept.
      reg.item = item;
      world_.rebuildControlStrip();
      return;
    }
  // A new item is registered but not yet shown; setTrayPresence() turns it on.
  tray.push_back({item->identifier(), TrayRegistration{item, false}});
  world_.transcript.add("tray item " + Quote(item->identifier()) + " added");
  world_.rebuildControlStrip();
}

void TouchBarServer::removeTrayItem(const std::shared_ptr<NSTouchBarItem>& item) {
  if (!item) return;
  // Matches by identifier, so another item object with the same identifier removes the
  // registration too.
  for (auto it = tray.begin(); it != tray.end(); ++it)
    if (it->first == item->identifier()) {
      tray.erase(it);
      world_.transcript.add("tray item " + Quote(item->identifier()) + " removed");
      world_.rebuildControlStrip();
      return;
    }
}

// An identifier that was not added is ignored and not remembered, so the item has to be added
// before its presence is set.
void TouchBarServer::setTrayPresence(const std::string& identifier, bool shown) {
  for (auto& [id, reg] : tray)
    if (id == identifier) {
      if (reg.present != shown)
        world_.transcript.add(
            "tray item " + Quote(identifier) +
            (shown ? " shown in the Control Strip" : " taken out of the Control Strip"));
      reg.present = shown;
      world_.rebuildControlStrip();
      return;
    }
}

void TouchBarServer::trayEmptied() {
  tray.clear();
  world_.transcript.add("the Control Strip restarted; its tray is empty");
  world_.rebuildControlStrip();
}

// Takes out the program's bars and leaves those of other applications in their order; the tray is
// cleared only on request. If nothing was there to forget, nothing is told or rebuilt. Observers
// get the same "dismissed" as for an ordinary dismissal.
void TouchBarServer::forgetProgramBars(bool trayToo, const std::string& why) {
  const auto before = modal_.size();
  std::erase_if(modal_, [](const ModalBar& m) { return m.isProgram(); });
  const bool trayItems = trayToo && !tray.empty();
  if (trayItems) tray.clear();
  if (before == modal_.size() && !trayItems) return;
  world_.transcript.add(why + ": the Touch Bar forgot Mirelo's bars" +
                        (trayItems ? " and tray items" : ""));
  if (trayItems) world_.rebuildControlStrip();
  if (observer) observer("dismissed");
}

// ---- touches

bool BarLayer::takesTouchAt(double x) const {
  // Other layers take a touch at any x, even outside their region. That works for the app's bar
  // because the strip lies in front of it and is asked first. The strip's range is half-open: from
  // 700 to 1000 it takes 700 but not 1000.
  if (kind != Kind::ControlStrip) return true;
  return x >= region.minX() && x < region.maxX();
}

std::vector<BarLayer> TouchBarServer::stack() const {
  std::vector<BarLayer> layers;
  const CGRect whole(0, 0, size.width, size.height);
  // The returned reference points into the vector and is valid only until the next layer is added.
  auto add = [&](BarLayer::Kind kind, CGRect region) -> BarLayer& {
    layers.push_back(BarLayer{});
    layers.back().kind = kind;
    layers.back().region = region;
    return layers.back();
  };
  auto strip = [&](CGRect region) {
    BarLayer& l = add(BarLayer::Kind::ControlStrip, region);
    l.app = world_.controlStrip;
    l.root = l.app ? l.app->bar : nullptr;
  };
  // The base layout of the mode; the Control Strip sits in front of the app's bar.
  switch (mode) {
    case PresentationMode::FunctionKeys:
      add(BarLayer::Kind::FunctionKeys, whole);
      break;
    case PresentationMode::FullControlStrip:
      strip(whole);
      break;
    case PresentationMode::App:
    case PresentationMode::AppWithControlStrip: {
      const bool withStrip = mode == PresentationMode::AppWithControlStrip;
      const CGRect cs = controlStripRect();
      BarLayer& app =
          add(BarLayer::Kind::AppBar, withStrip ? CGRect(0, 0, cs.minX(), size.height) : whole);
      // The app's layer has to be filled before strip() is called, since adding the strip may move
      // the vector's elements and leave this reference dangling.
      app.app = baseApp();
      app.root = baseRoot();
      if (withStrip) strip(cs);
      break;
    }
  }
  // Added after the base and before the modal bars, so held fn covers the base while a modal bar
  // stays in front.
  if (fnHeld) add(BarLayer::Kind::FunctionKeys, whole);
  // Of the system-modal bars only the front-most shows: those behind it wait their turn,
  // and through a clear one the base layout shows.
  if (!modal_.empty() && (!modal_.back().isProgram() || programBarsShow())) {
    const ModalBar& m = modal_.back();
    if (m.isProgram()) {
      BarLayer& l = add(BarLayer::Kind::ProgramWindow, whole);
      l.window = m.window;
      l.label = "bar " + BarName(m.bar);
    } else {
      BarLayer& l = add(BarLayer::Kind::AppModal, whole);
      l.app = m.app;
      l.root = m.app->modalBar;
    }
  }
  // Function rows lie in front of everything else, the one activated last foremost.
  for (const auto& r : rows_) {
    BarLayer& l = add(BarLayer::Kind::ProgramWindow, whole);
    l.window = r.window;
    l.label = "function row";
  }
  return layers;
}

// Walks the layers from the front and takes the first that accepts x; touches do not fall through
// to a layer behind it, even where that layer has nothing at x.
TouchTarget TouchBarServer::targetAt(double x) const {
  const auto layers = stack();
  auto front = std::find_if(layers.rbegin(), layers.rend(),
                            [x](const BarLayer& l) { return l.takesTouchAt(x); });
  TouchTarget t;
  if (front == layers.rend()) {
    t.label = "nothing";
    return t;
  }
  const BarLayer& layer = *front;
  switch (layer.kind) {
    case BarLayer::Kind::ProgramWindow:
      t.kind = TouchTarget::Kind::ProgramView;
      t.window = layer.window;
      if (auto content = layer.window->contentView())
        t.view = content->hitTest(CGPoint{x, size.height / 2});
      // Held as a weak reference through the touch, so a view that goes away before the lift gets
      // no further events.
      if (t.view) t.viewRef = t.view->shared_from_this();
      t.label = "Mirelo " + layer.label;
      return t;
    case BarLayer::Kind::FunctionKeys:
      t.kind = TouchTarget::Kind::FunctionKey;
      // Twelve equal keys. On a bar of 1200 points each is 100 wide, so x=250 gives 2 + 1, or F3.
      // The clamp turns x=1200, which would be 13, into F12, and keeps an x left of the bar on F1.
      t.functionKey = std::clamp(static_cast<int>(x / (size.width / 12)) + 1, 1, 12);
      t.label = "F" + std::to_string(t.functionKey);
      return t;
    case BarLayer::Kind::ControlStrip: {
      t.app = layer.app;
      t.root = layer.root;
      t.hit = HitTest(t.root, x);
      // The element's name tells what a strip item is: "tray:program:" is followed by the item's
      // identifier, "tray:app:" by a process ID, and any other name is one of the strip's own
      // buttons. The substr offsets 13 and 9 are the lengths of these prefixes and must change
      // with them.
      const std::string name = t.hit.element ? t.hit.element->name : "";
      if (name.rfind("tray:program:", 0) == 0) {
        t.kind = TouchTarget::Kind::Tray;
        t.trayIdentifier = name.substr(13);
        t.label = "Mirelo tray item " + Quote(t.trayIdentifier);
      } else if (name.rfind("tray:app:", 0) == 0) {
        t.kind = TouchTarget::Kind::Tray;
        // Replaces the strip's app with the item's owner, which fingerUp() needs to present its
        // bar. The owner may be gone, hence the "?" below. The rest of the name must be a number,
        // as std::stol throws on anything else.
        t.app = world_.appByPid(static_cast<ProcessID>(std::stol(name.substr(9))));
        t.label = (t.app ? t.app->name : std::string("?")) + " tray item";
      } else {
        t.kind = TouchTarget::Kind::ControlStripButton;
        t.label =
            "Control Strip " + (t.hit.element ? Quote(t.hit.element->description) : "(nothing)");
      }
      return t;
    }
    case BarLayer::Kind::AppBar:
    case BarLayer::Kind::AppModal:
      // Happens when no frontmost application has a bar to show; the touch is still followed but
      // has no effect.
      if (!layer.app || !layer.root) {
        t.label = "nothing";
        return t;
      }
      t.kind = TouchTarget::Kind::AppElement;
      t.app = layer.app;
      t.root = layer.root;
      t.hit = HitTest(t.root, x);
      t.label = ElementLabel(*t.app, t.hit);
      return t;
  }
  t.label = "nothing";
  return t;
}

namespace {

// A touch event for one finger's change. As on the platform, the event also carries the
// other fingers resting on the same view, as stationary touches.
std::shared_ptr<NSEvent> TouchEvent(const Finger& f, NSTouchPhase phase, double height,
                                    const std::map<std::uint64_t, Finger>& fingers) {
  auto e = std::make_shared<NSEvent>();
  e->type = NSEventType::DirectTouch;
  NSTouch touch;
  touch.phase = phase;
  touch.identity = f.id;
  touch.locationInWindow = CGPoint{f.x, height / 2};
  // The finger that changed comes first in the list, ahead of the resting ones.
  e->touches.push_back(touch);
  e->locationInWindow = touch.locationInWindow;
  for (const auto& [id, other] : fingers) {
    // During a move the finger itself is in the map and must not be listed twice. On a down it is
    // not stored yet, and on a lift it is already erased.
    if (id == f.id || other.target.kind != TouchTarget::Kind::ProgramView ||
        other.target.view != f.target.view)
      continue;
    NSTouch resting;
    resting.phase = NSTouchPhase::Stationary;
    resting.identity = id;
    resting.locationInWindow = CGPoint{other.x, height / 2};
    e->touches.push_back(resting);
  }
  return e;
}

}  // namespace

void TouchBarServer::touch(std::uint64_t finger, std::int64_t activity, double x) {
  touch(finger, activity, x, size.height / 2);
}

namespace {

std::string Who(std::uint64_t finger) {
  // Finger 0 is set aside for posted touches.
  return finger == 0 ? "posted touch" : "finger " + std::to_string(finger);
}

}  // namespace

// Every call is recorded exactly once, ignored or not, before its effects run. The target is
// chosen at the down and kept: moves and the lift go to it wherever the finger is by then. An
// activity other than down or up counts as a move. Only x decides the target; y is just recorded.
void TouchBarServer::touch(std::uint64_t finger, std::int64_t activity, double x, double y) {
  const char* what = activity == kDFRFingerDown ? "down"
                     : activity == kDFRFingerUp ? "up"
                                                : "moved";
  Received r;
  r.seconds = static_cast<double>(world_.kernel.now()) / 1e9;
  r.finger = finger;
  r.activity = activity;
  r.x = x;
  r.y = y;
  const std::string who = Who(finger);
  const std::string at = " at x=" + Fmt("%.1f", x);
  // The observer gets the stored record, so the target and onProgramBar must be filled in before
  // this is called. An empty line records the touch without a word in the transcript.
  auto record = [&](Ignored why, const std::string& line) {
    r.ignored = why != Ignored::No;
    r.why = why;
    received.push_back(r);
    if (!line.empty()) world_.transcript.add(line);
    if (touchObserver) touchObserver(received.back());
  };
  auto it = fingers_.find(finger);
  if (!present()) {
    record(Ignored::NoBar, who + " " + what + at + " ignored: there is no Touch Bar yet");
    return;
  }
  if (asleep) {
    // Only the downs are worth a line: a sleeping bar ignores whole strokes.
    record(Ignored::Asleep, activity == kDFRFingerDown
                                ? who + " down" + at + " ignored: the bar sleeps"
                                : std::string());
    return;
  }
  if (activity == kDFRFingerDown) {
    if (it != fingers_.end()) {
      // Reports the target of the first down, which stays in force.
      r.target = it->second.target.label;
      record(Ignored::AlreadyDown, who + " down" + at + " ignored: it is already down");
      return;
    }
    Finger f;
    f.id = finger;
    f.x = f.downX = x;
    f.downAt = world_.kernel.now();
    // The trail begins with the down itself, so trail.back() is valid for every later move.
    f.trail.emplace_back(f.downAt, x);
    f.target = targetAt(x);
    r.target = f.target.label;
    r.onProgramBar = f.target.kind == TouchTarget::Kind::ProgramView;
    record(Ignored::No, who + " " + what + at + " on " + f.target.label);
    // A capture run whose end is still negative is under way, and is marked as having had a posted
    // finger down during it.
    if (finger == 0)
      for (auto& run : world_.captureRuns)
        if (run.ended < 0) run.underPostedFinger = true;
    fingerDown(f);
    // Stored after fingerDown(), which sets startOffset in this copy; a finger stored earlier
    // would start its list from a wrong offset.
    fingers_[finger] = f;
    return;
  }
  if (it == fingers_.end()) {
    record(Ignored::NotDown, who + " " + what + at + " ignored: it is not down");
    return;
  }
  Finger& f = it->second;
  f.x = x;
  r.target = f.target.label;
  r.onProgramBar = f.target.kind == TouchTarget::Kind::ProgramView;
  if (activity == kDFRFingerUp) {
    // Comes before the record so that the moves stand ahead of the lift in the transcript.
    summariseMoves(f);
    record(Ignored::No, who + " " + what + at);
    // Copied because erasing the entry ends the life of f. The finger leaves the map before its
    // target is told, so that it no longer counts as resting.
    Finger done = f;
    fingers_.erase(it);
    fingerUp(done);
  } else {
    if (f.moves++ == 0) f.firstMoveX = x;
    const Nanos now = world_.kernel.now();
    if (f.trail.back().first == now)
      f.trail.back().second = x;  // moves at one instant: the last is where it is
    else
      f.trail.emplace_back(now, x);
    // Only the last stretch counts for the speed at the lift.
    const Nanos window = SecondsToNanos(kSpeedWindow);
    // Drops the oldest sample only while the next one is also at or before the window's start, so
    // one sample from before the window remains. With the window starting at 50 ms, samples at 0,
    // 40 and 90 ms lose the first, and SpeedAtLift() still finds 40 ms.
    while (f.trail.size() > 2 && f.trail[1].first <= now - window)
      f.trail.erase(f.trail.begin());
    // Single moves write no line; summariseMoves() tells them together at the lift or when the bar
    // goes to sleep.
    record(Ignored::No, "");
    fingerMoved(f);
  }
}

void TouchBarServer::summariseMoves(const Finger& f) {
  if (f.moves == 0) return;
  world_.transcript.add(
      Who(f.id) + " moved " + std::to_string(f.moves) + (f.moves == 1 ? " time" : " times") +
      " from x=" + Fmt("%.1f", f.firstMoveX) + " to x=" + Fmt("%.1f", f.trail.back().second));
}

void TouchBarServer::fingerDown(Finger& f) {
  TouchTarget& t = f.target;
  switch (t.kind) {
    case TouchTarget::Kind::ProgramView:
      if (auto v = t.viewRef.lock())
        v->touchesBeganWithEvent(*TouchEvent(f, NSTouchPhase::Began, size.height, fingers_));
      break;
    case TouchTarget::Kind::AppElement:
      if (t.hit.scrollable) {
        // A finger that lands on a gliding list stops it.
        if (t.hit.scrollable->gliding) endGlide(t.app, t.hit.scrollable, ", stopped by a finger");
        // Read after a glide has been stopped, since the whole stroke is reckoned from this
        // offset.
        f.startOffset = t.hit.scrollable->offset;
      }
      // Makes a slider jump to the finger at the down itself. A list stays put, as the finger has
      // not travelled yet.
      fingerMoved(f);
      break;
    default:
      break;
  }
}

void TouchBarServer::fingerMoved(Finger& f) {
  TouchTarget& t = f.target;
  if (t.kind == TouchTarget::Kind::ProgramView) {
    if (auto v = t.viewRef.lock())
      v->touchesMovedWithEvent(*TouchEvent(f, NSTouchPhase::Moved, size.height, fingers_));
    return;
  }
  // Function keys, strip buttons and tray items ignore moves and act at the lift.
  if (t.kind != TouchTarget::Kind::AppElement) return;
  if (t.hit.slider) {
    Element& s = *t.hit.slider;
    // The hit's frame belongs to the element that was hit, so it serves only when that is the
    // slider itself; otherwise the slider's own frame is used.
    CGRect fr = t.hit.slider == t.hit.element ? t.hit.frame : s.frame;
    // With a frame from 100 to 300, x=150 gives 0.25, and positions beyond either end give 0 or 1.
    // A frame without width leaves the value as it was.
    if (fr.width() > 0) s.value = std::clamp((f.x - fr.minX()) / fr.width(), 0.0, 1.0);
    s.hasValue = true;
    return;
  }
  if (t.hit.scrollable && !t.hit.scrollable->ignoresStrokes) {
    // Reckoned from the down each time, not added move by move: from offset 40, a finger going
    // from 300 to 250 gives 90. A finger that ran 30 points past an end must come back those 30
    // before the content moves again.
    Element& l = *t.hit.scrollable;
    // The content follows the finger one to one, within its range.
    l.offset = std::clamp(f.startOffset - (f.x - f.downX), 0.0, l.maxOffset());
  }
}

void TouchBarServer::fingerUp(Finger& f) {
  TouchTarget& t = f.target;
  switch (t.kind) {
    case TouchTarget::Kind::ProgramView:
      if (auto v = t.viewRef.lock())
        v->touchesEndedWithEvent(*TouchEvent(f, NSTouchPhase::Ended, size.height, fingers_));
      return;
    case TouchTarget::Kind::FunctionKey:
      world_.transcript.add(t.label + " tapped");
      return;
    case TouchTarget::Kind::ControlStripButton:
      world_.transcript.add(t.label + " tapped");
      return;
    case TouchTarget::Kind::Tray:
      if (!t.trayIdentifier.empty()) {
        // The item is looked up again at the lift, so one replaced during the touch gets the click
        // and one removed gets none. An item whose view is not a button does nothing.
        for (auto& [id, reg] : tray)
          if (id == t.trayIdentifier && reg.item)
            if (auto button = std::dynamic_pointer_cast<NSButton>(reg.item->view())) {
              world_.transcript.add("Mirelo tray item " + Quote(id) + " tapped");
              button->performClick();
            }
      } else if (t.app && t.app->modalBar) {
        world_.transcript.add(t.app->name + " tray item tapped");
        presentAppBar(t.app);
      }
      return;
    case TouchTarget::Kind::AppElement:
      break;
    case TouchTarget::Kind::Nothing:
      return;
  }
  // Done before the tap is judged, so that a stroke is told and may start a glide even when the
  // same touch also counts as a tap.
  if (t.hit.scrollable && f.moves > 0) listAfterStroke(f);
  if (!t.hit.element) return;
  // A stroke that moved a list or a slider is no tap.
  if (t.hit.slider) return;
  // Up to 6 points of travel still count as a tap. A list that ignores strokes has not moved, so
  // there any distance may still be a tap, subject to the frame checks below.
  if (t.hit.scrollable && std::abs(f.x - f.downX) > 6 && !t.hit.scrollable->ignoresStrokes) return;
  Element& e = *t.hit.element;
  if (t.hit.item >= 0) {
    // The frame is asked for again because the list may have moved under the finger; the lift must
    // still be within the item that was hit.
    CGRect now = e.itemFrame(t.hit.item);
    if (f.x >= now.minX() && f.x < now.maxX()) {
      e.fire(world_.kernel.mediaSeconds());
      world_.transcript.add(t.app->name + ": item " + std::to_string(t.hit.item) + " of " +
                            Quote(e.title.empty() ? e.name : e.title) + " tapped");
    }
    return;
  }
  if (e.kind != ElementKind::Button && e.kind != ElementKind::DisclosureTriangle) return;
  // Lifting outside the frame, right edge included, cancels the tap.
  if (!(f.x >= t.hit.frame.minX() && f.x < t.hit.frame.maxX())) return;
  e.fire(world_.kernel.mediaSeconds());
  // Flipped after fire() and before elementFired(), so the world gets the triangle in its new
  // state.
  if (e.kind == ElementKind::DisclosureTriangle) {
    e.value = e.value > 0.5 ? 0 : 1;
    e.hasValue = true;
  }
  world_.transcript.add(t.app->name + ": " + Quote(e.title.empty() ? e.name : e.title) + " fired");
  world_.elementFired(t.app, e);
}

// ---- lists after a stroke, and their glide

void TouchBarServer::listAfterStroke(const Finger& f) {
  const TouchTarget& t = f.target;
  Element& list = *t.hit.scrollable;
  ElementHit named;
  named.element = t.hit.scrollable;
  const std::string label = ElementLabel(*t.app, named);
  if (list.ignoresStrokes) {
    world_.transcript.add(label + " ignored the stroke");
    return;
  }
  // The sign follows the content on the screen: an offset that went from 40 to 90 is told as
  // -50.0, a move to the left. It is the distance really moved, after clamping at the ends.
  world_.transcript.add(label + " moved " + Fmt("%+.1f", f.startOffset - list.offset) +
                        " pt with the stroke, its first item at x=" +
                        Fmt("%.1f", list.firstItemX()) + ContentEnd(list));
  if (!list.glides) return;
  const double speed = SpeedAtLift(f, world_.kernel.now());
  // The speed is negative for a stroke to the left, so its size decides and its sign gives the
  // direction.
  if (std::abs(speed) >= kGlideFromSpeed) startGlide(t.app, t.hit.scrollable, speed);
}

void TouchBarServer::startGlide(const SimAppPtr& app, const ElementPtr& list, double speed) {
  list->gliding = true;
  list->glideSpeed = speed;
  list->glided = 0;
  // Marks the frames of this glide. If a glide is stopped and another begins before the old one's
  // next frame comes due, gliding is true again, and the number is what makes the old frame drop
  // out.
  const std::uint64_t generation = ++list->glideGeneration;
  ElementHit named;
  named.element = list;
  world_.transcript.add(ElementLabel(*app, named) + " glides on at " + Fmt("%+.0f", speed) +
                        " pt/s");
  // The callback holds the app and the list alive but only a plain pointer to the server, which
  // must outlive the kernel's pending work.
  world_.kernel.atWorld(world_.kernel.now() + SecondsToNanos(kGlideFrame),
                        [this, app, list, generation] { glideFrame(app, list, generation); });
}

void TouchBarServer::glideFrame(const SimAppPtr& app, const ElementPtr& list,
                                std::uint64_t generation) {
  Element& l = *list;
  if (!l.gliding || l.glideGeneration != generation) return;
  const double before = l.offset;
  // A positive speed moves the content right and so lowers the offset: at 600 points a second a
  // frame takes 10 points off, and the next frame runs at about 561.
  l.offset = std::clamp(before - l.glideSpeed * kGlideFrame, 0.0, l.maxOffset());
  // Adds what was really moved, so a last step cut short by an end counts only as far as it went.
  l.glided += before - l.offset;
  l.glideSpeed *= std::exp(-kGlideFrame / kGlideTimeConstant);
  const bool atAnEnd = l.offset <= 0 || l.offset >= l.maxOffset();
  if (atAnEnd || std::abs(l.glideSpeed) < kGlideStopSpeed) {
    endGlide(app, list, "");
    return;
  }
  world_.kernel.atWorld(world_.kernel.now() + SecondsToNanos(kGlideFrame),
                        [this, app, list, generation] { glideFrame(app, list, generation); });
}

// Ends a glide that reached an end, slowed to a crawl or was stopped by a finger. A frame still
// pending finds gliding false and does nothing.
void TouchBarServer::endGlide(const SimAppPtr& app, const ElementPtr& list,
                              const std::string& why) {
  list->gliding = false;
  list->glideSpeed = 0;
  ElementHit named;
  named.element = list;
  world_.transcript.add(ElementLabel(*app, named) + " glided " + Fmt("%+.1f", list->glided) +
                        " pt, its first item at x=" + Fmt("%.1f", list->firstItemX()) +
                        ContentEnd(*list) + why);
}

// ---- sleep

void TouchBarServer::sleep() {
  if (asleep) return;
  asleep = true;
  // No lift will come to sum up these strokes, so their moves are told now. The rest of such a
  // stroke is ignored, as asleep or, after waking, as not down.
  for (const auto& [id, f] : fingers_)
    summariseMoves(f);
  fingers_.clear();
  world_.transcript.add("the Touch Bar went to sleep");
}

void TouchBarServer::wake() {
  if (!asleep) return;
  asleep = false;
  world_.transcript.add("the Touch Bar woke up");
}

// ---- the scene

BarScene TouchBarServer::scene() const {
  BarScene s;
  s.size = size;
  s.dark = asleep;
  s.mediaTime = world_.kernel.mediaSeconds();
  // Uses the same stack as targetAt(), so what is drawn in front is also what takes the touch. The
  // layers are listed even while the bar is dark.
  for (const auto& layer : stack()) {
    SceneLayer l;
    l.region = layer.region;
    switch (layer.kind) {
      case BarLayer::Kind::FunctionKeys:
        l.kind = SceneLayer::Kind::FunctionKeys;
        break;
      case BarLayer::Kind::ProgramWindow:
        // The program's bars are drawn from their windows, which paint their own
        // background (clear once the program makes them so).
        l.kind = SceneLayer::Kind::Window;
        l.opaque = false;
        l.window = layer.window;
        break;
      case BarLayer::Kind::AppBar:
      case BarLayer::Kind::ControlStrip:
      case BarLayer::Kind::AppModal:
        l.kind = SceneLayer::Kind::Elements;
        // May be null, when no application has a bar for the base layout.
        l.root = layer.root;
        break;
    }
    s.layers.push_back(l);
  }
  return s;
}

}  // namespace sim
