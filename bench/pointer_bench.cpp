// One pointer move on the bar: the bar x and the layers of every pointer view, as
// mouseMovedBy: does it for each mouse event while the pointer is on the bar (the
// drawing of the bar is not included).
#include <benchmark/benchmark.h>

#include "BenchMachine.h"

namespace {

void BM_PointerMoveOnTheBar(benchmark::State& state) {
  auto m = bench::Launched();
  bench::PushOntoTheBar(*m, 700, 0.1, 0.3);
  auto d = bench::Delegate();
  if (!d || !d->inBar || d->surface != kSurfaceLive) {
    state.SkipWithError("the pointer is not on the bar over the live surface");
    return;
  }
  // A bar full of buttons, as the frame collection finds them.
  std::vector<CGRect> frames;
  for (int i = 0; i < 24; ++i)
    frames.push_back(CGRect(10 + i * 34, 0, 30, 30));
  d->buttonFrames = frames;
  double x = 0;
  for (auto _ : state) {
    d->moveCursorToBarX(x);
    x = x >= 1000 ? 0 : x + 1.5;
  }
  benchmark::DoNotOptimize(d->liveView);
  if (!d->inBar || d->surface != kSurfaceLive)
    state.SkipWithError("the pointer left the live surface while it moved");
}
BENCHMARK(BM_PointerMoveOnTheBar)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
