#pragma once
// Planting hostile entries in a save area or an install folder, and running
// a read that must neither hang nor crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace reliability {

enum class Hostile { fifo, huge_sparse_file, link_to_a_file, folder };

inline const char* name_of(Hostile h) {
  switch (h) {
    case Hostile::fifo: return "FIFO";
    case Hostile::huge_sparse_file: return "40 GB sparse file";
    case Hostile::link_to_a_file: return "link to a file elsewhere";
    case Hostile::folder: return "folder";
  }
  return "?";
}

inline constexpr Hostile kAllHostile[] = {Hostile::fifo, Hostile::huge_sparse_file, Hostile::link_to_a_file,
                                          Hostile::folder};

// Puts the hostile entry at path; a link points at target, which must exist.
inline void plant(Hostile h, const std::string& path, const std::string& target = "") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  switch (h) {
    case Hostile::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Hostile::huge_sparse_file: {
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::ftruncate(fd, off_t{40} << 30), 0);
      ::close(fd);
      break;
    }
    case Hostile::link_to_a_file: ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); break;
    case Hostile::folder: std::filesystem::create_directories(path); break;
  }
}

// Runs fn on a thread of its own and fails the test when it has not returned
// within the time (the thread is then left blocked; the test goes on).
inline bool finishes_within(std::chrono::seconds limit, std::function<void()> fn) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  std::thread([fn = std::move(fn), done] {
    fn();
    done->set_value();
  }).detach();
  return f.wait_for(limit) == std::future_status::ready;
}

inline bool is_link(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline bool exists_as_entry(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace reliability
