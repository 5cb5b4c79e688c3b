#pragma once
// Helpers for the updater tests: temporary folders, small files, a process
// that holds a file open, and running the real TavrinUpdater program.
#include <map>
#include <string>
#include <vector>

namespace updater_test {

// A fresh temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& text, unsigned mode = 0644);
std::string read_file(const std::string& path);
bool exists(const std::string& path);
void make_dirs(const std::string& path);
unsigned file_mode(const std::string& path);

// Every file below folder (relative path -> content; a link as "-> target").
std::map<std::string, std::string> tree(const std::string& folder);

// A child process named `name` that holds path open until it is destroyed.
class FileHolder {
 public:
  FileHolder(const std::string& path, const std::string& name);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

// A child process that sleeps for the given milliseconds (-1: until destroyed).
class Sleeper {
 public:
  explicit Sleeper(int ms);
  ~Sleeper();
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

// The id of a process that has already ended.
int ended_process_id();

struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error (message boxes without a display)
  bool has_line(const std::string& text) const;    // a log line with exactly this text after its stamp
  bool has_prefix(const std::string& text) const;  // a log line whose text begins so
  std::vector<std::string> texts() const;          // the log lines' texts, stamps removed
};

// Runs a program with arguments (argv[0] is the program) and extra environment
// (name -> value; an empty value removes the variable); the display variables
// are always removed so message boxes go to standard error.
// With closed_output, standard output is a pipe whose reading end is closed.
RunResult run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                      bool closed_output = false);

}  // namespace updater_test
