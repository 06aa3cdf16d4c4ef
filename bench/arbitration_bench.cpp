// The arbitration's hot paths: one role tick with five role holders whose bars do not
// change (its main-thread share: the tick itself and the arrangement when the
// inspection comes back), and the fit of 30 button frames to a picture's profile.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "Machine.h"
#include "app/AppDelegate.h"
#include "barreading/ForeignBars.h"
#include "platform/Application.h"
#include "scenario/JsonReader.h"
#include "scenario/WorldFile.h"

namespace {

std::shared_ptr<AppDelegate> Delegate() {
  return std::dynamic_pointer_cast<AppDelegate>(NSApplication::shared().delegate());
}

// Five accessory applications with roles: three operate apps with bars up (under the
// shield) and two info apps whose bars are down, beside a regular application in front.
std::string FiveRoleHolders() {
  std::string apps = R"({"name": "Editor", "frontmost": true,
                         "bar": {"children": [{"title": "Save"}, {"title": "Find"}]}})";
  std::string roles;
  for (int i = 0; i < 5; ++i) {
    const bool operate = i < 3;
    const std::string name = "App" + std::to_string(i);
    apps += R"(, {"name": ")" + name + R"(", "policy": "accessory",
        "trayItems": [{"children": [{"title": "T"}]}],
        "modalBar": {"children": [{"title": "A", "frame": [300, 80]}, {"title": "B", "frame": [400, 80]},
                                  {"kind": "staticText", "title": "Text", "frame": [500, 120]}]},
        "modalPresented": )" +
            (operate ? "true" : "false") + "}";
    roles += std::string(roles.empty() ? "" : ", ") + R"("com.example.app)" + std::to_string(i) +
             R"(": ")" + (operate ? "operate" : "info") + "\"";
  }
  return R"({"apps": [)" + apps + R"(], "defaults": {"BarAppRoles": {)" + roles + "}}}";
}

void BM_RoleTickWithFiveRoleHoldersAndNoChange(benchmark::State& state) {
  sim::Machine m;
  sim::scenario::ApplyWorld(sim::scenario::ParseWorldText(FiveRoleHolders(), "bench"), m);
  m.launch();
  m.runUntil(5);
  auto d = Delegate();
  if (!d || d->operateApps.size() != 3 || d->infoApps.size() != 2 || !d->shieldUp) {
    state.SkipWithError("the role holders are not settled under the shield");
    return;
  }
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    // Nothing is due but the tick: no look for new bar apps, no check of the shield.
    const double now = CFAbsoluteTimeGetCurrent();
    d->lastAppScan = d->lastCoverCheck = now;
    const auto tickStart = Clock::now();
    d->checkRoles();
    const auto tickEnd = Clock::now();
    // The inspection runs in the background, its result comes back unchanged.
    m.runFor(0.02);
    std::vector<BarApp> apps = d->operateApps;
    apps.insert(apps.end(), d->infoApps.begin(), d->infoApps.end());
    const std::vector<std::string> roles = {"operate", "operate", "operate", "info", "info"};
    d->checkingRoles = true;
    d->lastCoverCheck = CFAbsoluteTimeGetCurrent();
    const auto backStart = Clock::now();
    d->rolesInspected(std::move(apps), roles);
    const auto backEnd = Clock::now();
    state.SetIterationTime(
        std::chrono::duration<double>((tickEnd - tickStart) + (backEnd - backStart)).count());
  }
  if (!d->shieldUp || d->checkingCover || d->scanningApps)
    state.SkipWithError("the tick changed the arrangement or started other work");
}
// Each iteration also runs the simulated machine for the inspection (far longer than the
// tick it measures): a fixed count keeps the run to seconds.
BENCHMARK(BM_RoleTickWithFiveRoleHoldersAndNoChange)
    ->UseManualTime()
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FrameFitOver30Frames(benchmark::State& state) {
  // A picture's profile, 2170 columns, lit under every other frame.
  std::string profile(2170, '\0');
  std::vector<CGRect> frames;
  for (int i = 0; i < 30; ++i) {
    const CGRect f(4 + 36 * i, 0, 30, 30);
    frames.push_back(f);
    if (i % 2 == 0)
      for (int c = static_cast<int>(2 * f.minX()); c < static_cast<int>(2 * f.maxX()); ++c)
        profile[static_cast<std::size_t>(c)] = 3;
  }
  double fit = 0;
  for (auto _ : state) {
    fit = FrameFit(profile, frames, 2, 1085);
    benchmark::DoNotOptimize(fit);
  }
  if (fit != 0.5) state.SkipWithError("the fit is not one in two");
}
BENCHMARK(BM_FrameFitOver30Frames)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
