#pragma once
// The build tab's top information bar: the texts it shows and the layout of
// its collapsed row.
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tavrin {

// "1,234 / 9,800".
std::string build_progress_text(double progress, double total);
// The three expanded rows.
std::array<std::string, 3> build_info_rows(double w, double h, double colours, double progress, double total);
// The collapsed row's labels laid out within rightLimit: long ones when
// they fit, else short ones, else none (empty). Each label with its x.
struct PlacedLabel {
  std::string text;
  double x;
};
std::vector<PlacedLabel> build_collapsed_row(double w, double h, double colours, double progress, double total,
                                             double rightLimit, const std::function<double(const std::string&)>& width);

}  // namespace tavrin
