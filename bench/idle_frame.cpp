// The cost of a still screen: the real program (build/<preset>/bin/Tavrin)
// runs in its SDL window on a private Xvfb server, paced at its game speed,
// on the home screen with nothing changing. The figure is the whole process's
// CPU time (every thread, user and system) per second of wall time, as a
// percentage of one core ("cpu_percent_of_core"; the target is under 2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the program gets to start and settle on its home screen (its
// first layout pass runs 10 frames after start-up).
constexpr auto kSettle = std::chrono::seconds(3);
// Wall time of one measured iteration.
constexpr auto kWindow = std::chrono::seconds(2);

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<char*> argv, envp;
  std::vector<std::string> a = args, e = env;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// A private X server; display() is empty when it did not start.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::access("/usr/bin/Xvfb", X_OK) != 0 || ::pipe(fds) != 0) return;
    // The server writes its display number to the inherited pipe end.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    pid_ = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24",
                  "-nolisten", "tcp", "-noreset"},
                 env);
    ::close(fds[1]);
    std::string number;
    for (char c; pid_ > 0;) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0 || ::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() { stop(pid_); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// CPU seconds the process has used so far, all its threads, user and system.
double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t end = text.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream rest(text.substr(end + 2));
  std::string field;
  double utime = 0, stime = 0;
  // Fields after the name start at the state (field 3); utime is 14, stime 15.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

fs::path program_path() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "Tavrin";
}

void idle_home_screen(benchmark::State& state) {
  const fs::path program = program_path();
  if (::access(program.c_str(), X_OK) != 0) {
    state.SkipWithError(("no program at " + program.string() + "; build the Tavrin target").c_str());
    return;
  }
  Xvfb server;
  if (server.display().empty()) {
    state.SkipWithError("Xvfb is not installed or did not start");
    return;
  }
  char dir_template[] = "/tmp/tavrin-idle-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  const std::string area = dir_template;
  fs::create_directories(area + "/run");
  ::chmod((area + "/run").c_str(), 0700);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("XDG_", 0) != 0 && v.rfind("TAVRIN_", 0) != 0)
      env.push_back(v);
  }
  // Its own save area, data folder and run folder: no other copy is seen.
  env.push_back("DISPLAY=" + server.display());
  env.push_back("TAVRIN_SAVE_AREA=" + area + "/");
  env.push_back("XDG_DATA_HOME=" + area + "/xdg");
  env.push_back("XDG_RUNTIME_DIR=" + area + "/run");
  const pid_t pid = spawn({program.string()}, env);
  if (pid <= 0) {
    state.SkipWithError("cannot start the program");
    fs::remove_all(area);
    return;
  }
  std::this_thread::sleep_for(kSettle);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = process_cpu_seconds(pid);
    const Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(kWindow);
    const double c1 = process_cpu_seconds(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (c0 < 0 || c1 < 0) {
      state.SkipWithError("the program ended early");
      break;
    }
    cpu += c1 - c0;
    wall += seconds;
    state.SetIterationTime(seconds);
  }
  stop(pid);
  fs::remove_all(area);
  if (wall > 0) state.counters["cpu_percent_of_core"] = 100 * cpu / wall;
}

BENCHMARK(idle_home_screen)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
