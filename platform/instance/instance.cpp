/*
 * Keeps one running instance per folder and name with a lock on a file, and lets a later start ask
 * the running one to raise itself over a Unix socket. claim takes the lock, then binds the socket
 * and starts a thread that waits on it and on a wake pipe. request_raise is the other end: it
 * sends the request and waits for the answer. Both ends check that the peer runs as the same user.
 * Only a lock held elsewhere gives other_running; other errors give first, so they do not keep the
 * program from starting.
 */
#include "instance/instance.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrin::platform::instance {
namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "ok\n";
constexpr int kAnswerTimeoutMs = 1000;

bool socket_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  // The terminating zero must fit as well: with Linux's 108-byte sun_path the longest path is 107
  // characters.
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Reads until `expected` has arrived (true), the peer sends something else,
// closes, or timeoutMs pass.
bool receive_exactly(int fd, const char* expected, int timeoutMs) {
  const size_t want = std::strlen(expected);
  char got[16];
  size_t have = 0;
  while (have < want) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    // Asks for no more than is still missing, so got is never overrun as long as the expected text
    // has at most 16 characters.
    const ssize_t n = ::recv(fd, got + have, want - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // Compares each piece at its own offset, so "ra" followed by "ise\n" still matches.
    if (std::memcmp(got + have, expected + have, static_cast<size_t>(n)) != 0) return false;
    have += static_cast<size_t>(n);
  }
  return true;
}

bool send_all(int fd, const char* text) {
  size_t done = 0;
  const size_t size = std::strlen(text);
  while (done < size) {
    // MSG_NOSIGNAL turns writing to a closed peer into an error return instead of a SIGPIPE that
    // could end the process.
    const ssize_t n = ::send(fd, text + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  // The -1 makes a second call harmless, which stop_listening relies on when it runs again from
  // the destructor.
  fd = -1;
}

}  // namespace

InstanceClaim::~InstanceClaim() {
  stop_listening();
  close_fd(lockFd_);
}

InstanceClaim::Result InstanceClaim::claim(const std::string& folder, const std::string& name,
                                           RaiseRequest onRaise) {
  if (folder.empty() || lockFd_ >= 0) return Result::first;
  const std::string lockPath = folder + name + ".lock";
  // An flock lasts while any copy of the descriptor is open; O_CLOEXEC keeps programs started from
  // here from holding it on.
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Result::first;
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Read before close, which may change errno.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Result::other_running : Result::first;
  }
  // Kept even if the socket setup below fails: this instance still counts as the first, but cannot
  // be asked to raise.
  lockFd_ = fd;

  // Only the lock holder touches the socket, so a file left there is stale.
  sockaddr_un addr{};
  const std::string path = folder + name + ".sock";
  if (!socket_address(path, addr)) return Result::first;
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return Result::first;
  ::unlink(path.c_str());
  int pipeFds[2];
  // bind fails on an existing path, hence the unlink before it. pipe2 comes last, so a failure in
  // this chain leaves no pipe ends to close.
  if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listenFd_, 4) != 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    close_fd(listenFd_);
    return Result::first;
  }
  socketPath_ = path;
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  // The thread reads these members without a lock, so they are all set before it starts.
  onRaise_ = std::move(onRaise);
  try {
    listener_ = std::thread([this] { listen_loop(); });
  } catch (...) {
    stop_listening();
  }
  return Result::first;
}

void InstanceClaim::listen_loop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the socket, so a waiting client does not delay stopping.
    if (p[1].revents != 0) return;
    if ((p[0].revents & POLLIN) == 0) continue;
    int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    answer(client);
    ::close(client);
  }
}

void InstanceClaim::answer(int client) {
  if (!peer_is_same_user(client)) return;
  if (!receive_exactly(client, kRequest, kAnswerTimeoutMs)) return;
  if (onRaise_) {
    try {
      onRaise_();
    } catch (...) {
      // A failed raise still gets its answer: the request was heard.
    }
  }
  send_all(client, kAnswer);
}

void InstanceClaim::stop_listening() {
  if (listener_.joinable()) {
    const char byte = 1;
    // One byte makes the wake pipe readable and ends the poll. The join must come before the
    // descriptors are closed, or the loop could poll a number already reused; it also waits for a
    // raise in progress.
    while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
    listener_.join();
  }
  // The destructor releases the lock only after this, so the path cannot yet belong to a new
  // holder's socket.
  if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
  socketPath_.clear();
  close_fd(listenFd_);
  close_fd(wakeRead_);
  close_fd(wakeWrite_);
}

bool request_raise(const std::string& folder, const std::string& name, int timeoutMs) {
  sockaddr_un addr{};
  if (folder.empty() || !socket_address(folder + name + ".sock", addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // 1500 ms becomes 1 s and 500000 microseconds.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
  // The order matters: nothing is sent until the listener is known to run as the same user.
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 && peer_is_same_user(fd) &&
            send_all(fd, kRequest) && receive_exactly(fd, kAnswer, timeoutMs);
  ::close(fd);
  return ok;
}

}  // namespace tavrin::platform::instance
