// The finger of a wheel scroll: one tick of it while it slides (the program's step and
// the simulated bar taking the posted move), and a whole 2000-point scroll in virtual
// time with what it posted per tick.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "BenchMachine.h"

namespace {

// A long scrubber at 100...600, scrolled 3000 points in.
constexpr const char* kWorld = R"({"apps": [{"name": "Lists", "bar": {"children": [
  {"name": "tracks", "kind": "scrubber", "frame": [100, 500], "itemCount": 1000,
   "itemWidth": 72, "itemGap": 4, "offset": 3000}]}}]})";

// The program on that world with the pointer on the bar over the scrubber,
// the live surface up and the bar's frames read.
std::unique_ptr<sim::Machine> OnTheBar() {
  auto m = bench::Launched(kWorld);
  bench::PushOntoTheBar(*m, 600, 0.2, 0.5);
  return m;
}

// Why the machine is not ready for a scroll over the scrubber; empty when it is.
std::string NotReady(const std::shared_ptr<AppDelegate>& d) {
  if (!d || !d->inBar) return "the pointer is not on the bar";
  if (d->surface != kSurfaceLive) return "the live surface is not up";
  if (!d->scrollAreas || d->scrollAreas->empty()) return "no list was read from the bar";
  if (!d->canScrollAtBarX(d->barX)) return "the pointer is not over the list";
  return "";
}

void BM_DriveFingerSliding(benchmark::State& state) {
  auto m = OnTheBar();
  if (const std::string why = NotReady(bench::Delegate()); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  m->at(m->now(), [&w = m->world()] { w.wheel(0, 200, true); });
  m->runFor(0.2);
  auto d = bench::Delegate();
  if (!d || !d->scrolling || !d->fingerDown) {
    state.SkipWithError("no finger on the list");
    return;
  }
  d->fingerTimer->invalidate();
  const double landedAt = d->fingerX;
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    // Far from the end of its room, with distance left: every tick slides.
    if (d->fingerX > landedAt + 300 || d->scrollPending < 100) {
      d->fingerX = landedAt;
      d->scrollPending = 2000;
    }
    d->driveFinger();
    if (++ticks % 4096 == 0) m->world().bar.received.clear();
  }
  benchmark::DoNotOptimize(d->fingerX);
  if (!d->scrolling || !d->fingerDown || d->fingerX == landedAt)
    state.SkipWithError("the finger did not slide");
}
BENCHMARK(BM_DriveFingerSliding)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WholeScrollOf2000Points(benchmark::State& state) {
  int mostMoves = 0, mostLiftMoves = 0;
  double ticks = 0, strokes = 0, virtualSeconds = 0;
  std::string notReady;
  for (auto _ : state) {
    auto m = OnTheBar();
    if (notReady.empty()) notReady = NotReady(bench::Delegate());
    const double start = m->now();
    m->at(start, [&w = m->world()] {
      for (int i = 0; i < 10; ++i)
        w.wheel(0, 200, true);
    });
    m->runFor(6);
    // Moves and lifts by the tick they were posted at.
    std::map<double, std::pair<int, int>> perTick;
    double last = start;
    for (const auto& r : m->world().bar.received) {
      if (r.activity == kDFRFingerMoved) ++perTick[r.seconds].first;
      if (r.activity == kDFRFingerUp) ++perTick[r.seconds].second;
      if (r.activity == kDFRFingerDown) ++strokes;
      last = r.seconds;
    }
    for (const auto& [t, n] : perTick) {
      mostMoves = std::max(mostMoves, n.first);
      if (n.second) mostLiftMoves = std::max(mostLiftMoves, n.first);
    }
    ticks += static_cast<double>(perTick.size());
    virtualSeconds += last - start;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["most_moves_a_tick"] = mostMoves;
  state.counters["most_moves_on_a_lifting_tick"] = mostLiftMoves;
  state.counters["ticks_posting"] = ticks / runs;
  state.counters["strokes"] = strokes / runs;
  state.counters["virtual_s"] = virtualSeconds / runs;
  if (!notReady.empty())
    state.SkipWithError(notReady.c_str());
  else if (strokes == 0 || ticks == 0)
    state.SkipWithError("the scroll posted no strokes");
}
BENCHMARK(BM_WholeScrollOf2000Points)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
