// Rebuilding the Dock's icons, which happens on every launch, quit, activation, hide and
// unhide on the machine and on every poll while the Dock shows: 30 pinned applications
// (half of them running) and 30 open ones, on the simulated machine (its file calls are
// part of the cost).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Machine.h"
#include "dock/model/DockModel.h"
#include "scenario/JsonReader.h"
#include "scenario/WorldFile.h"

namespace {

std::string SessionWorld() {
  std::string apps, installed, pinned;
  for (int i = 0; i < 30; ++i) {
    const std::string n = std::to_string(i);
    const std::string entry =
        R"({"name": "Pinned )" + n + R"(", "bundlePath": "/Applications/Pinned )" + n + R"(.app"})";
    (i % 2 ? installed : apps) +=
        std::string((i % 2 ? installed : apps).empty() ? "" : ",") + entry;
    pinned += std::string(i ? "," : "") + R"("Pinned )" + n + R"(")";
    apps += R"(,{"name": "Open )" + n + R"("})";
  }
  return R"({"apps": [)" + apps + R"(], "installedApps": [)" + installed +
         R"(], "dock": {"pinned": [)" + pinned + "]}}";
}

void BM_DockModelRefresh(benchmark::State& state) {
  sim::Machine m;
  using namespace sim::scenario;
  ApplyWorld(ParseWorldText(SessionWorld(), "world.json"), m);
  m.launch();
  std::shared_ptr<DockModel> model;
  m.at(m.now(), [&] { model = DockModel::create(); });
  m.runFor(0.001);
  if (model->icons.size() != 62) state.SkipWithError("the world is not the one described");
  for (auto _ : state) {
    model->refresh();
    benchmark::DoNotOptimize(model->icons.data());
  }
  m.at(m.now(), [&] { model.reset(); });
  m.runFor(0.001);
}
BENCHMARK(BM_DockModelRefresh)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
