// The screen renderer's speed: a picture of the built-in MacBook Pro's screen at 2
// pixels per point, gathered from the world and drawn: the menu bar with Mirelo's
// item, the system Dock's 33 tiles, two application windows, and Mirelo's status menu
// open with its roles submenu beside it; and the screen with the bar beneath it.
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "Machine.h"
#include "render/Screen.h"
#include "scenario/BuiltIn.h"
#include "scenario/JsonReader.h"
#include "scenario/WorldFile.h"

namespace {

struct Laptop {
  Laptop() {
    auto world = sim::scenario::ParseJsonText(sim::scenario::BuiltInWorldText(), "macbook.json");
    world["apps"][3]["windows"] = nlohmann::json::parse(
        R"([{"title": "Shopping", "frame": [100, 80, 600, 400]},
            {"title": "Ideas", "frame": [300, 200, 700, 450]}])");
    sim::scenario::ApplyWorld(sim::scenario::ParseWorld(world, "macbook.json"), machine);
    machine.launch();
    machine.runFor(1);
    machine.world().openStatusMenu({"Touch Bar 上的程序"});
  }
  sim::Machine machine;
};

void BM_ScreenPicture(benchmark::State& state) {
  Laptop laptop;
  for (auto _ : state)
    benchmark::DoNotOptimize(laptop.machine.world().screenPicture());
}
BENCHMARK(BM_ScreenPicture)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Drawing only, from a scene gathered once.
void BM_DrawScreenScene(benchmark::State& state) {
  Laptop laptop;
  const sim::ScreenScene scene = laptop.machine.world().screenScene();
  for (auto _ : state)
    benchmark::DoNotOptimize(sim::DrawScreenScene(scene));
}
BENCHMARK(BM_DrawScreenScene)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_ScreenAndBarPicture(benchmark::State& state) {
  Laptop laptop;
  for (auto _ : state)
    benchmark::DoNotOptimize(laptop.machine.world().pictureOf(sim::PictureOf::Both));
}
BENCHMARK(BM_ScreenAndBarPicture)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
