// Only one copy of the program per user: a later copy asks the running one to
// show its window and ends.
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "api/os.h"
#include "core/export.hpp"
#include "instance/instance.hpp"
#include "os/main_window.hpp"
#include "overlay/window_query.hpp"
#include "overlay/x11_connection.hpp"
#include "userdirs/userdirs.hpp"

using namespace tavrin::ext;
namespace instance = tavrin::platform::instance;
namespace x11 = tavrin::platform::x11;

namespace {

constexpr const char* kClaimName = "Tavrin_SingleInstance";
// How long a later copy waits for the running copy to answer.
constexpr int kRaiseAnswerMs = 2000;

struct ClaimState {
  std::mutex mutex;
  instance::InstanceClaim* claim = nullptr;  // kept for the life of the process
};

ClaimState& claim_state() {
  static ClaimState* s = new ClaimState();
  return *s;
}

// Runs on the listener thread when a later copy starts.
void raise_main_window() {
  const uint64_t handle = os::remembered_main_window();
  if (handle != 0) x11::raise_window(handle);
}

// Library unload: end the listener thread before the code goes away.
__attribute__((destructor)) void single_instance_unload() {
  ClaimState& s = claim_state();
  std::lock_guard lock(s.mutex);
  if (s.claim != nullptr) s.claim->stop_listening();
  x11::close_query_connection();
}

}  // namespace

void tavrin::ext::os::ReleaseSingleInstanceForTesting() {
  ClaimState& s = claim_state();
  std::lock_guard lock(s.mutex);
  delete s.claim;
  s.claim = nullptr;
}

TAVRIN_EXPORT double ClaimSingleInstance() {
  return guarded(1, []() -> double {
    ClaimState& s = claim_state();
    const std::string folder = tavrin::platform::private_temp_dir();
    {
      std::lock_guard lock(s.mutex);
      // A second call in the copy that holds the claim finds itself.
      if (s.claim != nullptr) return 1;
      x11::prepare_threads();
      auto* claim = new instance::InstanceClaim();
      if (claim->claim(folder, kClaimName, raise_main_window) == instance::InstanceClaim::Result::first) {
        s.claim = claim;
        return 1;
      }
      delete claim;
    }
    instance::request_raise(folder, kClaimName, kRaiseAnswerMs);
    std::fflush(nullptr);
    ::_exit(0);
  });
}
