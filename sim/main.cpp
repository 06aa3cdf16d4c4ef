// mirelo-sim: runs Mirelo on the simulated MacBook Pro.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/Kernel.h"
#include "platform/Dispatch.h"

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  double until = 5;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--until") && i + 1 < argc) until = std::atof(argv[++i]);
  }
  sim::Kernel kernel(seed);
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  auto timer = NSTimer::scheduledTimer(1.0, true, [&](NSTimer&) {
    std::printf("%8.3f tick\n", static_cast<double>(kernel.now()) / 1e9);
  });
  DispatchGlobalAsync(DispatchQoS::Utility, [&] {
    for (int i = 0; i < 3; ++i) {
      ThreadSleep(0.7);
      std::printf("%8.3f background read %d\n", static_cast<double>(kernel.now()) / 1e9, i);
    }
  });
  kernel.runUntil(sim::SecondsToNanos(until));
  timer->invalidate();
  return 0;
}
