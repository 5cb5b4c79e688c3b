// The version label of the Draw GUI event: rendered once into surfVersion
// and drawn in two passes, a soft shadow through the label shader and the
// plain label on top.
#include "dialogs/message_box.hpp"
#include "rt/graphics.hpp"
#include "shell/controller.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// The label's shadow: the label's shape in black at half its alpha.
rt::Shader version_label_shader() {
  rt::Shader sh = rt::shader_find(kVersionShader);
  if (sh.is_none())
    sh = rt::shader_register(kVersionShader, [](rt::ShaderPixel p) {
      return rt::ShaderPixel{0, 0, 0, p.a * 0.5f};
    });
  return sh;
}

}  // namespace

void Controller::draw_gui() {
  const ProgramState& g = program();
  if (g.tavrin_safe_mode) return;
  if (!rt::surface_exists(surfVersion)) {
    // Sized in the font current now, normally the standard font.
    surfVersion = rt::surface_create(static_cast<int>(rt::string_width(g.tavrin_version)) + 20,
                                     static_cast<int>(rt::string_height(g.tavrin_version)) + 20);
    const rt::Font standard = rt::draw_get_font();
    rt::draw_set_font(rt::font_find(kVersionFont));
    rt::surface_set_target(surfVersion);
    rt::draw_clear_alpha(rt::Colour(0), 0);
    const rt::Colour white(0xFFFFFF);
    // Drawn inside the surface's 20-pixel margin so that the whole text shows.
    rt::draw_text_colour(5, 10, g.tavrin_version, white, white, white, white, 1);
    rt::surface_reset_target();
    rt::draw_set_font(standard);
    return;
  }
  if ((projectState.targetFileTypeIndex == kTabImage && image[projectState.tabIndex].imageToggleCapture) ||
      home.toggleExtractPdfImages || rt::view_get_visible(kViewInfoPage) ||
      message_box_exists(messageBoxCaptureTerms))
    return;
  const double x = g.windowWidth - 70, y = g.windowHeight - 46;
  rt::shader_set(version_label_shader());
  rt::draw_surface(surfVersion, x, y);
  rt::shader_reset();
  // The white label tinted with the text role, so that it reads on the Cream
  // scheme's light background too (the Teal scheme's text role is white).
  const rt::Colour ink(static_cast<uint32_t>(palette_colour(schemes, settings, 3)));
  rt::draw_surface_ext(surfVersion, x, y, 1, 1, 0, ink, 1);
}

}  // namespace tavrin
