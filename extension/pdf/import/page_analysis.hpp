#pragma once
// The ruling of a rendered page: which rows and columns carry long dark lines,
// how they group, the content box and its frame, the inked region; and
// whether that makes the page a chart.
#include <cstdint>
#include <string>

namespace tavrin::ext::pdf {

inline constexpr int kDarkLuminanceThreshold = 128;
inline constexpr double kLineRunFraction = 0.6;
inline constexpr double kMinRuledExtent = 0.15;
inline constexpr int kMinChartQualifyingLines = 20;
inline constexpr int kMinChartLineGroups = 5;
inline constexpr double kMaxFrameThicknessFraction = 0.15;
inline constexpr double kMinChartBoxExtent = 0.1;

inline bool is_dark(const uint8_t* rgb) {
  return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000 < kDarkLuminanceThreshold;
}

struct PageLineAnalysis {
  int32_t box_top = -1, box_bottom = -1, box_left = -1, box_right = -1;
  int32_t frame_top = 0, frame_bottom = 0, frame_left = 0, frame_right = 0;
  int32_t qualifying_rows = 0, qualifying_columns = 0;
  int32_t row_groups = 0, column_groups = 0;
  int32_t ink_top = -1, ink_bottom = -1, ink_left = -1, ink_right = -1;
  int32_t longest_row_run = 0, longest_column_run = 0;

  // A content box inside a page of width x height.
  bool has_box(int32_t width, int32_t height) const {
    return box_left >= 0 && box_top >= 0 && box_right - box_left + 1 > 0 && box_bottom - box_top + 1 > 0 &&
           box_right < width && box_bottom < height;
  }
};

PageLineAnalysis AnalyzePageLines(const uint8_t* rgb, int32_t width, int32_t height);

struct Classification {
  bool chart = false;
  std::string reason;  // the first failed condition
};
Classification ClassifyChartPage(const PageLineAnalysis& a, int32_t width, int32_t height);

// The log block of one classified page.
class ExtractLog;
void LogClassification(ExtractLog& log, int page, const PageLineAnalysis& a, int32_t width, int32_t height,
                       const Classification& c);

}  // namespace tavrin::ext::pdf
