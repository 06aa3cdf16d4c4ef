// Pictures of Dock tiles on the simulated machine, cached per bundle and its modification
// date; and the Touch Bar's presentation mode with the tools that change it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ProcessState.h"
#include "dock/model/DockIcons.h"
#include "dock/model/TouchBarMode.h"
#include "platform/Dispatch.h"
#include "support/DockWorld.h"
#include "support/TempDir.h"

using dock_testing::DockWorld;

namespace {

DockIcon AppIcon(std::optional<std::string> url) {
  DockIcon icon;
  icon.url = std::move(url);
  icon.bundleID = "com.example.notes";
  icon.name = "Notes";
  return icon;
}

DockIcon TrashIcon(bool full) {
  DockIcon icon;
  icon.kind = DockIcon::Kind::trash;
  icon.group = DockLayout::Group::trash;
  icon.name = "废纸篓";
  icon.trashFull = full;
  return icon;
}

// The colour in the middle of a picture, in whole 8-bit steps.
std::vector<int> Middle(const std::shared_ptr<NSImage>& image) {
  const auto& b = *image->bitmap();
  CGColor c = b.colorAt(b.pixelsWide() / 2, b.pixelsHigh() / 2 + b.pixelsHigh() / 4);
  return {static_cast<int>(c.red * 255 + 0.5), static_cast<int>(c.green * 255 + 0.5),
          static_cast<int>(c.blue * 255 + 0.5)};
}

TEST(DockIconImages, AnApplicationsPictureIsKeptUntilItsBundleChanges) {
  DockWorld d(R"({
    "installedApps": [{"name": "Notes", "bundlePath": "/Applications/Notes.app", "iconColor": "#f2c12e"}],
    "links": {"/Applications/Notes Link.app": "/Applications/Notes.app"}
  })",
              R"({"steps": [{"at": 1, "touch": "Notes"}, {"at": 2, "deleteBundle": "Notes"}]})");
  std::vector<std::shared_ptr<NSImage>> images;
  auto image = [&](const std::string& url, double side) {
    d.onMain([&] { images.push_back(DockIcons::image(AppIcon(url), side)); });
    return images.back();
  };
  auto first = image("/Applications/Notes.app", 29);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), (CGSize{29, 29}));
  EXPECT_EQ(first->bitmap()->pixelsWide(), 58);
  EXPECT_EQ(first->bitmap()->pixelsHigh(), 58);
  EXPECT_EQ(Middle(first), (std::vector<int>{242, 193, 46}));
  // The same bundle, by another path or at another size: the same picture, not drawn again.
  EXPECT_EQ(image("/Applications/Notes.app", 29), first);
  EXPECT_EQ(image("/Applications/Notes Link.app/", 40), first);
  // The bundle is updated: drawn anew, then kept.
  d.runFor(1);
  auto second = image("/Applications/Notes.app", 29);
  EXPECT_NE(second, first);
  EXPECT_EQ(image("/Applications/Notes.app", 29), second);
  // Deleted, its date cannot be read: drawn anew (as a plain file's icon), then kept while
  // the date stays unreadable.
  d.runFor(1);
  auto third = image("/Applications/Notes.app", 29);
  ASSERT_TRUE(third);
  EXPECT_NE(third, second);
  EXPECT_EQ(image("/Applications/Notes.app", 29), third);
}

TEST(DockIconImages, TheTrashHasTwoPicturesEachDrawnOnce) {
  DockWorld d("{}");
  std::vector<std::shared_ptr<NSImage>> images;
  d.onMain([&] {
    for (bool full : {false, true, false, true})
      images.push_back(DockIcons::image(TrashIcon(full), 29));
  });
  ASSERT_TRUE(images[0] && images[1]);
  EXPECT_NE(images[0], images[1]);
  EXPECT_EQ(images[2], images[0]);
  EXPECT_EQ(images[3], images[1]);
  EXPECT_NE(images[0]->bitmap()->pngRepresentation(), images[1]->bitmap()->pngRepresentation());
}

TEST(DockIconImages, AnApplicationWithoutALocationHasNoPicture) {
  DockWorld d(R"({"apps": [{"name": "Notes"}]})");
  bool none = false;
  d.onMain([&] { none = DockIcons::image(AppIcon(std::nullopt), 29) == nullptr; });
  EXPECT_TRUE(none);
}

// The bitmap is twice the side in whole pixels; a side that gives no pixel (or is no
// number) gives no picture, and nothing is cached for it.
TEST(DockIconImages, ASideOfLessThanHalfAPointGivesNoPicture) {
  DockWorld d("{}");
  struct Case {
    double side;
    int pixels;  // 0: no picture
  };
  const std::vector<Case> cases = {
      {0, 0}, {0.49, 0}, {-29, 0}, {std::nan(""), 0}, {1e300, 0}, {0.5, 1}, {0.74, 1}, {14.75, 29},
  };
  for (const auto& c : cases) {
    std::shared_ptr<NSImage> image;
    d.onMain([&] {
      image = DockIcons::image(TrashIcon(true), c.side);
      // Reused for any side once drawn: the next case starts from nothing again.
      TheProcess().renderedIcons.reset();
    });
    ASSERT_EQ(image != nullptr, c.pixels > 0) << c.side;
    if (image) {
      EXPECT_EQ(image->bitmap()->pixelsWide(), c.pixels) << c.side;
    }
  }
}

TEST(DockIconImages, AnApplicationsOwnPictureFile) {
  testing_support::TempDir dir;
  auto bitmap = std::make_shared<NSBitmapImageRep>(8, 8, 4, true);
  for (int i = 0; i < 64; ++i) {
    std::uint8_t* p = bitmap->bitmapData() + i * 4;
    p[0] = 20, p[1] = 140, p[2] = 220, p[3] = 255;
  }
  const auto png = *bitmap->pngRepresentation();
  std::ofstream(dir / "notes.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  DockWorld d(R"({"apps": [{"name": "Notes", "icon": ")" + (dir / "notes.png").string() +
              R"("}]})");
  std::shared_ptr<NSImage> image;
  d.onMain([&] { image = DockIcons::image(AppIcon(d.bundlePath("Notes")), 29); });
  ASSERT_TRUE(image);
  EXPECT_EQ(Middle(image), (std::vector<int>{20, 140, 220}));
}

// ---- The presentation mode

TEST(TouchBarModeTest, OnlyTheStringFunctionKeysMeansFunctionKeysOnly) {
  DockWorld d("{}");
  const std::vector<std::pair<std::optional<PlistValue>, bool>> cases = {
      {std::nullopt, false},   {"functionKeys", true},      {"app", false}, {1, false},
      {"FunctionKeys", false}, {"fullControlStrip", false},
  };
  bool unsetAtStart = true;
  d.onMain([&] { unsetAtStart = !TouchBarMode::showsOnlyFunctionKeys(); });
  EXPECT_TRUE(unsetAtStart);
  EXPECT_FALSE(d.w().CFPreferencesValue(TouchBarMode::kAgentDomain, "PresentationModeGlobal"));
  for (const auto& [value, only] : cases) {
    bool read = !only;
    d.onMain([&] {
      d.w().setPreference(TouchBarMode::kAgentDomain, TouchBarMode::kPresentationModeKey, value);
      read = TouchBarMode::showsOnlyFunctionKeys();
    });
    EXPECT_EQ(read, only) << (value && value->string() ? *value->string() : "not a string");
  }
}

TEST(TouchBarModeTest, ToolsRunToTheirEndAndAMissingOneFailsAtOnce) {
  DockWorld d(R"({"bar": {"mode": "functionKeys"}})");
  struct Case {
    const char* path;
    std::vector<std::string> arguments;
    bool ok;
    double takes;
  };
  const std::vector<Case> cases = {
      {"/usr/bin/nothing-here", {}, false, 0},
      {"/usr/bin/true", {}, true, 0.02},
      {"/usr/bin/false", {}, false, 0.02},
      {"/bin/sleep", {"0.5"}, true, 0.5},
  };
  for (const auto& c : cases) {
    bool ok = !c.ok;
    double took = -1;
    d.onMain([&] {
      const double start = CFAbsoluteTimeGetCurrent();
      ok = TouchBarMode::run(c.path, c.arguments);
      took = CFAbsoluteTimeGetCurrent() - start;
    });
    EXPECT_EQ(ok, c.ok) << c.path;
    EXPECT_NEAR(took, c.takes, 1e-6) << c.path;
  }
}

// The setup fix: write the setting, then restart the Control Strip and the agent.
TEST(TouchBarModeTest, TheToolsThatChangeTheModeAndRestartTheBar) {
  DockWorld d(R"({"bar": {"mode": "functionKeys"}})");
  bool before = false, written = false, stillKeys = false, strip = false, agent = false,
       after = true;
  d.onMain([&] {
    before = TouchBarMode::showsOnlyFunctionKeys();
    written = TouchBarMode::run("/usr/bin/defaults",
                                {"write", "com.apple.touchbar.agent", "PresentationModeGlobal",
                                 "-string", "fullControlStrip"});
    stillKeys = d.w().bar.mode == sim::PresentationMode::FunctionKeys;
    strip = TouchBarMode::run("/usr/bin/killall", {"ControlStrip"});
    agent = TouchBarMode::run("/usr/bin/killall", {"Touch Bar agent"});
    after = TouchBarMode::showsOnlyFunctionKeys();
  });
  EXPECT_TRUE(before);
  EXPECT_TRUE(written);
  // The bar takes up the new setting only when its processes start again.
  EXPECT_TRUE(stillKeys);
  EXPECT_TRUE(strip);
  EXPECT_TRUE(agent);
  EXPECT_FALSE(after);
  EXPECT_EQ(d.w().bar.mode, sim::PresentationMode::FullControlStrip);
  EXPECT_TRUE(d.w().transcript.contains("the Touch Bar agent restarted"));
}

}  // namespace
