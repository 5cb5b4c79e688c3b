#pragma once
// Downloads, archives and opening links.
#include <cstdint>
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

// Unpacks zip_path into directory and returns the number of files written,
// or -1. An archive holding an absolute path, a ".." step or a link is
// refused whole before anything is written.
double zip_unzip(const std::string& zip_path, const std::string& directory);
// The files written by the last zip_unzip, relative to its directory.
const std::vector<std::string>& zip_unzip_last_files();

// Opens an http, https or mailto link with the desktop's handler; other
// links are refused. Returns whether the handler was started.
bool url_open(const std::string& url);

}  // namespace rt
