// The real CPU cost of one accessibility attribute read on the simulated machine
// (its virtual cost is a world parameter).
#include <benchmark/benchmark.h>

#include "Machine.h"
#include "platform/Accessibility.h"
#include "scenario/JsonReader.h"
#include "scenario/WorldFile.h"

namespace {

// Times a single AXPosition read on a button of a simulated application. The set-up walks from the
// application element to the bar and on to its first child, so the loop holds only the read.
// Mirelo itself is not launched.
void BM_AccessibilityAttributeRead(benchmark::State& state) {
  sim::Machine m;
  using namespace sim::scenario;
  ApplyWorld(ParseWorldText(R"({"apps": [{"name": "Player", "bar": {"children": [
                                            {"title": "Play", "frame": [10, 0, 80, 30]}]}}]})",
                            "bench world"),
             m);
  auto app = m.world().appByName("Player");

  auto element = AXUIElementCreateApplication(app->pid);
  CFTypeRef tops, children;
  AXUIElementCopyAttributeValue(element, "AXFunctionRowTopLevelElements", &tops);
  // Index 0 is the bar here and, in the next line, the Play button; both need the world above to
  // keep them.
  AXUIElementCopyAttributeValue(tops->at(0)->elementValue(), "AXChildren", &children);
  AXUIElementRef play = children->at(0)->elementValue();
  for (auto _ : state) {
    // Declared inside the loop, so making and releasing the value is part of the measured time.
    CFTypeRef value;
    benchmark::DoNotOptimize(AXUIElementCopyAttributeValue(play, "AXPosition", &value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_AccessibilityAttributeRead)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
