// The host's folders as the simulated machines use them: removing a home or a root
// folder with everything in it, listing a folder, the links a machine finds in its home
// and the log files it reads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Machine.h"
#include "world/HostFolders.h"
#include "world/World.h"

namespace fs = std::filesystem;

namespace {

int NoProgram(int, char**) {
  return 0;
}

// A fresh folder of the test's own, removed after.
struct Scratch {
  fs::path path =
      fs::temp_directory_path() /
      ("mirelo-host-folders-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Scratch() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void file(const fs::path& relative, const std::string& text = "x") const {
    fs::create_directories((path / relative).parent_path());
    std::ofstream(path / relative) << text;
  }
};

TEST(SimHostFolders, RemovingATreeTakesAllInItAndNothingItsLinksName) {
  Scratch s;
  s.file("outside/kept.txt");
  s.file("tree/a.txt");
  s.file("tree/deep/er/b.txt");
  fs::create_directories(s.path / "tree/empty");
  fs::create_directory_symlink(s.path / "outside", s.path / "tree/deep/to-outside");
  fs::create_symlink(s.path / "outside/kept.txt", s.path / "tree/to-file");
  fs::create_symlink(s.path / "nowhere", s.path / "tree/dangling");
  sim::RemoveTree(s.path / "tree");
  EXPECT_FALSE(fs::exists(fs::symlink_status(s.path / "tree")));
  EXPECT_TRUE(fs::exists(s.path / "outside/kept.txt"));

  // A link is removed, not what it names; a file is removed; nothing there is no fault.
  fs::create_directory_symlink(s.path / "outside", s.path / "link");
  sim::RemoveTree(s.path / "link");
  EXPECT_FALSE(fs::exists(fs::symlink_status(s.path / "link")));
  EXPECT_TRUE(fs::exists(s.path / "outside/kept.txt"));
  sim::RemoveTree(s.path / "outside/kept.txt");
  EXPECT_FALSE(fs::exists(s.path / "outside/kept.txt"));
  sim::RemoveTree(s.path / "missing");
  sim::RemoveTree({});
  EXPECT_TRUE(fs::is_directory(s.path / "outside"));
}

// What was noted as made is removed by name, and what else is there is still found: a
// file added to a made folder, a made folder now a link (what it names is kept), a made
// file now a folder with files in it.
TEST(SimHostFolders, RemovingATreeOfMadeThingsTakesWhatElseIsThereButNoLinksTarget) {
  Scratch s;
  const std::string tree = (s.path / "tree").string();
  s.file("outside/kept.txt");
  ASSERT_TRUE(sim::MakeFolders(tree + "/A.app/Contents/MacOS"));
  ASSERT_TRUE(sim::MakeFolders(tree + "/B.app/Contents"));
  ASSERT_TRUE(sim::MakeFolders(tree + "/empty"));
  s.file("tree/A.app/Contents/Info.plist");
  sim::NoteMadeFile(tree + "/A.app/Contents/Info.plist");
  s.file("tree/A.app/Contents/MacOS/added");  // not noted
  fs::remove_all(s.path / "tree/B.app/Contents");
  fs::create_directory_symlink(s.path / "outside", s.path / "tree/B.app/Contents");
  sim::NoteMadeFile(tree + "/B.app/Contents/kept.txt");  // through the link: outside
  sim::NoteMadeFile(tree + "/file");
  s.file("tree/file/inner.txt");
  sim::RemoveTree(s.path / "tree");
  EXPECT_FALSE(fs::exists(fs::symlink_status(s.path / "tree")));
  EXPECT_TRUE(fs::exists(s.path / "outside/kept.txt"));

  // Notes of a removed tree are forgotten: made again, it is removed again.
  ASSERT_TRUE(sim::MakeFolders(tree + "/again"));
  sim::RemoveTree(s.path / "tree");
  EXPECT_FALSE(fs::exists(fs::symlink_status(s.path / "tree")));
}

TEST(SimHostFolders, AListingTellsFilesFoldersAndLinksApart) {
  Scratch s;
  s.file("f.txt");
  fs::create_directories(s.path / "sub");
  fs::create_directory_symlink(s.path / "sub", s.path / "to-sub");
  std::set<std::pair<std::string, sim::FolderEntry::Kind>> seen;
  for (const auto& e : sim::ListFolder(s.path))
    seen.insert({e.name, e.kind});
  using K = sim::FolderEntry::Kind;
  EXPECT_EQ(seen, (std::set<std::pair<std::string, K>>{
                      {"f.txt", K::File}, {"sub", K::Folder}, {"to-sub", K::Link}}));
  EXPECT_TRUE(sim::ListFolder(s.path / "f.txt").empty());
  EXPECT_TRUE(sim::ListFolder(s.path / "missing").empty());
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A bundle is written with its folders, its Info.plist and its executable (its owner's
// to run), left alone when it already holds the same (its date kept), rewritten when it
// differs, and never written through when it is a link. Both in the machine's own
// folders (dated as the machine's clock says) and in the home (dated as written).
TEST(SimHostFolders, ABundleIsWrittenOnceWithItsFoldersAndRewrittenOnlyWhenItDiffers) {
  Scratch s;
  sim::Machine machine(sim::Machine::Options{1, s.path / "home", &NoProgram});
  sim::World& world = machine.world();
  for (const std::string& base : {std::string("/Volumes/Deep/Er"), world.home.string() + "/Apps"}) {
    SCOPED_TRACE(base);
    sim::SimApp app;
    app.name = "Notes";
    app.bundleID = "local.notes";
    app.bundlePath = base + "/Notes.app";
    app.executablePath = app.bundlePath + "/Contents/MacOS/Notes";
    world.installBundle(app);
    const fs::path bundle = world.hostPath(app.bundlePath);
    const fs::path plist = bundle / "Contents/Info.plist", exe = world.hostPath(app.executablePath);
    EXPECT_NE(Contents(plist).find("<string>local.notes</string>"), std::string::npos);
    EXPECT_NE(Contents(plist).find("<string>Notes</string>\n</dict>"), std::string::npos);
    EXPECT_EQ(Contents(exe), "#!/bin/sh\n# Notes (simulated)\n");
    EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(fs::status(plist).permissions() & fs::perms::owner_exec, fs::perms::none);

    // The same bundle again: nothing written, so the dates set here stay.
    const auto earlier = fs::last_write_time(plist) - std::chrono::hours(1);
    fs::last_write_time(plist, earlier);
    fs::last_write_time(bundle, earlier);
    fs::permissions(exe, fs::perms::owner_exec, fs::perm_options::remove);
    world.installBundle(app);
    EXPECT_EQ(fs::last_write_time(plist), earlier);
    EXPECT_EQ(fs::last_write_time(bundle), earlier);
    EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);

    // Another name: the files are rewritten, the bundle of the machine's folders dated now.
    app.name = "Jottings";
    world.installBundle(app);
    EXPECT_NE(Contents(plist).find("<string>Jottings</string>"), std::string::npos);
    EXPECT_EQ(Contents(exe), "#!/bin/sh\n# Jottings (simulated)\n");
    EXPECT_NE(fs::last_write_time(plist), earlier);
    EXPECT_EQ(fs::last_write_time(bundle) != earlier, base[1] == 'V');
  }

  // A bundle that is a link: nothing is written through it.
  s.file("elsewhere/keep.txt");
  world.makeLink("/Volumes/Linked.app", (s.path / "elsewhere").string());
  sim::SimApp linked;
  linked.name = "Linked";
  linked.bundlePath = "/Volumes/Linked.app";
  linked.executablePath = linked.bundlePath + "/Contents/MacOS/Linked";
  world.installBundle(linked);
  EXPECT_FALSE(fs::exists(s.path / "elsewhere/Contents"));
}

TEST(SimHostFolders, AMachineFindsItsHomesLinksWithoutFollowingThemAndReadsItsLogs) {
  Scratch s;
  const fs::path home = s.path / "home";
  s.file("elsewhere/Hidden/inner.txt");
  fs::create_directory_symlink(s.path / "elsewhere/Hidden", s.path / "elsewhere/inner-link");
  fs::create_directories(home / "Library/Logs");
  fs::create_directories(home / "Apps");
  fs::create_directory_symlink(s.path / "elsewhere", home / "Apps/Linked");
  // The log folder: a file, a link to a file (both logs), a link to a folder (none).
  s.file("home/Library/Logs/Mirelo.log", "a");
  s.file("elsewhere/other.log", "b");
  fs::create_symlink(s.path / "elsewhere/other.log", home / "Library/Logs/Mirelo-debug.log");
  fs::create_directory_symlink(s.path / "elsewhere", home / "Library/Logs/folder.log");
  fs::create_directories(home / "Library/Logs/old");

  sim::Machine machine(sim::Machine::Options{1, home, &NoProgram});
  const std::string h = machine.world().home.string();
  EXPECT_EQ(machine.world().links,
            (std::set<std::string>{h + "/Apps/Linked", h + "/Library/Logs/Mirelo-debug.log",
                                   h + "/Library/Logs/folder.log"}));
  // The logs there before the machine started are not its own until written again.
  EXPECT_TRUE(machine.logFiles().empty());
  std::ofstream(home / "Library/Logs/Mirelo.log", std::ios::app) << "more";
  std::ofstream(s.path / "elsewhere/other.log", std::ios::app) << "more";
  const auto logs = machine.logFiles();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].filename(), "Mirelo-debug.log");
  EXPECT_EQ(logs[1].filename(), "Mirelo.log");
}

}  // namespace
