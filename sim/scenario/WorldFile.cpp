/*
 * Turns the JSON description of a simulated machine into a WorldSpec, then brings a Machine into
 * that state. LoadWorld and ParseWorldText both lead to ParseWorld, where a bad value ends the
 * reading through Node's fail, which names its place and does not return. Order matters there: the
 * bar is read before the applications, whose elements are measured against it, and the
 * applications before the Dock, which looks them up by name. ApplyWorld does the second half.
 * Relative paths and "${HOME}" stay as written in the spec until then, because only the machine
 * has a home folder.
 */
#include "scenario/WorldFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Machine.h"
#include "world/PlistJson.h"

namespace sim::scenario {

namespace {

// Millimetres per point of the built-in 13-inch screen (286 mm over 1440 points), for
// screens whose physical size the file leaves out.
constexpr double kMillimetresPerPoint = 286.0 / 1440.0;

// A list rather than a map, so that ReadKind's error gives the kinds in this order. Window is left
// out on purpose of the format: windows come from an application's "windows" key, not from
// elements of a bar.
const std::vector<std::pair<const char*, ElementKind>>& KindNames() {
  static const std::vector<std::pair<const char*, ElementKind>> names = {
      {"topLevel", ElementKind::TopLevel}, {"group", ElementKind::Group},
      {"button", ElementKind::Button},     {"staticText", ElementKind::StaticText},
      {"scrubber", ElementKind::Scrubber}, {"scrollArea", ElementKind::ScrollArea},
      {"list", ElementKind::List},         {"collection", ElementKind::Collection},
      {"slider", ElementKind::Slider},     {"disclosureTriangle", ElementKind::DisclosureTriangle},
      {"dockItem", ElementKind::DockItem},
  };
  return names;
}

// Collects the names while it searches, so the list is complete exactly when nothing matched.
// There is no return after fail because fail does not return.
ElementKind ReadKind(const Node& n) {
  std::string s = n.string();
  std::string list;
  for (const auto& [name, kind] : KindNames()) {
    if (s == name) return kind;
    list += (list.empty() ? "" : ", ") + std::string(name);
  }
  n.fail("unknown kind \"" + s + "\"; expected one of " + list);
}

// Width an element gets when the file gives neither a frame nor a width; 0: the rest
// of its parent.
double DefaultWidth(ElementKind kind) {
  switch (kind) {
    case ElementKind::Button:
      return 72;
    case ElementKind::DisclosureTriangle:
      return 30;
    case ElementKind::StaticText:
      return 100;
    case ElementKind::Slider:
      return 160;
    // The remaining kinds, Dock items included. The 0 is a mark that ReadElement tests for, not a
    // width an element ends up with.
    default:
      return 0;
  }
}

// For error messages: %g keeps six significant digits and drops trailing zeros, so 250.0 reads
// "250" and 12.3456789 reads "12.3457".
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Element names already used in one application, with where.
using Names = std::map<std::string, std::string>;

// Reads one element and, recursively, its children. nextX goes both ways: it says where an element
// without a frame starts, and comes back as this element's right edge, so the caller can place the
// next sibling. The parent's rectangle supplies what the file leaves out, and names is shared by
// the whole tree, and by further trees if the caller passes it again.
ElementPtr ReadElement(const Node& n, const CGRect& parent, double& nextX, bool root,
                       Names& names) {
  n.expectObject({"kind",
                  "name",
                  "title",
                  "description",
                  "subrole",
                  "symbol",
                  "url",
                  "statusLabel",
                  "frame",
                  "width",
                  "spacing",
                  "children",
                  "itemCount",
                  "itemWidth",
                  "itemGap",
                  "itemStart",
                  "itemTitlePrefix",
                  "offset",
                  "ignoresStrokes",
                  "visibleItemsOnly",
                  "glides",
                  "value",
                  "actions",
                  "animates"});
  auto e = std::make_shared<Element>();
  if (n.has("kind")) {
    e->kind = ReadKind(n["kind"]);
    if (root && e->kind != ElementKind::TopLevel)
      n["kind"].fail("the root of a bar is a \"topLevel\" element");
    if (!root && e->kind == ElementKind::TopLevel)
      n["kind"].fail("\"topLevel\" is only for the root of a bar");
  } else {
    // Without a kind, the position decides: the root is a topLevel, an element with a "children"
    // key, even an empty one, is a group, and the rest are buttons.
    e->kind = root                ? ElementKind::TopLevel
              : n.has("children") ? ElementKind::Group
                                  : ElementKind::Button;
  }
  if (n.has("name")) {
    e->name = n["name"].nonEmptyString();
    // emplace keeps the entry that is already there, so on a duplicate the iterator still leads to
    // the path of the first use, which the message quotes.
    auto [it, fresh] = names.emplace(e->name, n["name"].path());
    if (!fresh) n["name"].fail("the name \"" + e->name + "\" is already used at " + it->second);
  }
  e->title = n.string("title", "");
  e->description = n.string("description", "");
  e->subrole = n.string("subrole", "");
  e->symbol = n.string("symbol", "");
  e->url = n.string("url", "");
  e->statusLabel = n.string("statusLabel", "");

  // The frame: given, [x, width] across the parent's height, or placed after the
  // previous sibling.
  if (n.has("frame") && n.has("width")) n["width"].fail("give a frame or a width, not both");
  if (n.has("frame")) {
    Node f = n["frame"];
    auto v = f.numbers({2, 4});
    // Under a parent that starts at y 0 and is 30 high, [10, 60] becomes x 10, y 0, width 60,
    // height 30. The x is not added to the parent's: frames at all levels share the bar's
    // coordinates.
    if (v.size() == 2)
      e->frame = CGRect(v[0], parent.minY(), v[1], parent.height());
    else
      e->frame = CGRect(v[0], v[1], v[2], v[3]);
    // An element may have no width or no height (a collapsed item), as the platform
    // reports them; a negative size is no frame.
    if (!(e->frame.size.width >= 0) || !(e->frame.size.height >= 0))
      f.fail("the width and height must not be negative");
  } else {
    // The root starts at its parent's left edge; other elements start where the previous sibling
    // and the spacing ended.
    double x = root ? parent.minX() : nextX;
    double w = n.has("width") ? n["width"].positive() : DefaultWidth(e->kind);
    // Zero stands for the rest of the parent: in a parent that ends at x 1000, an element starting
    // at 300 becomes 700 wide. If its siblings have used up the room, this fails instead of making
    // an empty element.
    if (w == 0) {
      w = parent.maxX() - x;
      if (!(w > 0))
        n.fail("no room is left in its parent for this element; give it a frame or a width");
    }
    e->frame = CGRect(x, parent.minY(), w, parent.height());
  }
  // Set for a given frame too, so a sibling without a frame follows an explicitly placed one.
  nextX = e->frame.maxX();

  const bool scrollable = IsScrollable(e->kind);
  // Item keys on another kind are an error rather than being ignored, so a misplaced key does not
  // go unnoticed.
  for (const char* key : {"itemCount", "itemWidth", "itemGap", "itemStart", "itemTitlePrefix",
                          "offset", "ignoresStrokes", "visibleItemsOnly", "glides"})
    if (n.has(key) && !scrollable)
      n[key].fail("only scrubbers, scroll areas, lists and collections have items");
  if (scrollable) {
    std::int64_t count = n.integer("itemCount", 0);
    if (count < 0) n["itemCount"].fail("must not be negative");
    e->itemCount = static_cast<long>(count);
    e->itemWidth = n.nonNegative("itemWidth", 0);
    // An itemWidth left out reads as 0, so one test catches both cases and the inner one picks the
    // message. With no items, a width of 0 is accepted.
    if (e->itemCount > 0 && !(e->itemWidth > 0)) {
      if (n.has("itemWidth")) n["itemWidth"].fail("must be greater than 0");
      n.fail("a list with itemCount needs an itemWidth");
    }
    e->itemGap = n.nonNegative("itemGap", 0);
    e->itemStart = n.nonNegative("itemStart", 0);
    // The element's own default prefix is kept if the file gives none.
    e->itemTitlePrefix = n.string("itemTitlePrefix", e->itemTitlePrefix);
    e->ignoresStrokes = n.boolean("ignoresStrokes", false);
    e->listsVisibleOnly = n.boolean("visibleItemsOnly", false);
    e->glides = n.boolean("glides", false);
  }
  if (n.has("animates")) {
    if (e->kind != ElementKind::Button) n["animates"].fail("only buttons animate");
    e->animates = n["animates"].seconds();
  }

  if (n.has("value")) {
    Node v = n["value"];
    if (e->kind == ElementKind::Slider) {
      // Both ends count as valid, so 0 and 1 are accepted.
      e->value = v.number();
      if (e->value < 0 || e->value > 1) v.fail("a slider's value lies between 0 and 1");
    } else if (e->kind == ElementKind::DisclosureTriangle) {
      // Booleans and the integers 0 and 1 end up as the same number: true and 1 are both stored as
      // 1.
      if (v.isBool()) {
        e->value = v.boolean() ? 1 : 0;
      } else {
        std::int64_t i = v.integer();
        if (i != 0 && i != 1) v.fail("a disclosure triangle's value is 0 or 1 (or false/true)");
        e->value = static_cast<double>(i);
      }
    } else {
      v.fail("only sliders and disclosure triangles have a value");
    }
  }
  // Follows from the kind alone: a slider has a value even if the file does not give one, and then
  // keeps the element's default.
  e->hasValue = e->kind == ElementKind::Slider || e->kind == ElementKind::DisclosureTriangle;

  if (n.has("actions")) {
    // A given list replaces the default instead of adding to it, so "actions": [] makes a button
    // that offers none.
    e->actions = n["actions"].strings();
  } else if (e->kind == ElementKind::Button || e->kind == ElementKind::DisclosureTriangle) {
    e->actions = {"AXPress"};
  }

  if (n.has("children")) {
    Node children = n["children"];
    double spacing = n.nonNegative("spacing", 8);
    // Each child moves childX to its own right edge and the loop adds the spacing. Two buttons of
    // the default width 72 in a parent starting at 0 lie at 0 to 72 and 80 to 152.
    double childX = e->frame.minX();
    for (std::size_t i = 0; i < children.size(); ++i) {
      e->children.push_back(ReadElement(children[i], e->frame, childX, false, names));
      childX += spacing;
    }
  } else if (n.has("spacing")) {
    n["spacing"].fail("only elements with children have a spacing");
  }

  // Read last, because maxOffset works from the element itself: its frame and item fields must be
  // filled in before the limit means anything.
  if (scrollable && n.has("offset")) {
    e->offset = n["offset"].nonNegative();
    if (e->offset > e->maxOffset())
      n["offset"].fail("beyond the end of the content (the largest offset is " +
                       Number(e->maxOffset()) + ")");
  }
  return e;
}

// The root does not use nextX for its place, but ReadElement needs a variable to write the right
// edge to; it is dropped here. Passing the same names for several bars keeps element names unique
// across them.
ElementPtr ReadBar(const Node& n, const CGRect& frame, Names& names) {
  double x = frame.minX();
  return ReadElement(n, frame, x, true, names);
}

// The last return is "regular", the one accepted name without a test.
NSApplicationActivationPolicy ReadPolicy(const Node& n) {
  std::string s = n.oneOf({"regular", "accessory", "prohibited"});
  if (s == "accessory") return NSApplicationActivationPolicy::Accessory;
  if (s == "prohibited") return NSApplicationActivationPolicy::Prohibited;
  return NSApplicationActivationPolicy::Regular;
}

// Keeps letters and digits in lower case: "My App 2" gives "com.example.myapp2". A name with none
// of them gives "com.example.app". The casts are needed because isalnum and tolower are undefined
// for negative char values.
std::string DefaultBundleID(const std::string& name) {
  std::string id;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "com.example." + (id.empty() ? std::string("app") : id);
}

// Checks that a JSON value can be a property-list value (no nulls anywhere).
void CheckPlist(const Node& n) {
  if (n.isNull()) n.fail("null is not a property-list value");
  if (n.isArray()) {
    // Descending through Node lets the error point at the nested null itself instead of the value
    // around it.
    for (std::size_t i = 0; i < n.size(); ++i)
      CheckPlist(n[i]);
  } else if (n.isObject()) {
    for (const auto& k : n.keys())
      CheckPlist(n[k]);
  }
}

// Each entry goes through ReadPlist, so a null is refused here at any depth.
PlistDict ReadDict(const Node& n) {
  PlistDict out;
  for (const auto& k : n.keys())
    out[k] = ReadPlist(n[k]);
  return out;
}

// "#rrggbb" as a colour.
CGColor ReadColor(const Node& n) {
  std::string s = n.string();
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  // The length check also guards the indexing below, which reads up to s[6].
  if (s.size() != 7 || s[0] != '#') n.fail("expected a colour as \"#rrggbb\"");
  double rgb[3];
  for (int i = 0; i < 3; ++i) {
    // Colour i takes characters 1 + 2i and 2 + 2i. For "#ff8000" the pairs are ff, 80 and 00, that
    // is 255, 128 and 0, giving 1, about 0.502 and 0.
    int hi = hex(s[1 + 2 * i]), lo = hex(s[2 + 2 * i]);
    if (hi < 0 || lo < 0) n.fail("expected a colour as \"#rrggbb\"");
    rgb[i] = (hi * 16 + lo) / 255.0;
  }
  return CGColor::rgb(rgb[0], rgb[1], rgb[2]);
}

// A language tag's form: a language of 2 or 3 letters, then parts of 1 to 8 letters or
// digits after hyphens ("zh-Hans", "en-US", "de-DE-u-co-phonebk").
bool IsLanguageTag(const std::string& tag) {
  std::size_t start = 0, part = 0;
  while (true) {
    // With no further hyphen, find gives npos and min turns it into the end of the tag. For
    // "zh-Hans" the parts are 0 to 2 and 3 to 7.
    const std::size_t end = std::min(tag.find('-', start), tag.size());
    const std::size_t length = end - start;
    for (std::size_t i = start; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(tag[i]);
      if (!(part == 0 ? std::isalpha(c) : std::isalnum(c))) return false;
    }
    // This also refuses the empty tag and a trailing hyphen: in "en-" the second part starts at
    // the end and has length 0.
    if (part == 0 ? (length < 2 || length > 3) : (length < 1 || length > 8)) return false;
    if (end == tag.size()) return true;
    start = end + 1;
    ++part;
  }
}

// An index into a list of `count` windows, or null for none.
int ReadWindowIndex(const Node& n, std::size_t count) {
  // -1 stands for no window, and null is the only way to write it. For an application without
  // windows, null is the only accepted value.
  if (n.isNull()) return -1;
  std::int64_t i = n.integer();
  if (i < 0 || static_cast<std::size_t>(i) >= count)
    n.fail("no window has this index (the application has " + std::to_string(count) + ")");
  return static_cast<int>(i);
}

// Needs a world whose bar and applications are already read: pins and badges are looked up by
// application name, and the items are laid out across the bar.
DockSpec ReadDock(const Node& n, const WorldSpec& world) {
  n.expectObject({"pinned", "folders", "position", "trashFull", "badges", "menuAfterChecks",
                  "tileSize", "items"});
  DockSpec spec;
  DockSettings& s = spec.settings;
  if (n.has("pinned")) {
    Node list = n["pinned"];
    for (std::size_t i = 0; i < list.size(); ++i) {
      Node p = list[i];
      DockTile tile;
      // A plain string names an application of the world, running or installed, and copies its
      // path, name and identifier. An object describes a tile directly, with no application needed
      // behind it.
      if (p.isString()) {
        std::string name = p.nonEmptyString();
        const AppSpec* app = world.appNamed(name);
        if (!app) p.fail("no application of the world is named \"" + name + "\"");
        // The tile is identified by the bundle's path, which a bare executable does not have.
        if (app->app.bundlePath.empty()) p.fail("\"" + name + "\" has no bundle to pin");
        tile.path = app->app.bundlePath;
        tile.label = app->app.name;
        tile.bundleID = app->app.bundleID;
      } else {
        p.expectObject({"path", "label", "bundleID"});
        tile.path = p["path"].nonEmptyString();
        // The stem drops the extension: "Applications/Notes.app" is labelled "Notes".
        tile.label =
            p.has("label") ? p["label"].string() : std::filesystem::path(tile.path).stem().string();
        tile.bundleID = p.string("bundleID", "");
      }
      s.pinned.push_back(tile);
    }
  }
  if (n.has("folders")) {
    Node list = n["folders"];
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Folders go into the same list as the applications, after them, and are told apart by the
      // kind.
      DockTile tile;
      tile.kind = DockTile::Kind::Folder;
      tile.path = list[i].nonEmptyString();
      // The full file name, not the stem, so a folder called "v1.2" keeps its whole name.
      tile.label = std::filesystem::path(tile.path).filename().string();
      s.pinned.push_back(tile);
    }
  }
  if (n.has("position")) {
    std::string where = n["position"].oneOf({"bottom", "left", "right"});
    s.edge = where == "left"    ? DockEdge::Left
             : where == "right" ? DockEdge::Right
                                : DockEdge::Bottom;
  }
  s.trashFull = n.boolean("trashFull", false);
  if (n.has("badges")) {
    Node badges = n["badges"];
    for (const auto& name : badges.keys()) {
      if (!world.appNamed(name)) badges[name].fail("no application of the world has this name");
      // Kept by application name for now; ApplyWorld turns the names into bundle paths once the
      // home is known.
      spec.badgesByName[name] = badges[name].string();
    }
  }
  if (n.has("menuAfterChecks")) {
    Node m = n["menuAfterChecks"];
    if (m.isString()) {
      m.oneOf({"never"});
      // -1 stands for never. Negative numbers are refused below, so the word is the one way to ask
      // for it.
      s.menuAfterChecks = -1;
    } else {
      std::int64_t checks = m.integer();
      if (checks < 0) m.fail("must not be negative (\"never\": the menu never shows)");
      s.menuAfterChecks = static_cast<int>(checks);
    }
  }
  s.tileSize = n.positive("tileSize", s.tileSize);
  if (n.has("items")) {
    // These three describe a Dock to be built, while "items" gives the finished elements, so they
    // cannot be combined. The position, tile size and other settings still can.
    if (n.has("pinned") || n.has("folders") || n.has("badges"))
      n["items"].fail(
          "a Dock given whole has its items here: leave out pinned, folders and badges");
    // A fresh set, so the Dock's element names do not clash with those of applications.
    Names names;
    s.items = ReadBar(n["items"], CGRect(0, 0, world.bar.size.width, world.bar.size.height), names);
  }
  return spec;
}

}  // namespace

// Places a relative path under the home and leaves an absolute one alone: "Applications/Notes.app"
// goes below the home folder. An empty path means there is none, as for a bare executable, and
// must stay empty; joined to the home it would name the home itself.
std::string InHome(const std::string& path, const std::filesystem::path& home) {
  if (path.empty()) return path;
  std::filesystem::path p(path);
  return (p.is_absolute() ? p : home / p).string();
}

// The check runs first so that a null is reported with its place in the file and never reaches the
// conversion.
PlistValue ReadPlist(const Node& node) {
  CheckPlist(node);
  return PlistFromJson(node.json());
}

// Searches the running applications before the installed ones. The result points into the spec's
// own lists, so it is valid only until they change; nullptr means no such name.
const AppSpec* WorldSpec::appNamed(const std::string& name) const {
  for (const auto* list : {&apps, &installed})
    for (const auto& a : *list)
      if (a.app.name == name) return &a;
  return nullptr;
}

// Reads one application against a world that already has its bar and file set. Keys that describe
// a running state are accepted only if running is true. The paths in the result may be relative
// and no process exists yet; MakeApp and ApplyWorld see to that.
AppSpec ParseApp(const Node& n, const WorldSpec& world, bool running) {
  std::vector<std::string> keys = {
      "name",       "bundleID",      "bundlePath",   "executablePath",
      "policy",     "unresponsive",  "answersAfter", "failingRequests",
      "bar",        "modalBar",      "trayItems",    "accessibilityChildren",
      "windows",    "focusedWindow", "mainWindow",   "ignoresHides",
      "quitsAfter", "asksToSave",    "icon",         "iconColor",
      "presentAt",  "dismissAt",     "repeatEvery"};
  if (running)
    for (const char* k : {"hidden", "frontmost", "modalPresented"})
      keys.push_back(k);
  n.expectObject(keys);
  AppSpec entry;
  entry.where = n.path();
  SimApp& app = entry.app;
  app.name = n["name"].nonEmptyString();
  // Three cases: null gives an empty identifier, a string is taken as it is, and a missing key
  // gets one made from the name.
  app.bundleID = n.has("bundleID") && n["bundleID"].isNull()
                     ? ""
                     : n.string("bundleID", DefaultBundleID(app.name));
  // A bundle path of null: a bare executable, with no bundle.
  const bool bare = n.has("bundlePath") && n["bundlePath"].isNull();
  app.bundlePath = bare                  ? ""
                   : n.has("bundlePath") ? n["bundlePath"].nonEmptyString()
                                         : "Applications/" + app.name + ".app";
  // For an application called "Notes" the default is
  // "Applications/Notes.app/Contents/MacOS/Notes", or "bin/Notes" without a bundle. A given
  // bundlePath carries over into the default.
  app.executablePath = n.has("executablePath") ? n["executablePath"].nonEmptyString()
                       : bare                  ? "bin/" + app.name
                                               : app.bundlePath + "/Contents/MacOS/" + app.name;
  if (n.has("policy")) app.policy = ReadPolicy(n["policy"]);
  app.hidden = n.boolean("hidden", false);
  app.unresponsive = n.boolean("unresponsive", false);
  app.answersAfter = n.seconds("answersAfter", 0);
  if (n.has("failingRequests"))
    for (const auto& request : n["failingRequests"].strings())
      app.failingRequests.insert(request);
  if (n.has("frontmost")) {
    // Tells "frontmost": false from a missing key. ApplyWorld may pick an application that says
    // nothing as the frontmost one, but not one that says false.
    entry.frontmostGiven = true;
    entry.frontmost = n["frontmost"].boolean();
    // Both checks use fields read above, so policy and hidden must come before this block.
    if (entry.frontmost && app.policy != NSApplicationActivationPolicy::Regular)
      n["frontmost"].fail("only a \"regular\" application can be frontmost");
    if (entry.frontmost && app.hidden) n["frontmost"].fail("a hidden application is not frontmost");
  }

  const double w = world.bar.size.width, h = world.bar.size.height;
  // Only in this mode does the Control Strip take room from the application's bar: of a bar 1000
  // wide with a strip of 300, 700 are left. The min below keeps the width from going negative.
  const bool strip = world.bar.mode == PresentationMode::AppWithControlStrip;
  // One set for the bar, the modal bar, the tray items and the accessibility children, so an
  // element name is unique within the application.
  Names names;
  if (n.has("bar"))
    app.bar = ReadBar(
        n["bar"], CGRect(0, 0, strip ? w - std::min(world.bar.controlStripWidth, w) : w, h), names);
  // A modal bar is laid out over the full width, with no room kept for the Control Strip.
  if (n.has("modalBar")) app.modalBar = ReadBar(n["modalBar"], CGRect(0, 0, w, h), names);
  if (n.has("modalPresented")) {
    app.modalPresented = n["modalPresented"].boolean();
    if (app.modalPresented && !app.modalBar)
      n["modalPresented"].fail("the application has no modalBar to present");
  }
  if (n.has("trayItems")) {
    Node items = n["trayItems"];
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Each item is a root of its own, starting at x 0 and 36 wide unless it gives a frame or a
      // width.
      auto item = ReadBar(items[i], CGRect(0, 0, 36, h), names);
      app.trayItems.push_back(item);
    }
  }
  if (n.has("accessibilityChildren"))
    app.accessibilityChildren = ReadBar(n["accessibilityChildren"], CGRect(0, 0, w, h), names);
  // Its own timers for its modal bar.
  for (const char* key : {"presentAt", "dismissAt"}) {
    if (!n.has(key)) continue;
    if (!app.modalBar) n[key].fail("the application has no modalBar to present or dismiss");
    Node times = n[key];
    auto& out = std::string(key) == "presentAt" ? app.presentAt : app.dismissAt;
    for (std::size_t i = 0; i < times.size(); ++i)
      out.push_back(times[i].seconds());
  }
  if (n.has("repeatEvery")) {
    app.repeatEvery = n["repeatEvery"].positive();
    // Tested on the lists, not the keys, so an empty presentAt does not count as something to
    // repeat.
    if (app.presentAt.empty() && app.dismissAt.empty())
      n["repeatEvery"].fail("nothing to repeat: give presentAt or dismissAt");
  }

  if (n.has("windows")) {
    Node list = n["windows"];
    for (std::size_t i = 0; i < list.size(); ++i) {
      Node wn = list[i];
      wn.expectObject({"title", "frame"});
      auto window = std::make_shared<Element>();
      window->kind = ElementKind::Window;
      window->title = wn.string("title", "");
      auto f = wn["frame"].numbers({4});
      // Stricter than for elements of a bar, which may have no width or height.
      if (!(f[2] > 0) || !(f[3] > 0))
        wn["frame"].fail("the width and height must be greater than 0");
      window->frame = CGRect(f[0], f[1], f[2], f[3]);
      app.windows.push_back(window);
    }
  }
  // Without the keys, the first window is both focused and main, or none is if there are no
  // windows. An explicit null gives none even if windows exist.
  const int first = app.windows.empty() ? -1 : 0;
  app.focusedWindow =
      n.has("focusedWindow") ? ReadWindowIndex(n["focusedWindow"], app.windows.size()) : first;
  app.mainWindow =
      n.has("mainWindow") ? ReadWindowIndex(n["mainWindow"], app.windows.size()) : first;

  std::int64_t ignored = n.integer("ignoresHides", 0);
  if (ignored < 0) n["ignoresHides"].fail("must not be negative");
  app.behaviour.ignoresHides = static_cast<int>(ignored);
  app.behaviour.quitsAfter = n.seconds("quitsAfter", 0);
  app.behaviour.asksToSave = n.boolean("asksToSave", false);
  if (n.has("icon")) {
    std::filesystem::path icon(n["icon"].nonEmptyString());
    // Relative to the folder of the world file, not the home: for "worlds/a.json",
    // "../icons/n.png" resolves to "icons/n.png" and is then made absolute, so a later change of
    // the working directory does not matter.
    if (icon.is_relative()) icon = std::filesystem::path(world.file).parent_path() / icon;
    app.iconFile = std::filesystem::absolute(icon).lexically_normal().string();
  }
  if (n.has("iconColor")) app.iconColor = ReadColor(n["iconColor"]);
  return entry;
}

// Touches no machine, so a bad document fails before anything is set up. The file name serves the
// error messages and the lookup of relative icons.
WorldSpec ParseWorld(const nlohmann::json& document, const std::string& file) {
  Node root(document, file);
  root.expectObject({"description", "screens", "pointer", "bar", "trusted", "costs", "capture",
                     "loginItem", "preferences", "defaults", "environment", "apps", "installedApps",
                     "dock", "links", "inputMethod", "failingTools", "language"});
  WorldSpec entry;
  entry.file = file;
  // Read only to check that it is a string; the text is not kept.
  if (root.has("description")) root["description"].string();

  // Screens.
  if (root.has("screens")) {
    Node screens = root["screens"];
    if (screens.size() == 0) screens.fail("a machine has at least one screen");
    std::map<std::int64_t, std::string> displays;
    for (std::size_t i = 0; i < screens.size(); ++i) {
      Node s = screens[i];
      s.expectObject({"frame", "display", "builtin", "sizeMM", "visibleFrame"});
      Screen screen;
      auto f = s["frame"].numbers({4});
      screen.frame = CGRect(f[0], f[1], f[2], f[3]);
      if (!(f[2] > 0) || !(f[3] > 0))
        s["frame"].fail("the width and height must be greater than 0");
      // Screens without a number count from 1 by position. This can collide with a given one: if
      // the first screen says 2, the second also defaults to 2, and the error then points at the
      // whole screen because it has no "display" key.
      std::int64_t display = s.integer("display", static_cast<std::int64_t>(i) + 1);
      if (display <= 0) s["display"].fail("display numbers are greater than 0");
      auto [it, fresh] = displays.emplace(display, s.path());
      if (!fresh)
        (s.has("display") ? s["display"] : s)
            .fail("display " + std::to_string(display) + " is also " + it->second);
      screen.display = static_cast<CGDirectDisplayID>(display);
      screen.builtin = s.boolean("builtin", i == 0);
      if (s.has("sizeMM")) {
        // As the display reports it: 0 or less when the system does not know it.
        auto mm = s["sizeMM"].numbers({2});
        screen.sizeMM = CGSize{mm[0], mm[1]};
      } else {
        // A screen 1920 points wide comes out at about 381 mm.
        screen.sizeMM = CGSize{f[2] * kMillimetresPerPoint, f[3] * kMillimetresPerPoint};
      }
      if (s.has("visibleFrame")) {
        auto v = s["visibleFrame"].numbers({4});
        CGRect visible(v[0], v[1], v[2], v[3]);
        if (!(v[2] > 0) || !(v[3] > 0))
          s["visibleFrame"].fail("the width and height must be greater than 0");
        // A rectangle lies inside another exactly when their intersection is the rectangle itself.
        if (visible.intersection(screen.frame) != visible)
          s["visibleFrame"].fail("lies outside the screen's frame");
        screen.visibleFrame = visible;
      }
      entry.screens.push_back(screen);
    }
  } else {
    // Without the key, the machine has one built-in screen. An explicit empty list is an error, so
    // the spec always has a first screen, which ApplyWorld relies on.
    entry.screens.push_back(Screen{CGRect(0, 0, 1440, 900), 1, true, CGSize{286, 179}, {}});
  }
  if (root.has("pointer")) {
    Node p = root["pointer"];
    auto v = p.numbers({2});
    CGPoint at{v[0], v[1]};
    // One screen that contains the point is enough. This has to come after the screens, the
    // default one included.
    bool on = false;
    for (const auto& s : entry.screens)
      on = on || s.frame.contains(at);
    if (!on) p.fail("the pointer must be on a screen");
    entry.pointer = at;
  }

  // The Touch Bar.
  if (root.has("bar")) {
    Node bar = root["bar"];
    bar.expectObject({"size", "appearsAfter", "mode", "controlStripWidth", "nits", "privateMethods",
                      "closeBox", "asleep"});
    if (bar.has("size")) {
      auto s = bar["size"].numbers({2});
      if (!(s[0] > 0) || !(s[1] > 0))
        bar["size"].fail("the width and height must be greater than 0");
      entry.bar.size = CGSize{s[0], s[1]};
    }
    if (bar.has("appearsAfter")) {
      Node a = bar["appearsAfter"];
      if (a.isString()) {
        a.oneOf({"never"});
        // -1 stands for never.
        entry.bar.appearsAfter = -1;
      } else {
        entry.bar.appearsAfter = a.seconds();
      }
    }
    if (bar.has("mode"))
      entry.bar.mode = ParsePresentationMode(
          bar["mode"].oneOf({"appWithControlStrip", "app", "fullControlStrip", "functionKeys"}));
    if (bar.has("controlStripWidth")) {
      entry.bar.controlStripWidth = bar["controlStripWidth"].positive();
      if (entry.bar.controlStripWidth > entry.bar.size.width)
        bar["controlStripWidth"].fail("wider than the bar");
    }
    // A given width beyond the bar is an error, but the default is quietly cut to fit, so that a
    // file can make the bar small without also giving a strip width. The size must be read before
    // this.
    entry.bar.controlStripWidth = std::min(entry.bar.controlStripWidth, entry.bar.size.width);
    entry.bar.nits = bar.nonNegative("nits", entry.bar.nits);
    entry.bar.privateMethods = bar.boolean("privateMethods", true);
    entry.bar.closeBoxShown = bar.boolean("closeBox", true);
    entry.barAsleep = bar.boolean("asleep", false);
  }

  entry.trusted = root.boolean("trusted", true);
  if (root.has("language")) {
    Node language = root["language"];
    entry.language = language.nonEmptyString();
    if (!IsLanguageTag(entry.language))
      language.fail("expected a language tag such as \"zh-Hans\" or \"en-US\"");
  }
  if (root.has("failingTools"))
    for (const auto& path : root["failingTools"].strings())
      entry.failingTools.insert(path);
  if (root.has("costs")) {
    Node c = root["costs"];
    c.expectObject({"accessibilityRead", "capture", "toolRun", "userCapture"});
    entry.costs.accessibilityRead = c.seconds("accessibilityRead", entry.costs.accessibilityRead);
    entry.costs.capture = c.seconds("capture", entry.costs.capture);
    entry.costs.toolRun = c.seconds("toolRun", entry.costs.toolRun);
    entry.costs.userCapture = c.seconds("userCapture", entry.costs.userCapture);
  }
  if (root.has("capture"))
    entry.capture = *CaptureResultNamed(root["capture"].oneOf({"picture", "fails", "unreadable"}));
  if (root.has("loginItem")) {
    Node l = root["loginItem"];
    l.expectObject({"status", "onRegister", "onUnregister", "errorText"});
    if (l.has("status")) {
      std::string s =
          l["status"].oneOf({"notRegistered", "enabled", "requiresApproval", "notFound"});
      entry.loginItem.status = s == "enabled"            ? SMAppServiceStatus::Enabled
                               : s == "requiresApproval" ? SMAppServiceStatus::RequiresApproval
                               : s == "notFound"         ? SMAppServiceStatus::NotFound
                                                         : SMAppServiceStatus::NotRegistered;
    }
    if (l.has("onRegister"))
      entry.loginItem.onRegister = l["onRegister"].oneOf({"enable", "requireApproval", "fail"});
    if (l.has("onUnregister"))
      entry.loginItem.onUnregister = l["onUnregister"].oneOf({"ok", "fail"});
    entry.loginItem.errorText = l.string("errorText", entry.loginItem.errorText);
  }

  // Preferences: other applications', then the program's own.
  if (root.has("preferences")) {
    Node prefs = root["preferences"];
    for (const auto& appID : prefs.keys()) {
      Node d = prefs[appID];
      if (!d.isObject()) d.fail("expected an object of preference keys and values");
      entry.preferences[appID] = ReadDict(d);
    }
  }
  // The system's presentation-mode setting and the bar's mode are one thing. Unset (the
  // system's own state until the user chooses one), or set to something that is not one
  // of the modes, the bar shows the default mode.
  {
    // The index operator creates the entry if it is missing, so an entry still empty at the end is
    // erased again; otherwise the spec would list a preference domain the file never mentioned.
    auto& agent = entry.preferences["com.apple.touchbar.agent"];
    auto it = agent.find("PresentationModeGlobal");
    bool modeGiven = root.has("bar") && root["bar"].has("mode");
    // With only the bar's mode given, it is written into the preferences; with only the
    // preference, it is copied to the bar; with both, they must agree.
    if (it == agent.end()) {
      if (modeGiven)
        agent["PresentationModeGlobal"] = PlistValue(PresentationModeName(entry.bar.mode));
      else if (agent.empty())
        entry.preferences.erase("com.apple.touchbar.agent");
    } else {
      Node at = root["preferences"]["com.apple.touchbar.agent"]["PresentationModeGlobal"];
      // This default is for a preference that is not a string, such as a number. A string has to
      // be one of the four names. If the bar also gives a mode, a value that is not a string is an
      // error, even if that mode is the default.
      PresentationMode mode = PresentationMode::AppWithControlStrip;
      if (at.isString())
        mode = ParsePresentationMode(
            at.oneOf({"appWithControlStrip", "app", "fullControlStrip", "functionKeys"}));
      if (modeGiven && (!at.isString() || mode != entry.bar.mode))
        at.fail("differs from the bar's mode \"" +
                std::string(PresentationModeName(entry.bar.mode)) + "\"; give one of them");
      entry.bar.mode = mode;
    }
  }
  if (root.has("defaults")) {
    Node d = root["defaults"];
    if (!d.isObject()) d.fail("expected an object of keys and values");
    entry.defaults = ReadDict(d);
  }
  if (root.has("inputMethod")) {
    Node im = root["inputMethod"];
    im.expectObject({"name", "candidates", "toggleDescription", "open"});
    // The key's presence alone gives the world an input method; an empty object gets the defaults
    // and starts closed.
    InputMethod method;
    method.name = im.string("name", "Pinyin");
    if (im.has("candidates")) method.candidates = im["candidates"].strings();
    method.toggleDescription = im.string("toggleDescription", method.toggleDescription);
    method.open = im.boolean("open", false);
    entry.inputMethod = method;
  }
  if (root.has("environment")) {
    Node env = root["environment"];
    for (const auto& k : env.keys()) {
      // An environment entry is stored as NAME=value, so a name that contains "=" could not be
      // told from its value.
      if (k.empty() || k.find('=') != std::string::npos)
        env[k].fail("not a valid environment variable name");
      entry.environment[k] = env[k].string();
    }
  }

  // Applications.
  std::map<std::string, std::string> names;
  // Both lists share one set of names, because appNamed finds an application by name across the
  // two. The set is also used below to keep the Dock's name free.
  auto readApps = [&](const char* key, bool running, std::vector<AppSpec>& out) {
    if (!root.has(key)) return;
    Node list = root[key];
    for (std::size_t i = 0; i < list.size(); ++i) {
      AppSpec app = ParseApp(list[i], entry, running);
      if (app.app.name == "Mirelo" || app.app.name == "ControlStrip")
        list[i]["name"].fail("\"" + app.app.name + "\" is the machine's own; choose another name");
      auto [it, fresh] = names.emplace(app.app.name, list[i].path());
      if (!fresh)
        list[i]["name"].fail("another application is also named \"" + app.app.name + "\" (" +
                             it->second + ")");
      out.push_back(std::move(app));
    }
  };
  readApps("apps", true, entry.apps);
  readApps("installedApps", false, entry.installed);
  // The index into entry.apps is also the index in the file, since readApps adds one entry per
  // item in order. The pointer stays valid because the list no longer grows.
  const AppSpec* front = nullptr;
  for (std::size_t i = 0; i < entry.apps.size(); ++i) {
    if (!entry.apps[i].frontmost) continue;
    if (front)
      root["apps"][i]["frontmost"].fail("only one application is frontmost (also " + front->where +
                                        ")");
    front = &entry.apps[i];
  }

  // The system Dock: its process, its preferences and its items.
  if (root.has("dock")) {
    // Applies only if the file has a "dock"; without one, an application may take this name.
    if (names.count("Dock"))
      root["dock"].fail("the system Dock is named \"Dock\"; rename the application at " +
                        names.at("Dock"));
    auto dock = entry.preferences.find("com.apple.dock");
    // These keys would be a second source for what the "dock" section says, so they are refused as
    // soon as that section exists.
    if (dock != entry.preferences.end())
      for (const char* key : {"persistent-apps", "persistent-others", "trash-full"})
        if (dock->second.count(key))
          root["preferences"]["com.apple.dock"][key].fail(
              "the system Dock writes this itself; give it in \"dock\"");
    entry.dock = ReadDock(root["dock"], entry);
  }
  if (root.has("links")) {
    Node links = root["links"];
    if (!links.isObject()) links.fail("expected an object of links and their targets");
    for (const auto& link : links.keys()) {
      if (link.empty()) links.fail("a link needs a path");
      // The target is kept as written, relative or not; ApplyWorld places only the link itself
      // under the home.
      entry.links.emplace_back(link, links[link].nonEmptyString());
    }
  }
  return entry;
}

// The file name need not exist on disk: it labels errors and gives relative icon paths their
// folder.
WorldSpec ParseWorldText(const std::string& text, const std::string& file) {
  return ParseWorld(ParseJsonText(text, file), file);
}

WorldSpec LoadWorld(const std::filesystem::path& path) {
  return ParseWorld(ReadJsonFile(path), path.string());
}

// Copying an Element copies only the pointers to its children, so they are replaced one by one
// with clones. Without this, a change to a running application's elements would reach back into
// the spec. Null stays null, which keeps an absent bar absent.
ElementPtr CloneElement(const ElementPtr& element) {
  if (!element) return nullptr;
  auto copy = std::make_shared<Element>(*element);
  for (auto& c : copy->children)
    c = CloneElement(c);
  return copy;
}

// Replaces the token in strings at any depth of arrays and dictionaries. Dictionary keys and
// values of other types stay as they are.
PlistValue ExpandHome(const PlistValue& value, const std::string& home) {
  if (const std::string* s = value.string()) {
    std::string out = *s;
    const std::string token = "${HOME}";
    // The search goes on after the inserted home, so a home that itself contains the token is not
    // expanded again and the loop ends. With the home "/h", "${HOME}/a:${HOME}/b" becomes
    // "/h/a:/h/b".
    for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at + home.size()))
      out.replace(at, token.size(), home);
    return PlistValue(out);
  }
  if (const PlistArray* a = value.array()) {
    PlistArray out;
    for (const auto& e : *a)
      out.push_back(ExpandHome(e, home));
    return PlistValue(std::move(out));
  }
  if (const PlistDict* d = value.dictionary()) {
    PlistDict out;
    for (const auto& [k, e] : *d)
      out[k] = ExpandHome(e, home);
    return PlistValue(std::move(out));
  }
  return value;
}

// Makes a fresh application from its entry, leaving the entry untouched. Paths are placed under
// the home and the element trees cloned. The pid stays 0: ApplyWorld gives one to running
// applications, while installed ones keep 0.
SimAppPtr MakeApp(const AppSpec& entry, const std::filesystem::path& home) {
  auto app = std::make_shared<SimApp>(entry.app);
  app->pid = 0;
  app->handle.reset();
  app->bundlePath = InHome(entry.app.bundlePath, home);
  app->executablePath = InHome(entry.app.executablePath, home);
  app->bar = CloneElement(entry.app.bar);
  app->modalBar = CloneElement(entry.app.modalBar);
  // The wish is still in the entry, where ApplyWorld reads it after the applications are in place.
  app->modalPresented = false;  // presented by the server, once running
  for (auto& t : app->trayItems)
    t = CloneElement(t);
  app->accessibilityChildren = CloneElement(entry.app.accessibilityChildren);
  for (auto& window : app->windows)
    window = CloneElement(window);
  return app;
}

// Expects a spec that ParseWorld has passed: it takes the first screen and looks up badge names
// without checking that they exist.
void ApplyWorld(const WorldSpec& entry, Machine& machine) {
  World& w = machine.world();
  const std::string home = w.home.string();

  w.screens = entry.screens;
  if (entry.pointer) {
    w.placePointer(*entry.pointer);
  } else {
    const CGRect& f = entry.screens.front().frame;
    // Without a given pointer, it rests in the middle of the first screen: (720, 450) on the
    // default one.
    w.input.location = CGPoint{f.midX(), f.midY()};
  }
  w.bar.settings() = entry.bar;
  w.trusted = entry.trusted;
  w.language = entry.language;
  w.costs = entry.costs;
  w.captureResult = entry.capture;
  w.failingTools = entry.failingTools;
  w.loginItem = entry.loginItem;
  // The presentation mode among them: the reader made it agree with the bar's.
  for (const auto& [appID, prefs] : entry.preferences)
    for (const auto& [k, v] : prefs)
      w.storePreference(appID, k, ExpandHome(v, home));
  for (const auto& [k, v] : entry.environment)
    w.programEnvironment[k] = v;

  // The program's stored settings: the file's keys over whatever the home already holds.
  if (!entry.defaults.empty()) {
    // The stored settings are loaded first, so keys the file does not mention survive. If the file
    // gives no defaults, nothing is read or written.
    ProgramDefaults stored;
    stored.load(w.defaultsPath());
    for (const auto& [k, v] : entry.defaults)
      stored.stored[k] = ExpandHome(v, home);
    // The folder may not exist yet in a new home, and saving needs it.
    std::filesystem::create_directories(w.defaultsPath().parent_path());
    stored.save(w.defaultsPath());
  }

  // The machine's links, then every application's bundle.
  for (const auto& [link, target] : entry.links)
    w.makeLink(InHome(link, w.home), target);

  // Running applications in launch order, then the frontmost.
  SimAppPtr front;
  // The fallback for the frontmost application: the last launched regular, visible one that does
  // not mention "frontmost". If A, B and C are regular and C says false, it is B.
  SimAppPtr lastRegular;
  // Keeps the order of entry.apps, so an index is good for both lists; the modal bars below depend
  // on this.
  std::vector<SimAppPtr> running;
  for (const auto& a : entry.apps) {
    auto app = MakeApp(a, w.home);
    w.installBundle(*app);
    app->pid = w.newPid();
    w.apps.push_back(app);
    running.push_back(app);
    if (a.frontmost) front = app;
    if (!a.frontmostGiven && app->policy == NSApplicationActivationPolicy::Regular && !app->hidden)
      lastRegular = app;
  }
  bool anyGiven = false;
  for (const auto& a : entry.apps)
    anyGiven = anyGiven || (a.frontmostGiven && a.frontmost);
  // May be null, if no application asks to be frontmost and none qualifies as the fallback.
  w.frontmost = anyGiven ? front : lastRegular;
  for (const auto& a : entry.installed) {
    auto app = MakeApp(a, w.home);
    w.installBundle(*app);
    // Keyed by the path under the home, not the one in the file. The entry has no process, so it
    // gets no pid and is not added to the running list.
    w.installedApps[app->bundlePath] = *app;
  }
  if (entry.dock) {
    // Works on a copy of the settings, so the paths in the spec stay relative and it can be
    // applied under another home.
    DockSettings dock = entry.dock->settings;
    for (auto& tile : dock.pinned)
      tile.path = InHome(tile.path, w.home);
    dock.badges.clear();
    // Turns each application name into its bundle path under the home, the same form the pinned
    // tiles were just given.
    for (const auto& [name, badge] : entry.dock->badgesByName)
      dock.badges[InHome(entry.appNamed(name)->app.bundlePath, w.home)] = badge;
    w.dock.start(std::move(dock));
  }
  w.rebuildControlStrip();
  // The flag is taken from the spec because MakeApp cleared it on the running copy. This waits
  // until the applications are all launched and the frontmost one is set.
  for (std::size_t i = 0; i < entry.apps.size(); ++i)
    if (entry.apps[i].app.modalPresented) w.bar.presentAppBar(running[i]);
  for (const auto& app : running)
    w.startAppTimers(app);
  w.inputMethod = entry.inputMethod;
  w.layoutCandidateBar();
  w.bar.takeOwner();
  // Last, so the bar is put to sleep only after its contents are set up and its owner is taken.
  if (entry.barAsleep) w.bar.sleep();
}

}  // namespace sim::scenario
