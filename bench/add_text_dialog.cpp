// The open Add Text dialog, software-rendered at 1920 x 1080: one frame with
// a 300-character, 10-line text whose render is warm (nothing changed), and
// the render of that text in DejaVu Sans on its own.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_render.hpp"
#include "addtext/add_text_state.hpp"
#include "addtext/dialog.hpp"
#include "api/text.h"
#include "dialog_scene.hpp"
#include "ext/text.hpp"
#include "rt/buffer.hpp"
#include "rt/game.hpp"
#include "rt/strings.hpp"

namespace {

using namespace tavrin;

// Times the dialog in two ways: a whole game step with the dialog open, and the text render called
// directly. Scene readies fonts, text and the render binding for both, with this forwarder bound
// to ext_render_text_mask for as long as the Scene lives. Each benchmark builds its own Scene
// ahead of its timed loop, which keeps the set-up out of the figures.
double real_render(const char* path, const char* text, const void* settings, void* result) {
  return RenderTextMask(path, text, settings, result);
}

struct Scene : DialogScene {
  Scene() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path fonts = rt::working_directory() + "fonts";
    // Linked before add_text_set_fonts runs; with ec passed, a link that cannot be made does not
    // throw.
    if (!fs::exists(fonts)) fs::create_directory_symlink(gameData + "fonts", fonts, ec);
    add_text_set_fonts(ctl->addText);
    AddTextState& s = ctl->addText;
    for (size_t i = 0; i < s.addedTextFontFile.size(); ++i)
      if (s.addedTextFontFile[i] == "DejaVuSans.ttf") s.addTextFontIndex = static_cast<double>(i);
    // Ten lines of 29 characters and nine line breaks (299), plus one.
    std::string text;
    for (int line = 0; line < 10; ++line) {
      std::string row = "Stitch by stitch, line " + std::to_string(line);
      // With its one-digit line number the row has 24 characters, so five dots bring it to 29.
      row.resize(29, '.');
      text += (line > 0 ? "\n" : "") + row;
    }
    text += "!";
    s.addTextString = text;
    program().cursorInWindow = 1;
    ext_render_text_mask.bind(&real_render);
  }
  ~Scene() { ext_render_text_mask.bind(nullptr); }
};

void BM_AddTextDialogFrame(benchmark::State& state) {
  Scene scene;
  show_message_box_create_add_text(scene.ctl->ui, scene.ctl->addText);
  rt::game_step(20);  // start delay, buttons, set-up, the first render
  const o_messageBox* d = message_box_current();
  // Without a successful first render the loop would time a dialog that lacks its text.
  if (d == nullptr || d->addTextResult != 1) {
    state.SkipWithError("the dialog did not render its text");
    return;
  }
  for (auto _ : state) rt::game_step(1);
  state.counters["characters"] = static_cast<double>(rt::string_length(scene.ctl->addText.addTextString));
}
BENCHMARK(BM_AddTextDialogFrame)->Unit(benchmark::kMillisecond);

void BM_AddTextRenderDejaVu(benchmark::State& state) {
  Scene scene;
  // No dialog is opened here, so this state gets its two buffers by hand and serves all
  // iterations.
  MessageBoxState d;
  d.addTextSettingsBuff = rt::buffer_create(104, rt::buffer_fixed, 1);
  d.addTextOutBuff = rt::buffer_create(kAddTextOutBytes, rt::buffer_fixed, 1);
  for (auto _ : state) show_message_box_add_text_render(scene.ctl->addText, scene.ctl->lib, d);
  // Checked once after the loop, outside the timing.
  if (d.addTextResult != 1) state.SkipWithError("the render failed");
  state.counters["width"] = d.addTextMaskWidth;
  state.counters["height"] = d.addTextMaskHeight;
}
BENCHMARK(BM_AddTextRenderDejaVu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
