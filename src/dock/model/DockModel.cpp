#include "dock/model/DockModel.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "dock/model/DockAX.h"
#include "dock/model/DockPaths.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace {

// The system Dock's preferences.
const std::string kDockDomain = "com.apple.dock";
const std::string kPersistentApps = "persistent-apps";
const std::string kTrashFull = "trash-full";
const std::string kTrashName = "废纸篓";

// The string under a key of a property-list dictionary, none when absent or not a string.
const std::string* StringIn(const PlistDict& dict, const std::string& key) {
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : it->second.string();
}

const PlistDict* DictionaryIn(const PlistDict& dict, const std::string& key) {
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : it->second.dictionary();
}

// The pinned entry of one tile of "persistent-apps"; none for anything but an existing
// application bundle.
std::optional<DockModel::KeptEntry> KeptEntryOf(const PlistDict& tile) {
  const std::string* type = StringIn(tile, "tile-type");
  if (!type || *type != "file-tile") return std::nullopt;
  const PlistDict* data = DictionaryIn(tile, "tile-data");
  const PlistDict* file = data ? DictionaryIn(*data, "file-data") : nullptr;
  const std::string* location = file ? StringIn(*file, "_CFURLString") : nullptr;
  if (!location) return std::nullopt;

  std::string path;
  if (location->rfind("file:", 0) == 0) {
    auto parsed = NSURLPathOfFileURL(*location);
    if (!parsed) return std::nullopt;
    path = *parsed;
  } else {
    path = *location;
  }
  if (path.empty()) return std::nullopt;
  if (path[0] != '/') {
    std::string folder = NSFileManager::defaultManager().currentDirectoryPath();
    path = folder + (folder.ends_with('/') ? "" : "/") + path;
  }
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  if (PathExtension(path) != "app" || !NSFileManager::defaultManager().fileExistsAtPath(path))
    return std::nullopt;

  DockModel::KeptEntry entry;
  entry.url = path;
  if (const std::string* label = StringIn(*data, "file-label")) {
    entry.name = *label;
  } else {
    std::string last = LastPathComponent(path);
    entry.name = last.substr(0, last.size() - 4);  // without ".app"
  }
  if (const std::string* id = StringIn(*data, "bundle-identifier")) entry.bundleID = *id;
  return entry;
}

// One running application as refresh() sees it, each property read once.
struct RunningApp {
  ProcessID pid = 0;
  std::optional<std::string> bundleURL;
  std::optional<std::string> bundleID;
  std::optional<std::string> name;
  std::string path;  // normalised bundleURL; empty without one
};

}  // namespace

std::shared_ptr<DockModel> DockModel::create() {
  std::shared_ptr<DockModel> model(new DockModel());
  std::weak_ptr<DockModel> weak = model;
  NSNotificationCenter& center = NSWorkspace::shared().notificationCenter();
  for (const std::string* name :
       {&NSWorkspaceDidLaunchApplicationNotification,
        &NSWorkspaceDidTerminateApplicationNotification,
        &NSWorkspaceDidActivateApplicationNotification, &NSWorkspaceDidHideApplicationNotification,
        &NSWorkspaceDidUnhideApplicationNotification})
    model->observers_.push_back(center.addObserver(*name, [weak](const NSNotification&) {
      if (auto m = weak.lock()) m->refresh();
    }));
  model->readKept();
  model->refresh();
  return model;
}

DockModel::~DockModel() {
  NSNotificationCenter& center = NSWorkspace::shared().notificationCenter();
  for (const auto& token : observers_)
    center.removeObserver(token);
  if (pollTimer_) pollTimer_->invalidate();
}

void DockModel::readKept() {
  CFPreferencesAppSynchronize(kDockDomain);
  std::optional<PlistValue> value = CFPreferencesCopyAppValue(kPersistentApps, kDockDomain);
  const PlistArray* tiles = value ? value->array() : nullptr;
  // Anything but a list of dictionaries counts as an empty list.
  if (tiles && !std::all_of(tiles->begin(), tiles->end(),
                            [](const PlistValue& v) { return v.isDictionary(); }))
    tiles = nullptr;

  std::vector<KeptEntry> result = {{finderURL, finderBundleID, "Finder"}};
  if (tiles)
    for (const PlistValue& tile : *tiles)
      if (auto entry = KeptEntryOf(*tile.dictionary())) result.push_back(std::move(*entry));
  kept = std::move(result);
}

void DockModel::refresh() {
  // Held so that an onChange that lets go of the model cannot end it mid-refresh.
  auto self = shared_from_this();

  // Each distinct location is normalised once per refresh: it touches the disk.
  std::map<std::string, std::string> normalised;
  auto normalise = [&normalised](const std::string& raw) -> const std::string& {
    auto it = normalised.find(raw);
    if (it == normalised.end()) it = normalised.emplace(raw, NormalizedPath(raw)).first;
    return it->second;
  };

  // 1. Regular applications that are still running, in the workspace's order.
  NSWorkspace& workspace = NSWorkspace::shared();
  std::vector<RunningApp> apps;
  for (const auto& app : workspace.runningApplications()) {
    if (!app || app->activationPolicy() != NSApplicationActivationPolicy::Regular ||
        app->isTerminated())
      continue;
    RunningApp r;
    r.pid = app->processIdentifier();
    r.bundleURL = app->bundleURL();
    r.bundleID = app->bundleIdentifier();
    r.name = app->localizedName();
    if (r.bundleURL) r.path = normalise(*r.bundleURL);
    apps.push_back(std::move(r));
  }

  // 2. The front process.
  auto front = workspace.frontmostApplication();
  // A flag beside the number rather than an optional: the optimiser could not see that
  // an empty optional's number is never read and warned about it.
  const bool hasFront = front != nullptr;
  const ProcessID frontPID = hasFront ? front->processIdentifier() : ProcessID{};
  auto isFront = [&](const std::vector<std::size_t>& matches) {
    return hasFront && std::any_of(matches.begin(), matches.end(),
                                   [&](std::size_t i) { return apps[i].pid == frontPID; });
  };
  auto pids = [&](const std::vector<std::size_t>& matches) {
    std::vector<ProcessID> out;
    for (std::size_t i : matches)
      out.push_back(apps[i].pid);
    return out;
  };
  auto badgeFor = [&](const std::string& path) -> std::optional<std::string> {
    auto it = badges.find(path);
    if (it == badges.end()) return std::nullopt;
    return it->second;
  };

  // 3. Applications by the normalised path of their bundles (others take no further part).
  std::map<std::string, std::vector<std::size_t>> byPath;
  for (std::size_t i = 0; i < apps.size(); ++i)
    if (apps[i].bundleURL) byPath[apps[i].path].push_back(i);

  // 4. and 5. Pinned entries matched by path; the processes they claim.
  std::vector<std::vector<std::size_t>> matches(kept.size());
  std::set<ProcessID> claimed;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    auto it = byPath.find(normalise(kept[k].url));
    if (it == byPath.end()) continue;
    matches[k] = it->second;
    for (std::size_t i : it->second)
      claimed.insert(apps[i].pid);
  }

  // 6. Entries still without a match take unclaimed processes with their bundle
  // identifier (a moved copy of the pinned application).
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (!matches[k].empty() || !kept[k].bundleID) continue;
    for (std::size_t i = 0; i < apps.size(); ++i)
      if (apps[i].bundleURL && apps[i].bundleID == kept[k].bundleID && !claimed.count(apps[i].pid))
        matches[k].push_back(i);
    for (std::size_t i : matches[k])
      claimed.insert(apps[i].pid);
  }

  // 7. and 8. Pinned icons; the locations of their processes count as pinned.
  std::set<std::string> pinnedPaths;
  for (const auto& entry : kept)
    pinnedPaths.insert(normalise(entry.url));
  std::vector<DockIcon> next;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const KeptEntry& entry = kept[k];
    if (matches[k].empty() && !showsClosedKept && entry.bundleID != finderBundleID) continue;
    for (std::size_t i : matches[k])
      if (apps[i].bundleURL) pinnedPaths.insert(apps[i].path);
    DockIcon icon;
    icon.kind = DockIcon::Kind::app;
    icon.group = DockLayout::Group::kept;
    icon.url = entry.url;
    icon.bundleID = entry.bundleID;
    icon.name = entry.name;
    icon.running = pids(matches[k]);
    icon.isFront = isFront(matches[k]);
    icon.badge = badgeFor(normalise(entry.url));
    next.push_back(std::move(icon));
  }

  // 9. and 10. The open applications; the order in which they were first seen.
  auto isOpen = [&](const std::string& path) {
    return byPath.count(path) > 0 && pinnedPaths.count(path) == 0;
  };
  std::erase_if(openOrder, [&](const std::string& path) { return !isOpen(path); });
  for (const auto& app : apps)
    if (app.bundleURL && isOpen(app.path) &&
        std::find(openOrder.begin(), openOrder.end(), app.path) == openOrder.end())
      openOrder.push_back(app.path);

  // 11. The system Dock's order first; what it does not list follows in order of sight.
  std::map<std::string, std::size_t> rank;
  for (std::size_t i = 0; i < dockOrder.size(); ++i)
    rank.emplace(dockOrder[i], i);
  auto rankOf = [&](const std::string& path) {
    auto it = rank.find(path);
    return it == rank.end() ? std::numeric_limits<std::size_t>::max() : it->second;
  };
  std::vector<std::string> ordered = openOrder;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&](const auto& a, const auto& b) { return rankOf(a) < rankOf(b); });

  // 12. Open icons.
  for (const auto& path : ordered) {
    auto found = byPath.find(path);
    if (found == byPath.end() || found->second.empty()) continue;
    const std::vector<std::size_t>& list = found->second;
    if (!apps[list.front()].bundleURL) continue;
    const RunningApp& first = apps[list.front()];
    DockIcon icon;
    icon.kind = DockIcon::Kind::app;
    icon.group = DockLayout::Group::open;
    icon.url = first.bundleURL;
    icon.bundleID = first.bundleID;
    icon.name = first.name ? *first.name : LastPathComponent(*first.bundleURL);
    icon.running = pids(list);
    icon.isFront = isFront(list);
    icon.badge = badgeFor(path);
    next.push_back(std::move(icon));
  }

  // 13. The trash, always last.
  DockIcon trash;
  trash.kind = DockIcon::Kind::trash;
  trash.group = DockLayout::Group::trash;
  trash.name = kTrashName;
  CFPreferencesAppSynchronize(kDockDomain);
  auto full = CFPreferencesCopyAppValue(kTrashFull, kDockDomain);
  trash.trashFull = full && full->isBoolean() && *full->boolean();
  next.push_back(std::move(trash));

  // 14. Announce only a change.
  if (next == icons) return;
  icons = std::move(next);
  if (onChange) onChange();
  NSNotification note;
  note.name = didChange;
  note.sender = this;
  NSNotificationCenter::defaultCenter().postNotification(note);
}

void DockModel::poll() {
  readKept();
  refresh();
  if (reading_) return;
  reading_ = true;
  std::weak_ptr<DockModel> weak = weak_from_this();
  DispatchGlobalAsync(DispatchQoS::UserInitiated, [weak] {
    DockAX::Snapshot snapshot = DockAX::snapshot();
    DispatchMainAsync([weak, snapshot = std::move(snapshot)]() mutable {
      auto model = weak.lock();
      if (!model) return;
      model->reading_ = false;
      model->dockOrder = std::move(snapshot.order);
      model->badges = std::move(snapshot.badges);
      model->refresh();
    });
  });
}

void DockModel::setPolling(bool polling) {
  if (polling == isPolling_) return;
  isPolling_ = polling;
  if (pollTimer_) {
    pollTimer_->invalidate();
    pollTimer_.reset();
  }
  if (!polling) return;
  std::weak_ptr<DockModel> weak = weak_from_this();
  // Scheduled before the first poll, so that a poll whose change switches polling off
  // again also stops this timer.
  pollTimer_ = NSTimer::scheduledTimer(kPollInterval, true, [weak](NSTimer&) {
    if (auto model = weak.lock()) model->poll();
  });
  poll();
}
