// Downloads against a small HTTP server on 127.0.0.1 started by the test.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "loop_test_support.hpp"
#include "rt/loop.hpp"

namespace fs = std::filesystem;

namespace {

// Serves canned HTTP answers on the loopback address and checks that a download either replaces
// its target completely or leaves it as it was. LoopbackServer accepts one connection at a time on
// its own thread and picks the answer by path. The Http fixture owns a server and a temporary
// folder, and HttpListener copies each result into the shared http_events. A result arrives only
// as an event during a frame, so fetch first waits for the transfers and then steps the game once.
class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, which is read back below for url.
    addr.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) return;
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Joins before closing the socket, so the thread is never left polling a closed descriptor. The
  // thread doesn't exist if bind or listen failed, hence the joinable check.
  ~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  static void send_all(int c, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      // The client may hang up in the middle of a body, for instance when it exceeds the size
      // limit. MSG_NOSIGNAL turns that into an error return instead of a SIGPIPE that would end
      // the test program.
      ssize_t n = ::send(c, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // The declared length is separate from the body so that an answer can promise more than it
  // sends, as /truncated does with 100 of 3000 bytes.
  static std::string response(int status, const std::string& body, size_t declared, const std::string& extra = "") {
    std::ostringstream o;
    o << "HTTP/1.1 " << status << " X\r\nContent-Length: " << declared << "\r\nConnection: close\r\n" << extra
      << "\r\n" << body;
    return o.str();
  }
  void handle(int c) {
    std::string req;
    char buf[1024];
    // A request may arrive in several pieces, so reading goes on until the blank line that ends
    // the headers.
    while (req.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      req.append(buf, static_cast<size_t>(n));
    }
    // Skips the four characters of "GET " and takes everything up to the next space: "GET /ok
    // HTTP/1.1" gives "/ok".
    std::string path = req.substr(4, req.find(' ', 4) - 4);
    std::string body(3000, 'b');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    if (path == "/ok") send_all(c, response(200, body, body.size()));
    else if (path == "/truncated") send_all(c, response(200, body.substr(0, 100), body.size()));
    else if (path == "/stall") {
      // Half the body, then nothing until the server stops (5 s at most).
      send_all(c, response(200, body.substr(0, 1500), body.size()));
      for (int k = 0; k < 100 && !stop_; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else if (path == "/redirect") send_all(c, response(302, "", 0, "Location: /ok\r\n"));
    else send_all(c, response(404, "not found", 9));
  }
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 50 ms so that stop_ is noticed even when no client connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      handle(c);
      ::close(c);
    }
  }
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<rt::AsyncLoad> http_events;

struct HttpListener : rt::Instance {
  static constexpr const char* object_name = "o_http_listener";
  // Takes a copy, because the loop empties its async result after the event.
  void on_async_http() override { http_events.push_back(rt::async_load()); }
};

class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = loop_test::fresh_dir("rt_http_");
    http_events.clear();
    rt::game_start({}, {});
    rt::instance_create_depth<HttpListener>(0, 0, 0);
  }
  void TearDown() override {
    rt::game_shutdown();
    // The limit outlasts the game, so it goes back to 1 GiB for the next test.
    rt::http_set_size_limit(uint64_t(1) << 30);
    fs::remove_all(dir);
  }
  // Downloads and returns the event; target holds "old" beforehand.
  rt::AsyncLoad fetch(const std::string& url, const fs::path& target) {
    double id = rt::http_get_file(url, target.string());
    rt::http_wait_all();
    rt::game_step();
    // Callers must clear http_events before each fetch. ASSERT can't be used in a function that
    // returns a value, so the empty case is handled separately.
    EXPECT_EQ(http_events.size(), 1u);
    if (http_events.empty()) return {};
    EXPECT_EQ(http_events[0].number("id"), id);
    return http_events[0];
  }
  size_t files_in(const fs::path& folder) {
    size_t n = 0;
    for (auto& e : fs::recursive_directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  fs::path dir;
  LoopbackServer server;
};

TEST_F(Http, ACompleteDownloadReplacesTheFile) {
  struct Case {
    const char* path;
  };
  for (Case c : {Case{"/ok"}, Case{"/redirect"}}) {
    SCOPED_TRACE(c.path);
    http_events.clear();
    fs::path target = dir / "sub" / "deeper" / "file.bin";
    // Removes the folders so that each download has to create them itself.
    fs::remove_all(dir / "sub");
    rt::AsyncLoad e = fetch(server.url(c.path), target);
    EXPECT_EQ(e.number("status"), 0);
    EXPECT_EQ(e.number("http_status"), 200);
    EXPECT_EQ(e.text("result"), target.string());
    // After a redirect the event still reports the address that was asked for, but the status of
    // the final answer.
    EXPECT_EQ(e.text("url"), server.url(c.path));
    std::string body = loop_test::read_file(target);
    ASSERT_EQ(body.size(), 3000u);
    EXPECT_EQ(body.substr(0, 3), "abc");
    EXPECT_EQ(files_in(dir), 1u);  // no temporary left behind
  }
}

TEST_F(Http, AFailedDownloadLeavesTheOldFileAndNothingElse) {
  struct Case {
    std::string url;
    uint64_t limit;
    double http_status;
  };
  // An HTTP status of 200 doesn't mean success: a short body or one over the limit still gives a
  // negative status. The status is 0 when no HTTP answer came at all.
  const Case cases[] = {
      {server.url("/truncated"), uint64_t(1) << 30, 200},
      {server.url("/missing"), uint64_t(1) << 30, 404},
      {server.url("/ok"), 1000, 200},  // larger than the limit
      {"file:///etc/hostname", uint64_t(1) << 30, 0},
      {"http://127.0.0.1:1/unreachable", uint64_t(1) << 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    http_events.clear();
    rt::http_set_size_limit(c.limit);
    fs::path target = dir / "file.bin";
    std::ofstream(target) << "old";
    rt::AsyncLoad e = fetch(c.url, target);
    EXPECT_LT(e.number("status"), 0);
    EXPECT_EQ(e.number("http_status"), c.http_status);
    EXPECT_EQ(loop_test::read_file(target), "old");
    EXPECT_EQ(files_in(dir), 1u);
    // The second round starts without a target, to show that a failure doesn't create one either.
    fs::remove(target);
    http_events.clear();
    e = fetch(c.url, target);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(files_in(dir), 0u);
  }
}

}  // namespace

namespace {

TEST_F(Http, ShuttingDownCancelsARunningDownload) {
  fs::path target = dir / "file.bin";
  rt::http_get_file(server.url("/stall"), target.string());
  // Waits up to 2 seconds for the partial file to appear, so that the shutdown meets a transfer in
  // progress. The server holds back half the body, so it can't complete meanwhile.
  for (int k = 0; k < 200 && files_in(dir) == 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  rt::game_shutdown();
  EXPECT_FALSE(fs::exists(target));
  // The partial file must be gone by the time game_shutdown returns.
  EXPECT_EQ(files_in(dir), 0u);
}

}  // namespace
