// The bar's reading: one refresh tick with the live surface up and nothing due, the
// column profile of a whole picture of the bar, and the walk of a scrubber of 10,000
// items as wide as the bar (on the simulated machine's accessibility).
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchMachine.h"
#include "barreading/BarPicture.h"
#include "barreading/FrameCollection.h"

namespace {

// A frontmost application whose bar is a row of buttons and some text.
void AddPlayer(sim::World& w) {
  auto app = std::make_shared<sim::SimApp>();
  app->pid = w.newPid();
  app->name = "Player";
  app->bar = std::make_shared<sim::Element>();
  app->bar->kind = sim::ElementKind::TopLevel;
  app->bar->frame = CGRect(0, 0, 835, 30);
  for (int i = 0; i < 8; ++i) {
    auto b = std::make_shared<sim::Element>();
    b->kind = i == 7 ? sim::ElementKind::StaticText : sim::ElementKind::Button;
    b->title = "Item " + std::to_string(i);
    b->frame = CGRect(8 + i * 100, 0, 92, 30);
    app->bar->children.push_back(b);
  }
  w.launch(app);
}

void BM_RefreshTickOnTheLiveSurface(benchmark::State& state) {
  auto m = bench::MachineOf();
  AddPlayer(m->world());
  m->launch();
  bench::PushOntoTheBar(*m, 700, 0.1, 0.5);
  auto d = bench::Delegate();
  if (!d || !d->inBar || d->surface != kSurfaceLive || !d->buttonFrames) {
    state.SkipWithError("the live surface is not up with the bar's frames read");
    return;
  }
  // Nothing is due: the buttons were just read and the surface just verified. The
  // virtual clock stands still while the benchmark runs.
  const double now = CFAbsoluteTimeGetCurrent();
  d->lastButtonScan = d->lastVerify = d->lastActivity = now;
  for (auto _ : state)
    d->refresh();
  if (d->surface != kSurfaceLive || d->scanningButtons || d->verifying)
    state.SkipWithError("the tick started background work");
}
BENCHMARK(BM_RefreshTickOnTheLiveSurface)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ColumnProfileOfTheWholeBar(benchmark::State& state) {
  sim::Machine m;
  AddPlayer(m.world());
  m.runUntil(0.1);
  auto picture = m.world().picture();
  if (!picture || picture->pixelsWide() != 2170 || picture->pixelsHigh() != 60) {
    state.SkipWithError("no 2170 x 60 picture of the bar");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(ColumnProfile(*picture));
}
BENCHMARK(BM_ColumnProfileOfTheWholeBar)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CollectFramesOfAScrubberOf10000Items(benchmark::State& state) {
  sim::Machine m;
  auto& w = m.world();
  auto app = std::make_shared<sim::SimApp>();
  app->pid = w.newPid();
  app->name = "Player";
  app->bar = std::make_shared<sim::Element>();
  app->bar->kind = sim::ElementKind::TopLevel;
  app->bar->frame = CGRect(0, 0, 1085, 30);
  auto scrubber = std::make_shared<sim::Element>();
  scrubber->kind = sim::ElementKind::Scrubber;
  scrubber->frame = CGRect(0, 0, 1085, 30);
  scrubber->itemCount = 10000;
  scrubber->itemWidth = 36;
  scrubber->itemGap = 4;
  scrubber->offset = 5000 * 40;
  app->bar->children = {scrubber};
  w.launch(app);
  CFTypeRef tops, children;
  AXUIElementCopyAttributeValue(AXUIElementCreateApplication(app->pid),
                                "AXFunctionRowTopLevelElements", &tops);
  AXUIElementCopyAttributeValue(tops->at(0)->elementValue(), "AXChildren", &children);
  AXUIElementRef element = children->at(0)->elementValue();
  std::size_t found = 0;
  for (auto _ : state) {
    std::vector<CGRect> buttons, lists;
    CollectFrames(element, "AXScrubber", 1, buttons, lists, 1085, 30);
    found = buttons.size();
  }
  if (found != 27) state.SkipWithError("the visible items were not all found");
}
BENCHMARK(BM_CollectFramesOfAScrubberOf10000Items)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
