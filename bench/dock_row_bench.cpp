// The Dock row on the simulated Touch Bar: an update of 40 icons where one badge
// changed (every poll that finds a change), one tick of a glide (60 a second while the
// row coasts), and a picture of the Dock bar with its 40 tiles (every picture of the
// bar while the Dock shows).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Machine.h"
#include "dock/bar/DockRow.h"
#include "render/Compositor.h"
#include "scenario/JsonReader.h"
#include "scenario/WorldFile.h"

namespace {

// `count` applications, every other one running, bundles in /Applications.
std::string World(int count) {
  std::string apps, installed;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    std::string& list = i % 2 ? installed : apps;
    list += std::string(list.empty() ? "" : ",") + R"({"name": "App )" + n +
            R"(", "bundlePath": "/Applications/App )" + n + R"(.app"})";
  }
  return R"({"apps": [)" + apps + R"(], "installedApps": [)" + installed + "]}";
}

// A machine with a Dock row presented over the bar, showing Finder, `count` - 2
// applications (half pinned, half open, the running ones with a dot) and the trash.
struct RowOnBar {
  explicit RowOnBar(int count) {
    using namespace sim::scenario;
    ApplyWorld(ParseWorldText(World(count - 2), "world.json"), m);
    DockIcon finder;
    finder.url = "/System/Library/CoreServices/Finder.app";
    finder.bundleID = "com.apple.finder";
    finder.name = "Finder";
    icons.push_back(finder);
    for (int i = 0; i < count - 2; ++i) {
      DockIcon icon;
      icon.group = i < (count - 2) / 2 ? DockLayout::Group::kept : DockLayout::Group::open;
      icon.name = "App " + std::to_string(i);
      icon.url = "/Applications/" + icon.name + ".app";
      if (auto app = m.world().appByName(icon.name)) icon.running = {app->pid};
      icons.push_back(icon);
    }
    DockIcon trash;
    trash.kind = DockIcon::Kind::trash;
    trash.group = DockLayout::Group::trash;
    trash.name = "废纸篓";
    icons.push_back(trash);
    m.at(0, [&] {
      row = std::make_shared<DockRow>(CGRect(0, 0, 1085, 30));
      row->setWidthConstraint(1085);
      auto item = std::make_shared<NSCustomTouchBarItem>("dock");
      item->setView(row);
      bar = std::make_shared<NSTouchBar>();
      bar->setTemplateItems({item});
      bar->setDefaultItemIdentifiers({"dock"});
      DFRSystemModalShowsCloseBoxWhenFrontMost(false);
      NSTouchBar::presentSystemModalTouchBar(bar, 1, std::nullopt);
      row->update(icons);
      row->layoutSubtreeIfNeeded();
    });
    // Past the tiles' fade-in.
    m.runUntil(1);
  }

  sim::Machine m;
  std::vector<DockIcon> icons;
  std::shared_ptr<DockRow> row;
  std::shared_ptr<NSTouchBar> bar;
};

void BM_DockRowUpdateWithOneBadgeChanged(benchmark::State& state) {
  RowOnBar r(40);
  const int before = r.row->relayoutCountForTest();
  int round = 0;
  for (auto _ : state) {
    r.icons[5].badge = std::to_string(++round % 10);
    r.row->update(r.icons);
  }
  if (r.row->relayoutCountForTest() == before) state.SkipWithError("the row did not lay out");
}
BENCHMARK(BM_DockRowUpdateWithOneBadgeChanged)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One tick of the glide's timer, on the run loop: a row of 1000 icons glides for seconds.
void BM_DockRowGlideTick(benchmark::State& state) {
  RowOnBar r(1000);
  auto flick = [&] {
    // A mouse flick in a gap-free stretch: 4000 points in 40 ms.
    r.row->setOffset(0);
    r.row->began(900, DockRow::Source::mouse);
    r.m.runFor(0.02);
    r.row->moved(-1100, DockRow::Source::mouse);
    r.m.runFor(0.02);
    r.row->ended(-3100, DockRow::Source::mouse);
  };
  flick();
  std::int64_t ticks = 0;
  for (auto _ : state) {
    if (!r.row->gliding()) {
      state.PauseTiming();
      flick();
      state.ResumeTiming();
    }
    r.m.runFor(DockRow::kGlideTick);
    ++ticks;
  }
  if (!ticks || r.row->offset() <= 0) state.SkipWithError("the row did not glide");
}
BENCHMARK(BM_DockRowGlideTick)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PictureOfTheDockBarWith40Tiles(benchmark::State& state) {
  RowOnBar r(40);
  r.icons[3].badge = "12";
  r.m.at(r.m.now(), [&] { r.row->update(r.icons); });
  r.m.runFor(1);
  const sim::BarScene scene = r.m.world().scene();
  if (scene.layers.empty() || scene.layers.back().kind != sim::SceneLayer::Kind::Window) {
    state.SkipWithError("the Dock bar is not in front");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(sim::DrawBarScene(scene));
}
BENCHMARK(BM_PictureOfTheDockBarWith40Tiles)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
