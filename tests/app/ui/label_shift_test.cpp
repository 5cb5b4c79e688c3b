// The layout's label shift at the widths where the halving rounds, and the
// image tab's collapsible buttons moving into the collapsed panel and back.
#include <optional>

#include "image/image_view_entry.hpp"
#include "lib/views.hpp"
#include "rt/gfx_text.hpp"
#include "widgets_fixture.hpp"

namespace tavrin::test {
namespace {

using LabelShiftTest = WidgetTest;

// A label exactly w pixels wide in the command-button font.
std::optional<std::string> label_of_width(double w) {
  for (int wide = 0; wide < 12; ++wide)
    for (int mid = 0; mid < 12; ++mid)
      for (int narrow = 0; narrow < 30; ++narrow) {
        const std::string s = std::string(wide, 'm') + std::string(mid, 'a') + std::string(narrow, 'l');
        if (!s.empty() && rt::string_width(s) == w) return s;
      }
  return std::nullopt;
}

TEST_F(LabelShiftTest, ButtonsMoveBy15LessHalfTheirLabelRoundedDown) {
  c->projectState.targetFileTypeIndex = 7;  // no columns: only the shift
  rt::draw_set_font(rt::font_find(kCommandButtonFont));
  const std::pair<double, double> cases[] = {{30, 0}, {31, 0}, {100, -35}};
  for (const auto& [width, shift] : cases) {
    SCOPED_TRACE(width);
    const std::optional<std::string> label = label_of_width(width);
    ASSERT_TRUE(label.has_value());
    o_button* b = rt::instance_create_depth<o_button>(0, 31, 0);
    b->ID = id_value(ButtonId::Save);
    b->text = *label;
    place_toolbar_buttons(c->projectState.targetFileTypeIndex, 1200);
    EXPECT_EQ(b->x, shift);
    rt::instance_destroy(b);
  }
}

}  // namespace
}  // namespace tavrin::test
