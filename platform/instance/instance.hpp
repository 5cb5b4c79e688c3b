#pragma once
// The claim of being the only running copy of the program for this user.
//
// In a private folder of the user, "<name>.lock" is locked with flock by the
// copy that runs; the kernel drops the lock when that process ends, however
// it ends, so a crashed copy never blocks a start. The running copy listens
// on the Unix socket "<name>.sock" beside it; a later copy connects, sends a
// raise request and waits for the answer. Both ends check that the other
// side runs as the same user.
#include <functional>
#include <string>
#include <thread>

namespace tavrin::platform::instance {

class InstanceClaim {
 public:
  using RaiseRequest = std::function<void()>;
  enum class Result {
    first,          // the claim is ours (also when it could not be checked)
    other_running,  // another copy holds it
  };

  InstanceClaim() = default;
  // Stops listening, removes the socket and releases the lock.
  ~InstanceClaim();
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;

  // folder ends with "/" (empty: no usable folder, which counts as first).
  // When the claim is ours, onRaise runs on the listener thread for every
  // raise request, before the request is answered.
  Result claim(const std::string& folder, const std::string& name, RaiseRequest onRaise);

  // True while the listener thread answers requests.
  bool listening() const { return listener_.joinable(); }
  // Ends the listener thread and removes the socket; the lock stays held.
  void stop_listening();

 private:
  void listen_loop();
  void answer(int client);

  int lockFd_ = -1;
  int listenFd_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::string socketPath_;
  RaiseRequest onRaise_;
  std::thread listener_;
};

// Asks the copy that holds the claim to raise its window and waits at most
// timeoutMs for its answer. True when it answered.
bool request_raise(const std::string& folder, const std::string& name, int timeoutMs);

}  // namespace tavrin::platform::instance
