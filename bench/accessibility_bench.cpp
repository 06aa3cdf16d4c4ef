// The real CPU cost of one accessibility attribute read on the simulated machine
// (its virtual cost is a world parameter).
#include <benchmark/benchmark.h>

#include "Machine.h"
#include "platform/Accessibility.h"

namespace {

void BM_AccessibilityAttributeRead(benchmark::State& state) {
  sim::Machine m;
  auto& w = m.world();
  auto button = std::make_shared<sim::Element>();
  button->kind = sim::ElementKind::Button;
  button->title = "Play";
  button->frame = CGRect(10, 0, 80, 30);
  auto app = std::make_shared<sim::SimApp>();
  app->pid = w.nextPid++;
  app->name = "Player";
  app->bar = std::make_shared<sim::Element>();
  app->bar->kind = sim::ElementKind::TopLevel;
  app->bar->frame = CGRect(0, 0, 835, 30);
  app->bar->children = {button};
  w.apps.push_back(app);
  w.frontmost = app;

  auto element = AXUIElementCreateApplication(app->pid);
  CFTypeRef tops, children;
  AXUIElementCopyAttributeValue(element, "AXFunctionRowTopLevelElements", &tops);
  AXUIElementCopyAttributeValue(tops->at(0)->elementValue(), "AXChildren", &children);
  AXUIElementRef play = children->at(0)->elementValue();
  for (auto _ : state) {
    CFTypeRef value;
    benchmark::DoNotOptimize(AXUIElementCopyAttributeValue(play, "AXPosition", &value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_AccessibilityAttributeRead)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
