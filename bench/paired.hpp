#pragma once
// Paired comparisons of ours against a peer: the two run alternately on the
// same data (which of the two goes first alternates too), each run's wall
// time and process CPU over all threads are recorded, and a row reports the
// median of the per-pair ratios ours / peer next to the median of each side.
// The median of paired ratios keeps one slow moment of a loaded machine from
// deciding the row, as a ratio of means would.
//
//   void BM_Fill_vs_OpenCV(benchmark::State& state) {
//     const auto row = tavrin::bench::RunPaired(state, prepare, ours, peer);
//   }
//   BENCHMARK(BM_Fill_vs_OpenCV)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
//
// `prepare` (untimed) runs before every timed run, e.g. to restore an input
// that the run changes. TAVRIN_BENCH_PAIRS sets the number of pairs;
// TAVRIN_BENCH_PAIRS_SHOW prints the figures of every pair.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tavrin::bench {

// The processors this process may run on (its affinity, as taskset sets
// it): the threads both sides of a row get.
inline int AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return int(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(1, CPU_COUNT(&set));
}

// OpenMP peers (libimagequant) read their wait policy when the library
// loads, before main: by default their idle workers spin after each parallel
// region, and that spinning is charged to whatever this process measures
// next. A benchmark with such a peer calls this first in main: it starts
// the program again with OMP_WAIT_POLICY=passive (idle workers sleep) and
// OpenMP's thread count set to the allowed processors, unless the caller
// set the policy. Returns only when no restart was needed or it failed.
inline void RestartWithSleepingOpenMpWorkers(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr) return;
  ::setenv("OMP_WAIT_POLICY", "passive", 1);
  ::setenv("OMP_NUM_THREADS", std::to_string(AllowedProcessors()).c_str(), 0);
  ::execv("/proc/self/exe", argv);
}

// Wall time and CPU time (user + system, every thread) of one run, in ms.
struct Usage {
  double wallMs = 0, cpuMs = 0;
};

inline double UsageMs(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }
inline double CpuMs(const rusage& r) { return UsageMs(r.ru_utime) + UsageMs(r.ru_stime); }

// One in-process run of `f`; CPU is that of the whole process (RUSAGE_SELF).
template <class F>
Usage Measure(F&& f) {
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  f();
  const auto end = std::chrono::steady_clock::now();
  ::getrusage(RUSAGE_SELF, &after);
  return {std::chrono::duration<double, std::milli>(end - start).count(), CpuMs(after) - CpuMs(before)};
}

// One whole-process run of `argv` (argv[0] is the program's path) with `env`
// added to this process's environment; CPU is that of the child. ok is false
// when it cannot start or does not exit with 0.
struct ProcessRun {
  Usage usage;
  bool ok = false;
};
inline ProcessRun RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  ProcessRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return run;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.usage = {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
               CpuMs(usage)};
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Medians over the pairs: of each side and of the per-pair ratios ours / peer.
struct PairedRow {
  Usage ours, peer;
  double wallRatio = 0, cpuRatio = 0;
  int pairs = 0;
};

inline int PairsFromEnvironment(int fallback) {
  const char* v = std::getenv("TAVRIN_BENCH_PAIRS");
  const int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

// `pairs` alternated pairs after one untimed warm-up pair. ours() and peer()
// each return the Usage of one run (Measure or RunProcess), so in-process and
// whole-process sides share the same bookkeeping.
template <class Prepare, class Ours, class Peer>
PairedRow ComparePaired(int pairs, Prepare&& prepare, Ours&& ours, Peer&& peer) {
  std::vector<double> ow, oc, pw, pc, rw, rc;
  for (int i = -1; i < pairs; ++i) {
    Usage a, b;
    if (i % 2 == 0) {
      prepare(), a = ours();
      prepare(), b = peer();
    } else {
      prepare(), b = peer();
      prepare(), a = ours();
    }
    if (i < 0) continue;
    if (std::getenv("TAVRIN_BENCH_PAIRS_SHOW") != nullptr)
      std::printf("  pair %2d: ours %9.3f ms (cpu %9.3f)  peer %9.3f ms (cpu %9.3f)\n", i, a.wallMs, a.cpuMs, b.wallMs,
                  b.cpuMs);
    ow.push_back(a.wallMs), oc.push_back(a.cpuMs), pw.push_back(b.wallMs), pc.push_back(b.cpuMs);
    rw.push_back(b.wallMs > 0 ? a.wallMs / b.wallMs : 0);
    rc.push_back(b.cpuMs > 0 ? a.cpuMs / b.cpuMs : 0);
  }
  return {{Median(ow), Median(oc)}, {Median(pw), Median(pc)}, Median(rw), Median(rc), pairs};
}

// The counters of a row on a benchmark run (one iteration, manual time = our
// median wall time): ratio and cpu_ratio are the medians of paired ratios.
inline void SetCounters(benchmark::State& state, const PairedRow& row) {
  state.counters["ratio"] = row.wallRatio;
  state.counters["cpu_ratio"] = row.cpuRatio;
  state.counters["ours_ms"] = row.ours.wallMs;
  state.counters["peer_ms"] = row.peer.wallMs;
  state.counters["ours_cpu_ms"] = row.ours.cpuMs;
  state.counters["peer_cpu_ms"] = row.peer.cpuMs;
  state.counters["pairs"] = row.pairs;
}

// The whole of a paired benchmark body: the pairs inside its one iteration,
// then the counters. Use with ->Iterations(1)->UseManualTime().
template <class Prepare, class Ours, class Peer>
PairedRow RunPaired(benchmark::State& state, Prepare&& prepare, Ours&& ours, Peer&& peer, int pairs = 15) {
  PairedRow row;
  for (auto _ : state) {
    row = ComparePaired(PairsFromEnvironment(pairs), prepare, ours, peer);
    state.SetIterationTime(row.ours.wallMs / 1e3);
  }
  SetCounters(state, row);
  return row;
}

// A printed row, for tables outside Google Benchmark's own output.
inline void PrintPairedHeader() {
  std::printf("%-44s %9s %9s %9s %9s %7s %7s %5s\n", "row", "ours ms", "peer ms", "ours cpu", "peer cpu", "ratio",
              "cpu", "pairs");
}
inline void PrintPaired(const std::string& name, const PairedRow& row) {
  std::printf("%-44s %9.2f %9.2f %9.2f %9.2f %7.3f %7.3f %5d\n", name.c_str(), row.ours.wallMs, row.peer.wallMs,
              row.ours.cpuMs, row.peer.cpuMs, row.wallRatio, row.cpuRatio, row.pairs);
}

}  // namespace tavrin::bench
