// File downloads with libcurl on worker threads, and opening links.
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "rt/game.hpp"
#include "rt/http.hpp"
#include "../core/fileio.hpp"
#include "internal.hpp"

namespace rt {
namespace {

// Fetches a URL into a file in the background and reports the end through the async event queue.
// http_get_file starts a thread that runs download, which streams the body through on_body into a
// temporary file and renames it to the target only on success. The thread then posts an AsyncLoad
// carrying the id that http_get_file returned. The Downloads singleton shares the thread list, the
// size limit and the cancel flag; http_cancel_all raises that flag, which on_progress reads.
// url_open is separate and hands a link to xdg-open.
struct Downloads {
  std::mutex mutex;
  std::vector<std::thread> workers;
  // The default is 1 GiB (2^30 bytes). It is atomic because http_set_size_limit writes it without
  // taking the mutex.
  std::atomic<uint64_t> limit{uint64_t(1) << 30};
  std::atomic<bool> cancel{false};
};

Downloads& downloads() {
  static Downloads d;
  return d;
}

struct Sink {
  int fd = -1;
  uint64_t written = 0;
  uint64_t limit = 0;
  bool failed = false;
};

// libcurl takes a return value other than n as a write error and ends the transfer. The limit is
// checked before writing, so a chunk that would cross it is dropped whole.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->written + n > sink->limit) {
    sink->failed = true;
    return 0;  // aborts the transfer
  }
  size_t done = 0;
  // write may take fewer bytes than asked for, so the rest is offered again from data + done.
  while (done < n) {
    ssize_t w = ::write(sink->fd, data + done, n - done);
    if (w <= 0) {
      sink->failed = true;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  sink->written += n;
  return n;
}

// Ends a transfer early while the downloads are being cancelled.
int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return downloads().cancel ? 1 : 0; }

struct Outcome {
  bool ok = false;
  long http_status = 0;
  uint64_t size = 0;
  std::string error;
};

Outcome download(const std::string& url, const std::string& path, uint64_t limit) {
  Outcome out;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  // The error code is not checked here: if the directory is missing, the open below fails and
  // reports it.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string temp_name = detail::temporary_name_for(path);
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  Sink sink;
  sink.limit = limit;
  // O_EXCL makes the open fail if the name is already taken, so an existing file is never written
  // over.
  sink.fd = ::open(temp.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (sink.fd < 0) {
    out.error = "cannot create a temporary file beside " + path;
    return out;
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    ::close(sink.fd);
    ::unlink(temp.data());
    out.error = "cannot start the transfer";
    return out;
  }
  bool secure = url.rfind("https://", 0) == 0;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A secure download never follows a redirect to plain http.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // This stops a body whose announced length is over the limit; on_body catches one that announces
  // no length.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // Less than 1 byte per second for 60 seconds ends the transfer. A slow but moving download has
  // no total time limit.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  // Without this, libcurl may use signals for timeouts, which does not work with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  // libcurl calls on_progress only when NOPROGRESS is 0, so cancelling depends on this line.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.http_status);
  curl_easy_cleanup(curl);
  out.size = sink.written;
  // libcurl returns CURLE_OK for a 404 too, so the status must be checked as well.
  bool ok = rc == CURLE_OK && !sink.failed && out.http_status >= 200 && out.http_status < 300;
  // The data is flushed before the rename, so the final name does not appear ahead of its
  // contents.
  if (ok && ::fsync(sink.fd) != 0) ok = false;
  if (::close(sink.fd) != 0) ok = false;
  if (ok && std::rename(temp.data(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.data());
    out.error = rc != CURLE_OK ? curl_easy_strerror(rc)
                : sink.failed  ? "the body exceeds the size limit or cannot be written"
                               : "HTTP status " + std::to_string(out.http_status);
  }
  out.ok = ok;
  return out;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

double http_get_file(const std::string& url, const std::string& path) {
  init_curl_once();
  double id = detail::next_request_id();
  uint64_t limit = downloads().limit.load();
  std::lock_guard lock(downloads().mutex);
  // The strings are captured by value because the thread outlives this call. The limit is fixed
  // here too, so a later http_set_size_limit affects only new downloads.
  downloads().workers.emplace_back([id, url, path, limit] {
    Outcome o = download(url, path, limit);
    if (!o.ok) detail::debug_out("http_get_file " + url + " failed: " + o.error);
    AsyncLoad load;
    load.set("id", id);
    load.set("status", o.ok ? 0.0 : -1.0);
    load.set("result", path);
    load.set("url", url);
    load.set("http_status", static_cast<double>(o.http_status));
    load.set("sizeDownloaded", static_cast<double>(o.size));
    post_async_event(AsyncKind::Http, std::move(load));
  });
  return id;
}

void http_set_size_limit(uint64_t bytes) { downloads().limit = bytes; }

void http_wait_all() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(downloads().mutex);
    // The list is swapped out so that the joins run without the mutex and http_get_file is not
    // blocked meanwhile.
    workers.swap(downloads().workers);
  }
  for (std::thread& t : workers) t.join();
}

namespace detail {

void http_cancel_all() {
  // The flag may drop only after the workers have been joined, or a running transfer could miss
  // it. A cancelled download still posts its event, with status -1.
  downloads().cancel = true;
  http_wait_all();
  downloads().cancel = false;
}

}  // namespace detail

bool url_open(const std::string& url) {
  // The prefix test is case-sensitive. A true result means that xdg-open was started, not that the
  // link opened.
  bool allowed = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("mailto:", 0) == 0;
  if (!allowed) {
    detail::debug_out("url_open: refused a link that is not http, https or mailto: " + url);
    return false;
  }
  if (!detail::spawn_detached("xdg-open", {url})) {
    detail::debug_out("url_open: xdg-open cannot be started");
    return false;
  }
  return true;
}

}  // namespace rt
