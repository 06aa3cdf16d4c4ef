// The benchmarks' entry: Google Benchmark's own, except that it tells a benchmark that
// measured nothing. A run that reported an error (its set-up could not reach the state
// it measures, or it saw that nothing was done) or a counter of 0 (every counter a
// benchmark reports counts something it did) is named once more at the end, and the
// program exits with status 1, so that a benchmark cannot rot unnoticed.
#include <benchmark/benchmark.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Passes every report on to the display reporter the command line asked for, and keeps
// the names of the runs that reported an error or a counter of 0 (in a run of its own,
// or as the mean of its repetitions: a spread may well be 0).
class WatchingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit WatchingReporter(benchmark::BenchmarkReporter& shown) : shown_(shown) {}

  bool ReportContext(const Context& context) override { return shown_.ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failed_.insert(run.run_name.str() + ": " + run.error_message);
        continue;
      }
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      for (const auto& [name, counter] : run.counters)
        if (counter.value == 0)
          failed_.insert(run.run_name.str() + ": counter " + name + " is 0: nothing was done");
    }
    shown_.ReportRuns(runs);
  }
  void Finalize() override { shown_.Finalize(); }

  const std::set<std::string>& failed() const { return failed_; }

 private:
  benchmark::BenchmarkReporter& shown_;
  std::set<std::string> failed_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Made once by the library for the whole process: not ours to delete.
  WatchingReporter reporter(*benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& failure : reporter.failed())
    std::cerr << "benchmark failed: " << failure << "\n";
  return reporter.failed().empty() ? 0 : 1;
}
