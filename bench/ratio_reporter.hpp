#pragma once
// Shared by the benchmarks that compare us with a peer: the CPU time and page
// faults of the whole process (every thread) over a timed loop, and a console
// reporter that keeps each run's figures to print ratio rows at the end. The
// mean of repetitions is used where there is one, so the rows also come out
// with --benchmark_report_aggregates_only.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tavrin::bench {

// Process-wide CPU time (ms per iteration, "cpu_ms") and minor page faults
// ("faults" per iteration) from construction to stop().
class ProcessUsage {
 public:
  ProcessUsage() { ::getrusage(RUSAGE_SELF, &start_); }
  void stop(benchmark::State& state) const {
    rusage end{};
    ::getrusage(RUSAGE_SELF, &end);
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["cpu_ms"] = (ms(end.ru_utime) + ms(end.ru_stime) - ms(start_.ru_utime) - ms(start_.ru_stime)) / n;
    state.counters["faults"] = static_cast<double>(end.ru_minflt - start_.ru_minflt) / n;
  }

 private:
  static double ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }
  rusage start_{};
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double realTime = 0;  // per iteration, in the benchmark's unit
    std::map<std::string, double> counters;
    bool mean = false;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string key = run.run_name.args.empty() ? run.run_name.function_name
                                                         : run.run_name.function_name + "/" + run.run_name.args;
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (run.run_type == Run::RT_Iteration ? figures_[key].mean : !mean) continue;
      Figures& f = figures_[key];
      f.realTime = run.GetAdjustedRealTime();
      f.mean = mean;
      for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The figure `what` of a run: "time" (real time) or a counter's name; < 0
  // when the run or the counter is missing.
  double figure(const std::string& run, const std::string& what) const {
    auto f = figures_.find(run);
    if (f == figures_.end()) return -1;
    if (what == "time") return f->second.realTime;
    auto c = f->second.counters.find(what);
    return c == f->second.counters.end() ? -1 : c->second;
  }

  // One row: ours / theirs of the figure `what`, with the target it is held to.
  void print_ratio(const std::string& ours, const std::string& theirs, const std::string& what,
                   const char* target) const {
    const double a = figure(ours, what), b = figure(theirs, what);
    if (a < 0 || b <= 0) return;
    std::printf("%-34s / %-34s %-7s = %6.2f  (%s)\n", ours.c_str(), theirs.c_str(), what.c_str(), a / b, target);
  }

  // One row of a single figure.
  void print_figure(const std::string& run, const std::string& what, double scale, const char* unit,
                    const char* target) const {
    const double a = figure(run, what);
    if (a < 0) return;
    std::printf("%-34s %-20s = %10.2f %s  (%s)\n", run.c_str(), what.c_str(), a * scale, unit, target);
  }

 private:
  std::map<std::string, Figures> figures_;
};

// The whole main() of a benchmark with ratio rows: runs the benchmarks
// through a RatioReporter, then `rows` prints the rows from its figures.
template <class Rows>
int run_with_ratio_rows(int argc, char** argv, Rows rows) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  rows(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tavrin::bench
