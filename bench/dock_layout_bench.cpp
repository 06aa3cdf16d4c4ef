// Laying out the Dock row, which happens on every change of the icons or the settings and
// on every width change of the bar.
#include <benchmark/benchmark.h>

#include <vector>

#include "dock/bar/DockLayout.h"

namespace {

// 200 icons: 120 pinned, 79 open and the trash, interleaved as a long-running session
// leaves them, on the 1085-point bar; the three sides are packed and the row scrolls.
std::vector<DockLayout::Group> SessionGroups(int count) {
  std::vector<DockLayout::Group> groups;
  for (int i = 0; i < count - 1; ++i)
    groups.push_back(i % 5 < 3 ? DockLayout::Group::kept : DockLayout::Group::open);
  groups.push_back(DockLayout::Group::trash);
  return groups;
}

void BM_DockLayout(benchmark::State& state) {
  const auto groups = SessionGroups(static_cast<int>(state.range(0)));
  const double width = static_cast<double>(state.range(1));
  for (auto _ : state) {
    DockLayout layout(groups, width, 30, {37, 12, 4}, KeptPlace::left, OpenPlace::middle,
                      TrashPlace::right);
    benchmark::DoNotOptimize(layout.frames.data());
    benchmark::DoNotOptimize(layout.width);
  }
}
// 200 icons on the bar (packed) and on a bar wide enough to hold them (centred middle).
BENCHMARK(BM_DockLayout)->Args({200, 1085})->Args({200, 8000})->Args({12, 1085});

void BM_DockLayoutIconAtLastSlot(benchmark::State& state) {
  const DockLayout layout(SessionGroups(200), 1085, 30, {37, 12, 4}, KeptPlace::left,
                          OpenPlace::middle, TrashPlace::right);
  const double x = layout.width - 10;
  for (auto _ : state)
    benchmark::DoNotOptimize(layout.iconAt(x));
}
BENCHMARK(BM_DockLayoutIconAtLastSlot);

}  // namespace
