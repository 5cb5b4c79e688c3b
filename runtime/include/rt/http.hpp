#pragma once
// Downloads, archives and opening links.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rt {

// Starts downloading url into path on a worker thread and returns the request
// id. The body goes to a temporary name beside path and replaces path only
// when the whole body arrived with a 2xx status, so a file at path is always
// complete. The Async HTTP event reports the end with "id", "status" (0 done,
// negative failed), "result" (path), "url" and "http_status".
double http_get_file(const std::string& url, const std::string& path);
// Largest body accepted (default 1 GiB).
void http_set_size_limit(uint64_t bytes);
// Waits until every download has ended and its event is queued (tests, exit).
void http_wait_all();

// What an archive may unpack to. With an index_name, that entry (a path in
// the archive, read first and up to index_max bytes) must be there, and
// total_of turns its text into the most bytes the whole archive may unpack to,
// or refuses the archive (nullopt, with why). Without one the archive may
// unpack to 4 GiB.
struct ZipBound {
  std::string index_name;
  uint64_t index_max = 0;
  std::function<std::optional<uint64_t>(const std::string& index, std::string& why)> total_of;
};

// Unpacks zip_path into directory and returns the number of files written,
// or -1 (why says why). An archive holding an absolute path, a ".." step or a
// link, or whose entries claim more bytes than the bound allows, is refused
// whole before anything is written; an entry whose data inflate past the
// size it claims is cut there and refuses the archive.
double zip_unzip(const std::string& zip_path, const std::string& directory, const ZipBound& bound = {},
                 std::string* why = nullptr);
// The files written by the last zip_unzip, relative to its directory.
const std::vector<std::string>& zip_unzip_last_files();
// Starts zip_unzip on a worker thread and returns the job's id.
double zip_unzip_start(const std::string& zip_path, const std::string& directory, ZipBound bound);
// kZipRunning while the job runs; then, once, its result as zip_unzip gives
// it (why says why it failed); -1 for an id that names no job.
inline constexpr double kZipRunning = -2;
double zip_unzip_poll(double id, std::string* why = nullptr);

// Opens an http, https or mailto link with the desktop's handler; other
// links are refused. Returns whether the handler was started.
bool url_open(const std::string& url);

}  // namespace rt
