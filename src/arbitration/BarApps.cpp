// The applications that put bars of their own on the Touch Bar: finding them and
// remembering them in "KnownBarApps", the user's roles for them in "BarAppRoles", the
// role tick that inspects the running role holders once a second, and the roles menu.
#include <algorithm>
#include <utility>

#include "app/AppDelegate.h"
#include "app/Log.h"
#include "arbitration/BarApp.h"
#include "barreading/AXRead.h"
#include "barreading/FrameCollection.h"
#include "dock/host/DockHost.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace {

// The tray region of the bar begins at this fraction of its width: top-level elements
// there are tray items, not bars.
constexpr double kTrayRegion = 0.6;
// How long one accessibility read of an inspection waits for the application.
constexpr float kInspectTimeout = 0.25f;
// The role tick looks for bar apps again once the last look is older than this.
constexpr double kScanInterval = 30;

constexpr const char* kControlStripID = "com.apple.controlstrip";
constexpr const char* kInfoRole = "info";
constexpr const char* kOperateRole = "operate";

double Now() {
  return CFAbsoluteTimeGetCurrent();
}

std::string StringFrom(const PlistDict& dict, const std::string& key) {
  auto it = dict.find(key);
  if (it == dict.end()) return "";
  const std::string* s = it->second.string();
  return s ? *s : "";
}

// Names compared as the menu sorts them: as the user's language sorts a list, without
// regard to case.
bool NameBefore(const std::string& a, const std::string& b) {
  return NSStringLocalizedCaseInsensitiveCompare(a, b) == NSOrderedAscending;
}

}  // namespace

std::optional<std::string> AppKey(const NSRunningApplication& app) {
  if (auto id = app.bundleIdentifier(); id && !id->empty()) return id;
  if (auto exe = app.executableURL()) {
    const std::string name = exe->substr(exe->find_last_of('/') + 1);
    if (!name.empty()) return name;
  }
  return std::nullopt;
}

std::string AppName(const NSRunningApplication& app) {
  if (auto exe = app.executableURL()) {
    std::size_t start = 0;
    while (start <= exe->size()) {
      std::size_t end = exe->find('/', start);
      if (end == std::string::npos) end = exe->size();
      const std::string part = exe->substr(start, end - start);
      if (part.size() > 4 && part.compare(part.size() - 4, 4, ".app") == 0)
        return part.substr(0, part.size() - 4);
      start = end + 1;
    }
  }
  if (auto name = app.localizedName(); name && !name->empty()) return *name;
  return AppKey(app).value_or("");
}

bool InspectBarApp(BarApp& app, double barWidth) {
  app.barUp = false;
  app.trayButton = nullptr;
  app.contents.clear();
  AXUIElementRef element = AXUIElementCreateApplication(app.pid);
  AXUIElementSetMessagingTimeout(element, kInspectTimeout);
  CFTypeRef tops = CopyArrayAttribute(element, "AXFunctionRowTopLevelElements");
  for (long i = 0; tops && i < CFArrayGetCount(tops); ++i) {
    AXUIElementRef top = ElementAt(tops, i);
    if (!top) continue;
    const CGRect frame = FrameOf(top);
    // An element of no width lies nowhere in particular: it counts as part of the bar.
    if (frame.width() > 0 && frame.minX() >= kTrayRegion * barWidth) {
      if (!app.trayButton) app.trayButton = FirstButton(top, 0);
      continue;
    }
    CFTypeRef children = CopyArrayAttribute(top, "AXChildren");
    if (!children || CFArrayGetCount(children) == 0) continue;
    app.barUp = true;
    DescribeElement(top, 0, app.contents);
  }
  return app.barUp || app.trayButton;
}

void AppDelegate::scanForBarApps() {
  if (scanningApps || gTouchInProgress) return;
  scanningApps = true;
  lastAppScan = Now();
  const ProcessID self = ProcessIdentifier();
  std::vector<BarApp> candidates;
  for (const auto& app : NSWorkspace::shared().runningApplications()) {
    if (app->processIdentifier() == self || app->bundleIdentifier() == kControlStripID) continue;
    const NSApplicationActivationPolicy policy = app->activationPolicy();
    if (policy == NSApplicationActivationPolicy::Prohibited && !app->executableURL()) continue;
    auto key = AppKey(*app);
    if (!key) continue;
    BarApp candidate;
    candidate.key = *key;
    candidate.name = AppName(*app);
    candidate.pid = app->processIdentifier();
    candidate.regular = policy == NSApplicationActivationPolicy::Regular;
    candidates.push_back(std::move(candidate));
  }
  const double width = barRect.size.width;
  auto weak = weakSelf();
  DispatchGlobalAsync(DispatchQoS::Utility, [weak, candidates, width]() mutable {
    // A regular application always shows its bar while it is in front: only a tray
    // item, or a bar of a background application, marks it as a bar app.
    std::vector<std::pair<std::string, std::string>> found;
    for (BarApp& app : candidates) {
      // Accessibility traffic would disturb a synthetic touch.
      if (gTouchInProgress) break;
      if (!InspectBarApp(app, width)) continue;
      if (app.trayButton || (app.barUp && !app.regular)) found.emplace_back(app.key, app.name);
    }
    DispatchMainAsync([weak, found = std::move(found)] {
      auto self = weak.lock();
      if (!self) return;
      self->scanningApps = false;
      NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
      const PlistDict stored = defaults.dictionaryForKey("KnownBarApps").value_or(PlistDict());
      PlistDict known = stored;
      for (const auto& [key, name] : found)
        known[key] = PlistValue(name);
      if (known != stored) defaults.setObject(PlistValue(std::move(known)), "KnownBarApps");
    });
  });
}

void AppDelegate::checkRoles() {
  const double now = Now();
  if (fingerOperateUntil != 0 && now >= fingerOperateUntil) endFingerOperation();
  typingMayHaveChanged();
  if (enabled) postOperating(isOperating() || isTyping());
  if (now - lastAppScan > kScanInterval) scanForBarApps();
  if (checkingRoles || gTouchInProgress) return;

  const PlistDict roles =
      NSUserDefaults::standardUserDefaults().dictionaryForKey("BarAppRoles").value_or(PlistDict());
  std::vector<BarApp> candidates;
  std::vector<std::string> candidateRoles;
  if (!roles.empty()) {
    const ProcessID self = ProcessIdentifier();
    for (const auto& app : NSWorkspace::shared().runningApplications()) {
      if (app->processIdentifier() == self) continue;
      auto key = AppKey(*app);
      if (!key) continue;
      auto role = roles.find(*key);
      if (role == roles.end()) continue;
      BarApp candidate;
      candidate.key = *key;
      candidate.name = AppName(*app);
      candidate.pid = app->processIdentifier();
      candidates.push_back(std::move(candidate));
      const std::string* text = role->second.string();
      candidateRoles.push_back(text ? *text : "");
    }
  }
  if (candidates.empty() && operateApps.empty() && infoApps.empty()) {
    if (shieldUp || (dock && dock->isEnabled())) arrangeBars();
    return;
  }
  checkingRoles = true;
  const double width = barRect.size.width;
  const std::uint32_t touches = gTouchCount;
  auto weak = weakSelf();
  DispatchGlobalAsync(
      DispatchQoS::Utility, [weak, candidates, candidateRoles, width, touches]() mutable {
        for (BarApp& app : candidates)
          InspectBarApp(app, width);
        DispatchMainAsync([weak, candidates = std::move(candidates),
                           candidateRoles = std::move(candidateRoles), touches]() mutable {
          auto self = weak.lock();
          if (!self) return;
          // What was read across a synthetic touch may be what the touch changed on its
          // way: the next tick reads again.
          if (gTouchCount != touches) {
            self->checkingRoles = false;
            return;
          }
          self->rolesInspected(std::move(candidates), candidateRoles);
        });
      });
}

void AppDelegate::rolesInspected(std::vector<BarApp> apps, const std::vector<std::string>& roles) {
  checkingRoles = false;
  operateApps.clear();
  infoApps.clear();
  for (std::size_t i = 0; i < apps.size(); ++i) {
    if (roles[i] == kOperateRole)
      operateApps.push_back(std::move(apps[i]));
    else if (roles[i] == kInfoRole)
      infoApps.push_back(std::move(apps[i]));
  }
  arrangeBars();
}

void AppDelegate::menuNeedsUpdate(NSMenu& menu) {
  if (&menu != rolesMenu.get()) return;
  menu.removeAllItems();
  auto line = [&menu](const std::string& title) {
    menu.addItemWithTitle(title, "", "")->setEnabled(false);
  };
  line("鼠标不在 bar 上时：显示「信息类」，藏起「操作类」");
  line("鼠标移到 bar 上时：显示「操作类」");
  menu.addItem(NSMenuItem::separatorItem());

  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  const PlistDict known = defaults.dictionaryForKey("KnownBarApps").value_or(PlistDict());
  const PlistDict roles = defaults.dictionaryForKey("BarAppRoles").value_or(PlistDict());
  if (known.empty()) line("还没发现会盖住 Touch Bar 的程序");

  std::vector<std::pair<std::string, std::string>> apps;  // (name, key)
  for (const auto& [key, name] : known)
    apps.emplace_back(name.string() ? *name.string() : key, key);
  std::stable_sort(apps.begin(), apps.end(),
                   [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });

  static const std::pair<const char*, const char*> kChoices[] = {
      {"信息类：鼠标不在 bar 上时显示", kInfoRole},
      {"操作类：鼠标移到 bar 上才显示", kOperateRole},
      {"不区分", ""},
  };
  auto weak = weakSelf();
  for (const auto& [name, key] : apps) {
    const std::string role = StringFrom(roles, key);
    const char* suffix = role == kInfoRole ? "：信息类" : role == kOperateRole ? "：操作类" : "";
    auto item = menu.addItemWithTitle(name + suffix, "", "");
    auto submenu = std::make_shared<NSMenu>(name);
    for (const auto& [title, value] : kChoices) {
      auto choice = submenu->addItemWithTitle(title, "chooseRole:", "");
      choice->setTarget([weak](NSMenuItem& chosen) {
        if (auto self = weak.lock()) self->chooseRole(&chosen);
      });
      choice->setRepresentedObject(PlistValue(PlistArray{PlistValue(key), PlistValue(value)}));
      choice->setState(role == value ? NSControlStateValueOn : NSControlStateValueOff);
    }
    item->setSubmenu(submenu);
  }
  // So that the list is fresh the next time the menu opens.
  scanForBarApps();
}

void AppDelegate::chooseRole(NSMenuItem* sender) {
  if (!sender || !sender->representedObject()) return;
  const PlistArray* pair = sender->representedObject()->array();
  if (!pair || pair->size() != 2 || !(*pair)[0].string() || !(*pair)[1].string()) return;
  const std::string key = *(*pair)[0].string(), role = *(*pair)[1].string();
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  PlistDict roles = defaults.dictionaryForKey("BarAppRoles").value_or(PlistDict());
  if (role.empty())
    roles.erase(key);
  else
    roles[key] = PlistValue(role);
  defaults.setObject(PlistValue(std::move(roles)), "BarAppRoles");
  Log("role of %@: %@", key, role.empty() ? std::string("none") : role);
  checkRoles();
}
