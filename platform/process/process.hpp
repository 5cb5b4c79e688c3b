#pragma once
// Process services: the own program's path, waiting for another process to
// end, starting a program without a shell, and finding which processes hold
// files open.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::platform::proc {

// Full path of the running program (empty when it cannot be read).
std::string own_program_path();

// A handle on another process that can be waited for.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  ~ProcessHandle();

  // Opens the process with the given id; 0 or the errno of the failure
  // (ESRCH when no such process runs, EINVAL for an id that cannot name one).
  int open(std::uint32_t pid);

  enum class Wait { ended, timed_out, failed };
  // Waits until the process ends or timeout_ms pass; error receives the errno
  // of a failed wait.
  Wait wait(int timeout_ms, int& error) const;

 private:
  int fd_ = -1;
};

// Starts program (a path, run as a file, never through a shell) with the given
// argument vector (args[0] included) and working folder, in a session of its
// own, and does not wait for it. Returns 0 or the errno of the failure.
int start_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& working_folder);

struct StartOptions {
  // The program gets only standard input, output and error of this process;
  // every other open file descriptor is closed in it.
  bool close_other_files = false;
};
// start_program with options.
int start_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& working_folder, const StartOptions& options);

// A file, folder or mapping that another process holds.
struct HeldPath {
  int pid = 0;
  std::string process_name;
  std::string path;  // absolute, as the kernel names it
};

// Every file open in, file mapped into, and current folder of every other
// process this user may inspect. Returns 0 or the errno of reading /proc.
int scan_held_paths(std::vector<HeldPath>& out);

}  // namespace tavrin::platform::proc
