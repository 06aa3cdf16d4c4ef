// The Dock's records and settings: stored enums, icon keys and equality, and the
// registered defaults with their reading rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dock/model/DockIcon.h"
#include "dock/model/DockPaths.h"
#include "dock/model/DockPlaces.h"
#include "dock/model/DockPrefs.h"
#include "platform/Files.h"
#include "support/Rig.h"

namespace fs = std::filesystem;

namespace {

// ---- Stored enums ----

template <typename E>
void ExpectStoredForm(const std::vector<std::string>& names) {
  // The sizes are asserted, not just expected, because the loop uses one index for both lists.
  // With fewer names than cases the rest would go untried, and with more, AllCases would be
  // indexed past its end.
  ASSERT_EQ(AllCases<E>().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    E value = AllCases<E>()[i];
    // Both directions are tried for each case, so a value written to the settings comes back as
    // the same value. Since the comparison goes by position, the names must be listed in the order
    // AllCases gives them.
    EXPECT_EQ(RawValue(value), names[i]);
    EXPECT_EQ(FromRaw<E>(names[i]), value);
    // Only the exact name: no other case, no padding, no prefix.
    std::string upper = names[i];
    // Plain ASCII arithmetic: 'l' - 'a' + 'A' is 'L', so "left" becomes "Left". It holds only
    // while stored names are non-empty and start with a lowercase letter from a to z.
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    // For "left" the near misses are "Left", " left", "left ", "left" with a newline, and "lef".
    // The shortened form works as a near miss only as long as no case's name is another's without
    // its last letter.
    for (const std::string& near : {upper, " " + names[i], names[i] + " ", names[i] + "\n",
                                    names[i].substr(0, names[i].size() - 1)})
      EXPECT_EQ(FromRaw<E>(near), std::nullopt) << '"' << near << '"';
  }
  EXPECT_EQ(FromRaw<E>(""), std::nullopt);
}

TEST(DockPlaces, CasesInOrderStoredAsTheirNames) {
  ExpectStoredForm<KeptPlace>({"left", "right"});
  ExpectStoredForm<OpenPlace>({"left", "middle", "right"});
  ExpectStoredForm<TrashPlace>({"left", "right", "hidden"});
  ExpectStoredForm<DockShowMode>({"operate", "always"});
  // Both words are real stored names, but of other enums: "middle" belongs to OpenPlace and
  // "hidden" to TrashPlace. Each enum must accept only its own names, so a value saved under the
  // wrong key is refused.
  EXPECT_EQ(FromRaw<KeptPlace>("middle"), std::nullopt);
  EXPECT_EQ(FromRaw<OpenPlace>("hidden"), std::nullopt);
}

// ---- Icon keys ----

DockIcon App(std::optional<std::string> url, std::optional<std::string> bundleID,
             std::string name) {
  // The fields not set here keep the defaults of DockIcon, so two icons built from the same
  // arguments compare equal. Tests that need running processes, a badge or the front flag set them
  // afterwards.
  DockIcon icon;
  icon.kind = DockIcon::Kind::app;
  icon.group = DockLayout::Group::kept;
  icon.url = std::move(url);
  icon.bundleID = std::move(bundleID);
  icon.name = std::move(name);
  return icon;
}

TEST(DockIcon, TrashIsKeyedTrashWhateverItHolds) {
  DockIcon trash;
  trash.kind = DockIcon::Kind::trash;
  trash.group = DockLayout::Group::trash;
  trash.name = "废纸篓";
  EXPECT_EQ(trash.key(), "trash");
  // For an application icon either of these fields would supply the key. The kind is decided
  // first, so a trash icon that carries a location still has the key "trash".
  trash.url = "/Applications/Notes.app";
  trash.bundleID = "local.notes";
  EXPECT_EQ(trash.key(), "trash");
}

TEST(DockIcon, KeyFallsBackFromLocationToBundleIDToName) {
  // A key made from a location is normalized against the simulated machine's files and links, so a
  // rig has to exist before key() is called, even though nothing is launched on it.
  testing_support::Rig machine({.launch = false});
  // The location wins although an identifier is given too, and its trailing slash is dropped. Each
  // following line takes away one more source, until only the name is left to serve as the key.
  EXPECT_EQ(App("/Applications/Notes.app/", "local.notes", "Notes").key(),
            "/Applications/Notes.app");
  EXPECT_EQ(App(std::nullopt, "local.notes", "Notes").key(), "local.notes");
  EXPECT_EQ(App(std::nullopt, std::nullopt, "Notes").key(), "Notes");
  EXPECT_EQ(App(std::nullopt, std::nullopt, "废纸篓").key(), "废纸篓");
}

// On the simulated machine, under a folder of its own (/Volumes/Work) or in the home:
// Real/Apps/Notes.app (a bundle), Apps -> Real/Apps (a link written as an absolute path
// of the machine) and Up -> Real/Apps/Notes.app/Contents (a relative link).
class DockPathsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The parameter picks the base folder. False gives a folder that exists only on the simulated
    // machine, true gives the machine's home, whose contents also exist on the host's disk. Every
    // path in these tests is built from base_, so each rule is tried in both places.
    base_ = GetParam() ? world().home.string() : "/Volumes/Work";
    sim::SimApp notes;
    notes.name = "Notes";
    notes.bundlePath = base_ + "/Real/Apps/Notes.app";
    notes.executablePath = notes.bundlePath + "/Contents/MacOS/Notes";
    world().installBundle(notes);
    world().makeLink(base_ + "/Apps", base_ + "/Real/Apps");
    // The target is relative, so it is read from the folder that holds the link: base_/Up leads to
    // base_/Real/Apps/Notes.app/Contents. The link above names its target in full, and the two
    // forms take different routes through the resolution.
    world().makeLink(base_ + "/Up", "Real/Apps/Notes.app/Contents");
    real_ = base_ + "/Real/Apps/Notes.app";
  }

  sim::World& world() { return machine_.world(); }
  std::string At(const std::string& relative) const { return base_ + "/" + relative; }

  // GoogleTest builds a new fixture for each test, so each starts with its own machine and links
  // made in one test are not seen in the next. The member is constructed before SetUp runs, which
  // is why SetUp can already use world().
  testing_support::Rig machine_{testing_support::RigOptions{.launch = false}};
  std::string base_;
  std::string real_;  // the bundle's own path, every link resolved
};

INSTANTIATE_TEST_SUITE_P(Folders, DockPathsTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           // The returned text becomes the suffix of the test's name, where
                           // GoogleTest accepts only letters, digits and underscores, so a
                           // folder's path could not be used here.
                           return info.param ? "InTheHome" : "OfTheMachine";
                         });

TEST_P(DockPathsTest, LocationsNamingTheSameBundleGiveOneKey) {
  const std::vector<std::string> spellings = {
      At("Real/Apps/Notes.app"),
      At("Real/Apps/Notes.app/"),           // a folder's location ends in a slash
      At("Apps/Notes.app"),                 // through a link to a folder
      At("Real/./Apps/../Apps/Notes.app"),  // "." and ".." steps
      At("Real//Apps/Notes.app"),           // a doubled separator
      At("Apps/Notes.app/Contents/../../Notes.app"),
  };
  // The last spelling shows the whole route: "Contents/.." cancels, then "Notes.app/.." cancels,
  // leaving Apps/Notes.app, and the link Apps turns that into Real/Apps/Notes.app. The key and the
  // bare function are compared with the same answer, since an icon's key for a location has to be
  // its normalized path.
  for (const auto& path : spellings) {
    EXPECT_EQ(App(path, "local.notes", "Notes").key(), real_) << path;
    EXPECT_EQ(NormalizedPath(path), real_) << path;
  }
  EXPECT_EQ(App(At("Apps/Notes.app"), std::nullopt, "Notes"),
            App(At("Apps/Notes.app"), std::nullopt, "Notes"));
  // The machine's own folders are its own: the host has no /Volumes/Work.
  EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(At("Apps/Notes.app")));
  // This asks the host's real file system and not the simulated one. The bundle is found there
  // only when the base is the home, which shows that the other case is answered by the simulation
  // alone.
  EXPECT_EQ(fs::exists(At("Real/Apps/Notes.app")), GetParam());
}

TEST_P(DockPathsTest, DotDotStepsAreTakenBeforeLinksAreResolved) {
  // Through the link, Up/.. would be the bundle; as written it is the folder holding Up.
  EXPECT_EQ(NormalizedPath(At("Up/..")), base_);
  // "Up/.." cancels as text, leaving Apps/Notes.app, which the link resolves to the bundle.
  // Following Up first would give Real/Apps/Notes.app/Apps/Notes.app, where nothing exists.
  EXPECT_EQ(NormalizedPath(At("Up/../Apps/Notes.app")), real_);
  // A link's own ".." steps are taken from where the link leads.
  world().makeLink(At("Back"), "Real/Apps/Notes.app/Contents/../..");
  // The target climbs twice from Contents, first to Notes.app and then to Real/Apps, so Back
  // stands for Real/Apps and Back/Notes.app is the bundle itself.
  EXPECT_EQ(NormalizedPath(At("Back/Notes.app")), real_);
}

TEST_P(DockPathsTest, MissingBundlesKeepTheirStandardizedPath) {
  // The existing part's links resolve; the missing rest is only standardized.
  EXPECT_EQ(NormalizedPath(At("Apps/Gone.app/")), base_ + "/Real/Apps/Gone.app");
  // The "." is dropped and "x/.." cancels although x does not exist, so the text becomes
  // Apps/Gone.app before the link Apps is resolved. An application that has been removed thus
  // keeps one stable key however its location was written.
  EXPECT_EQ(NormalizedPath(At("Apps/Gone.app/./x/..")), base_ + "/Real/Apps/Gone.app");
  // A link to where nothing is: its target, standardized.
  world().makeLink(At("Moved.app"), "/Applications/Moved.app");
  EXPECT_EQ(NormalizedPath(At("Moved.app/")), "/Applications/Moved.app");
  // The link itself is there, but the existence test follows it to a target that is not, so the
  // answer is false. The normalized path above still names the target and not the link.
  EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(At("Moved.app")));
  // The root keeps its only slash although other paths lose a trailing one. An empty path stays
  // empty and is not taken as the current folder, as other relative paths are.
  EXPECT_EQ(NormalizedPath("/"), "/");
  EXPECT_EQ(NormalizedPath(""), "");
}

TEST_P(DockPathsTest, LinksThatLoopEndWithoutAnAnswerOfTheirOwn) {
  // A leads to B by a full path and B leads back to A by a relative one, so both ways of reading a
  // target take part in the loop. The resolution has to give up at some point instead of following
  // it forever.
  world().makeLink(At("A"), At("B"));
  world().makeLink(At("B"), "A");
  const std::string key = NormalizedPath(At("A/Notes.app"));
  EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(At("A/Notes.app")));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The exact path is left open: the test asks only that the call returns and that its
  // answer stays under the base folder.
  EXPECT_EQ(key.rfind(base_ + "/", 0), 0u) << key;
}

// A launched application's current folder is the root folder.
TEST(DockPaths, RelativeLocationsAreTakenFromTheCurrentFolder) {
  testing_support::Rig machine({.launch = false});
  // Asserted first because the expectations below are worked out from "/" as the current folder.
  // With another folder they would fail for a reason that has nothing to do with normalizing.
  ASSERT_EQ(NSFileManager::defaultManager().currentDirectoryPath(), "/");
  EXPECT_EQ(App("Applications/./Notes.app/", std::nullopt, "Notes").key(),
            "/Applications/Notes.app");
  // Taken from "/", this is "/../Applications/Notes.app". A ".." step at the root has nothing
  // above it to go to and is dropped, so the path does not fail or keep the step.
  EXPECT_EQ(NormalizedPath("../Applications/Notes.app"), "/Applications/Notes.app");
}

// ---- Locations written as file URLs ----

TEST(FileURLs, PathsOfFileURLs) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"file:///Applications/Notes.app/", "/Applications/Notes.app/"},
      {"file://localhost/Applications/Notes.app", "/Applications/Notes.app"},
      {"file:/Applications/Notes.app", "/Applications/Notes.app"},
      {"file:///Applications/Sticky%20Notes.app/", "/Applications/Sticky Notes.app/"},
      {"file:///Applications/%E4%BE%BF%E7%AD%BE.app/", "/Applications/便签.app/"},
      {"file:///Applications/A%2fB.app", "/Applications/A/B.app"},
      {"file:///Applications/Notes.app/?x=1", "/Applications/Notes.app/"},
      {"file://", ""},
      // Not file URLs that parse.
      {"http://example.com/Notes.app", std::nullopt},
      {"File:///Applications/Notes.app", std::nullopt},
      {"/Applications/Notes.app", std::nullopt},
      {"file:///Applications/Sticky Notes.app", std::nullopt},
      {"file:///Applications/Notes%2.app", std::nullopt},
      {"file:///Applications/Notes%zz.app", std::nullopt},
      {"file:///Applications/Notes.app%", std::nullopt},
  };
  for (const auto& [url, path] : cases)
    EXPECT_EQ(NSURLPathOfFileURL(url), path) << url;
}

TEST(FileURLs, FileURLsOfPathsReadBackTheirPaths) {
  // The second argument says that the path is a folder, whose URL ends in a slash. The next line
  // shows that a slash already present is not doubled.
  EXPECT_EQ(NSURLFileURLWithPath("/Users/me/.Trash", true), "file:///Users/me/.Trash/");
  EXPECT_EQ(NSURLFileURLWithPath("/Users/me/.Trash/", true), "file:///Users/me/.Trash/");
  EXPECT_EQ(NSURLFileURLWithPath("/A b/便签.app", false), "file:///A%20b/%E4%BE%BF%E7%AD%BE.app");
  // These characters have a meaning of their own in a URL and must be escaped on the way out. Left
  // bare, "?" would start a query and cut the path short, and "%d#" would be read as a broken
  // escape and the URL refused.
  for (const std::string path : {"/", "/Users/me/.Trash", "/A b/c%d#e?f/便签.app", "/x\"y"})
    EXPECT_EQ(NSURLPathOfFileURL(NSURLFileURLWithPath(path, false)), path) << path;
}

// ---- Equality ----

TEST(DockIcon, EqualOnlyWhenEveryFieldIsEqual) {
  DockIcon base = App("/Applications/Notes.app", "local.notes", "Notes");
  // Two processes are listed so that their order can be changed as well as their number. The badge
  // and the front flag are set so that clearing them makes a difference.
  base.running = {101, 202};
  base.isFront = true;
  base.badge = "3";
  EXPECT_EQ(base, DockIcon(base));

  // Each entry alters a single field, so an equality that forgets a field fails under that field's
  // name. A field added to DockIcon needs an entry here, or nothing would show that it is
  // compared.
  const std::vector<std::pair<const char*, std::function<void(DockIcon&)>>> changes = {
      {"kind", [](DockIcon& i) { i.kind = DockIcon::Kind::trash; }},
      {"group", [](DockIcon& i) { i.group = DockLayout::Group::open; }},
      {"url absent", [](DockIcon& i) { i.url.reset(); }},
      {"url other", [](DockIcon& i) { i.url = "/Applications/Mail.app"; }},
      {"bundleID absent", [](DockIcon& i) { i.bundleID.reset(); }},
      {"bundleID empty", [](DockIcon& i) { i.bundleID = ""; }},
      {"name", [](DockIcon& i) { i.name = "Mail"; }},
      {"running reordered",
       [](DockIcon& i) {
         // The same two processes in another order count as a difference: the list is compared
         // position by position, not as a set.
         i.running = {202, 101};
       }},
      {"running shorter", [](DockIcon& i) { i.running = {101}; }},
      {"running empty", [](DockIcon& i) { i.running.clear(); }},
      {"isFront", [](DockIcon& i) { i.isFront = false; }},
      {"badge absent", [](DockIcon& i) { i.badge.reset(); }},
      {"badge other", [](DockIcon& i) { i.badge = "4"; }},
      {"trashFull", [](DockIcon& i) { i.trashFull = true; }},
  };
  for (const auto& [what, change] : changes) {
    // Every change starts from a new copy of base. If the changes piled up on one icon, the first
    // would keep it unequal and hide a field that is not compared.
    DockIcon other = base;
    change(other);
    EXPECT_FALSE(base == other) << what;
    EXPECT_TRUE(base != other) << what;
  }

  // Lists of icons: same length and pairwise equal, in order.
  DockIcon mail = App("/Applications/Mail.app", "local.mail", "Mail");
  EXPECT_EQ(std::vector<DockIcon>({base, mail}), std::vector<DockIcon>({base, mail}));
  EXPECT_NE(std::vector<DockIcon>({base, mail}), std::vector<DockIcon>({mail, base}));
  EXPECT_NE(std::vector<DockIcon>({base, mail}), std::vector<DockIcon>({base}));
}

// ---- Settings ----

TEST(DockPrefs, DefaultsListTheFourteenKeysInOrder) {
  const std::vector<std::string> expected = {
      "DockEnabled",        "DockShowMode",        "DockShowPinned",   "DockKeptPlace",
      "DockOpenPlace",      "DockTrashPlace",      "DockIconGap",      "DockHoldToQuit",
      "DockDoubleTapHides", "DockShowBreakButton", "DockBreakSeconds", "DockShowFitButton",
      "DockYieldToFn",      "DockYieldToCapture",
  };
  EXPECT_EQ(std::vector<std::string>(DockPrefs::keys().begin(), DockPrefs::keys().end()), expected);
  const PlistDict& d = DockPrefs::defaults();
  // Compares addresses, not contents: both calls must hand out the same dictionary, which is why
  // callers can hold a reference to it.
  EXPECT_EQ(&d, &DockPrefs::defaults());  // built once
  const PlistDict registered = {
      {"DockEnabled", true},        {"DockShowMode", "operate"},
      {"DockShowPinned", true},     {"DockKeptPlace", "left"},
      {"DockOpenPlace", "left"},    {"DockTrashPlace", "right"},
      {"DockIconGap", 8},           {"DockHoldToQuit", 2.0},
      {"DockDoubleTapHides", true}, {"DockShowBreakButton", true},
      {"DockBreakSeconds", 20},     {"DockShowFitButton", false},
      {"DockYieldToFn", true},      {"DockYieldToCapture", true},
  };
  EXPECT_EQ(d, registered);
  // Stored types as registered: two integers, one real.
  EXPECT_EQ(d.at("DockIconGap").type(), PlistValue::Type::Integer);
  // The type follows from how the literal is written: 20 makes an integer and 2.0 a real. Writing
  // 2 for the hold time would change the registered type although the number is the same.
  EXPECT_EQ(d.at("DockBreakSeconds").type(), PlistValue::Type::Integer);
  EXPECT_EQ(d.at("DockHoldToQuit").type(), PlistValue::Type::Real);
  // These two switches are left out of the registered defaults on purpose of the list above, which
  // has fourteen entries. With nothing stored they read as false, as a later test shows.
  EXPECT_EQ(d.count("DockSetupPromptShown"), 0u);
  EXPECT_EQ(d.count("DockOfferedToQuitStandalone"), 0u);
}

// A fresh simulated machine, whose standard user defaults hold nothing at first.
class DockPrefsTest : public ::testing::Test {
 protected:
  NSUserDefaults& store() { return NSUserDefaults::standardUserDefaults(); }

 private:
  // Nothing stored, not even the rig's switch that keeps the Dock off.
  testing_support::Rig machine_{
      testing_support::RigOptions{.world = R"({"defaults": null})", .launch = false}};
};

// The plain overloads take bool and double, and the template takes the enums. A reading that
// returned int would match the template best and fail to compile in RawValue, so numeric settings
// must be read as double here.
std::string Text(bool b) {
  return b ? "true" : "false";
}
std::string Text(double d) {
  char buf[32];
  // The format drops trailing zeros, so 8.0 prints as "8" and 12.5 as "12.5", which is how the
  // tables below write their expected readings. With six significant digits the result fits easily
  // in 32 characters.
  std::snprintf(buf, sizeof buf, "%g", d);
  return buf;
}
template <typename E>
std::string Text(E e) {
  return std::string(RawValue(e));
}

// Every setting as the program reads it, with its reading when nothing is stored and a
// stored value other than the default with its reading.
struct Setting {
  const char* key;
  // A function and not a value, so that each call reads the setting afresh after the store has
  // changed.
  std::function<std::string()> read;
  std::string byDefault;
  PlistValue other;
  std::string otherRead;
};

const std::vector<Setting>& Settings() {
  // The table is built once and returned by reference, so an entry keeps its address, and one of
  // the tests relies on that. Each other value differs from the default in its reading. The 0
  // stored for DockHoldToQuit also shows that a stored zero is kept and not taken as missing.
  static const std::vector<Setting> settings = {
      {"DockEnabled", [] { return Text(DockPrefs::enabled()); }, "true", false, "false"},
      {"DockShowMode", [] { return Text(DockPrefs::showMode()); }, "operate", "always", "always"},
      {"DockShowPinned", [] { return Text(DockPrefs::showsPinned()); }, "true", false, "false"},
      {"DockKeptPlace", [] { return Text(DockPrefs::keptPlace()); }, "left", "right", "right"},
      {"DockOpenPlace", [] { return Text(DockPrefs::openPlace()); }, "left", "middle", "middle"},
      {"DockTrashPlace", [] { return Text(DockPrefs::trashPlace()); }, "right", "hidden", "hidden"},
      {"DockIconGap", [] { return Text(DockPrefs::iconGap()); }, "8", 14, "14"},
      {"DockHoldToQuit", [] { return Text(DockPrefs::holdToQuit()); }, "2", 0, "0"},
      {"DockDoubleTapHides", [] { return Text(DockPrefs::doubleTapHides()); }, "true", false,
       "false"},
      {"DockShowBreakButton", [] { return Text(DockPrefs::showsBreakButton()); }, "true", false,
       "false"},
      {"DockBreakSeconds", [] { return Text(DockPrefs::breakSeconds()); }, "20", 60, "60"},
      {"DockShowFitButton", [] { return Text(DockPrefs::showsFitButton()); }, "false", true,
       "true"},
      {"DockYieldToFn", [] { return Text(DockPrefs::yieldsToFn()); }, "true", false, "false"},
      {"DockYieldToCapture", [] { return Text(DockPrefs::yieldsToCapture()); }, "true", false,
       "false"},
  };
  return settings;
}

TEST_F(DockPrefsTest, NothingStoredReadsTheRegisteredDefaults) {
  DockPrefs::registerDefaults();
  // Ties the table to the list of keys: a setting added to DockPrefs without a row here fails at
  // this point instead of going untested.
  ASSERT_EQ(Settings().size(), DockPrefs::keys().size());
  for (const auto& setting : Settings()) {
    EXPECT_EQ(store().objectForKey(setting.key), DockPrefs::defaults().at(setting.key))
        << setting.key;
    EXPECT_EQ(setting.read(), setting.byDefault) << setting.key;
  }
  EXPECT_FALSE(store().boolForKey(DockPrefs::kSetupPromptShown));
  EXPECT_FALSE(store().boolForKey(DockPrefs::kOfferedToQuitStandalone));
}

// Each reading follows its own key and no other.
TEST_F(DockPrefsTest, EachSettingReadsItsOwnKey) {
  DockPrefs::registerDefaults();
  for (const auto& changed : Settings()) {
    store().setObject(changed.other, changed.key);
    for (const auto& setting : Settings()) {
      // Comparing addresses tells whether this is the very entry whose value was stored. With
      // fourteen settings the two loops make 196 readings, so an accessor that looks at a
      // neighbour's key shows up in the message with both names.
      EXPECT_EQ(setting.read(), &setting == &changed ? setting.otherRead : setting.byDefault)
          << setting.key << " with " << changed.key << " stored";
    }
    // Taking the stored value away lets the registered default show through again, so the next
    // round starts with one changed setting and not two.
    store().removeObjectForKey(changed.key);
  }
}

TEST_F(DockPrefsTest, StoredValuesThatNameNoCaseReadAsTheUsualCase) {
  DockPrefs::registerDefaults();
  struct Case {
    const char* key;
    PlistValue stored;
    std::string reads;
  };
  // A place or mode must be stored as a string with the exact name, and anything else gives the
  // setting's usual case. Seconds have a lower bound of 5, so 2, 4.5 and -30 all read as 5, and so
  // does text that gives no usable number. Numbers written as text are accepted: "12.5" reads as
  // 12.5.
  const std::vector<Case> cases = {
      {"DockTrashPlace", "left", "left"},
      {"DockTrashPlace", "sideways", "right"},
      {"DockTrashPlace", "Hidden", "right"},
      {"DockTrashPlace", "", "right"},
      {"DockTrashPlace", 1, "right"},
      {"DockKeptPlace", "sideways", "left"},
      {"DockKeptPlace", "Right", "left"},
      {"DockKeptPlace", "middle", "left"},
      {"DockOpenPlace", "sideways", "left"},
      {"DockOpenPlace", "right", "right"},
      {"DockOpenPlace", "middle ", "left"},
      {"DockOpenPlace", true, "left"},
      {"DockShowMode", "sideways", "operate"},
      {"DockShowMode", "Always", "operate"},
      {"DockBreakSeconds", 2, "5"},
      {"DockBreakSeconds", 4.5, "5"},
      {"DockBreakSeconds", 5, "5"},
      {"DockBreakSeconds", -30, "5"},
      {"DockBreakSeconds", "soon", "5"},
      {"DockBreakSeconds", "nan", "5"},
      {"DockBreakSeconds", "12.5", "12.5"},
      {"DockIconGap", "4", "4"},
      {"DockHoldToQuit", 1, "1"},
  };
  for (const auto& c : cases) {
    store().setObject(c.stored, c.key);
    for (const auto& setting : Settings()) {
      // The key is turned into a std::string because comparing two char pointers would compare
      // their addresses and not their text.
      if (std::string(setting.key) == c.key) {
        EXPECT_EQ(setting.read(), c.reads) << c.key;
      }
    }
    store().removeObjectForKey(c.key);
  }
}

// Before the Dock registers its defaults (or if it never does), missing values read as the
// usual cases all the same.
TEST_F(DockPrefsTest, MissingValuesWithoutRegistrationReadAsTheUsualCase) {
  EXPECT_EQ(DockPrefs::showMode(), DockShowMode::operate);
  EXPECT_EQ(DockPrefs::keptPlace(), KeptPlace::left);
  EXPECT_EQ(DockPrefs::openPlace(), OpenPlace::left);
  EXPECT_EQ(DockPrefs::trashPlace(), TrashPlace::right);
  // This is the lower bound of the reading and not the registered default of 20, which applies
  // only after registerDefaults. The four cases above, in contrast, come out the same with or
  // without registration.
  EXPECT_EQ(DockPrefs::breakSeconds(), 5);
}

}  // namespace
