#pragma once
// The extraction log of the PDF import, replaced at the start of every run.
#include <cstdint>
#include <string>

#include "core/debug_log.hpp"

namespace tavrin::ext::pdf {

class ExtractLog {
 public:
  // Truncates the log and writes its header; mode 1 or 2.
  void open(const std::string& outputFolder, int mode);
  bool is_open() const { return log_.is_open(); }
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "page N | WxHpx[ | crop CWxCH] | message"; stitched images use page 0.
  void page_line(int page, int width, int height, int cropWidth, int cropHeight, const std::string& message);
  void page_line(int page, int width, int height, const std::string& message) {
    page_line(page, width, height, 0, 0, message);
  }
  void summary(int pages, int standalone, int chartPages, int stitched);
  void close() { log_.close(); }

 private:
  OperationDebugLog log_;
};

}  // namespace tavrin::ext::pdf
