/*
 * Writes texts to the log with CR LF breaks and drops them when no log is open; fail closes the
 * log after its two lines.
 */
#include "api/grid.h"
#include "grid/estimate/grid_types.hpp"

namespace tavrin::ext::grid {

void GridLog::open() {
  log_.open_truncate(TAVRIN_GRID_ESTIMATE_LOG_NAME, "=== Tavrin -- EstimateGridImage debug log ===\r");
}

void GridLog::line(const std::string& text) {
  if (!log_.is_open()) return;
  std::string crlf;
  crlf.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  crlf += '\r';  // the writer adds the '\n'
  // Passing the text through "%s" keeps percent signs in it from being read as formats.
  log_.line("%s", crlf.c_str());
}

double GridLog::fail(const std::string& reason) {
  line("FAILED: " + reason);
  line("=== end (failure) ===");
  close();
  return -1.0;
}

}  // namespace tavrin::ext::grid
