// The controller's events in a headless game, with the extension library's
// overlay bound to a fake; the screens each frame drew are told by their
// texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "api/colour.h"
#include "api/palette.h"
#include "app/shell/save_area.hpp"
#include "dialogs/message_box.hpp"
#include "ext/colour.hpp"
#include "ext/os.hpp"
#include "image/layer_buffers.hpp"
#include "lib/program_state.hpp"
#include "palette/lookup_tables.hpp"
#include "project/image_file.hpp"
#include "shell/project_files.hpp"
#include "rt/http.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/graphics.hpp"
#include "rt/headless.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "rt/memory.hpp"
#include "shell/controller.hpp"
#include "shell/crash_log.hpp"
#include "ui/button.hpp"
#include "ui/layout.hpp"
#include "ui/o_tab.hpp"
#include "shell/tab_activation.hpp"
#include "support/headless_program.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {
namespace {

bool button_with_id(ButtonId id) {
  bool found = false;
  rt::with<o_button>([&](o_button& b) { found = found || b.ID == id_value(id); });
  return found;
}

// The project tabs in creation order.
std::vector<o_tab*> tab_strip() {
  std::vector<o_tab*> out;
  rt::with<o_tab>([&](o_tab& t) { out.push_back(&t); });
  return out;
}

// The screens the Draw events drew, in order.
std::vector<std::string> screens;

// A valid project file of a 2 x 2 chart, of the kind the folder holds.
std::string project_file(const std::filesystem::path& path) {
  const bool build = path.parent_path().filename() == "Build";
  Owned<rt::Buffer> main = rt::buffer_create(16, rt::buffer_fixed, 1);
  rt::buffer_fill(main, 0, rt::buffer_u32, 0xFF0000FF, 16);
  Owned<rt::Buffer> file;
  if (build) {
    BuildSaveRequest r;
    r.buffMain = main;
    r.mainWidth = r.mainHeight = 2;
    file = build_file_bytes(r, {});
  } else {
    ImageSaveRequest r;
    r.buffMain = main;
    r.mainWidth = r.mainHeight = 2;
    file = image_file_bytes(r);
  }
  return std::string(static_cast<const char*>(rt::buffer_get_address(file)), static_cast<size_t>(rt::buffer_get_size(file)));
}

// Calls of the extension library's busy overlay and window query.
struct Overlay {
  std::vector<std::string> calls;
  std::string window;  // the window handle last handed to the library
  bool minimized = false;
};
Overlay overlay;

double fake_overlay_start(const char* window, double, double) {
  overlay.window = window;
  overlay.calls.push_back("start");
  return 1;
}
double fake_overlay_configure(double spokes, double width, double length, double outline, double speed,
                              double radius) {
  overlay.calls.push_back("configure " + rt::string(spokes) + " " + rt::string(width) + " " + rt::string(length) +
                          " " + rt::string(outline) + " " + rt::string(speed) + " " + rt::string(radius));
  return 1;
}
double fake_overlay_stop() {
  overlay.calls.push_back("stop");
  return 1;
}
double fake_is_window_minimized(const char* window) {
  overlay.window = window;
  return overlay.minimized ? 1 : 0;
}

// The open dialogs as "kind:text".
std::vector<std::string> open_dialogs() {
  std::vector<std::string> out;
  rt::with<o_messageBox>([&](o_messageBox& d) { out.push_back(std::to_string(d.messageBoxIndex) + ":" + d.displayedText); });
  return out;
}

class ControllerTest : public SaveAreaTest {
 protected:
  void SetUp() override {
    SaveAreaTest::SetUp();
    std::filesystem::create_directory(dir / "install");
    std::filesystem::create_directory(dir / "xdg");
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    std::filesystem::copy_file(std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile, data() + kSwatchSheetFile);
    screens.clear();
    overlay = Overlay{};
    ext_overlay_spinner_configure.bind(fake_overlay_configure);
    ext_overlay_spinner_start.bind(fake_overlay_start);
    ext_overlay_spinner_stop.bind(fake_overlay_stop);
    ext_is_window_minimized.bind(fake_is_window_minimized);
    // The controller comes with each test's start().
    test::start_headless_game({.width = 1280, .height = 720});
    // The top panel 40 pixels high, the left pane 300 wide.
    rt::view_set_hport(kViewTopPanel, 40);
    rt::view_set_wport(kViewLeftPane, 300);
    rt::view_set_visible(kViewLeftPane, true);
  }
  void TearDown() override {
    rt::http_wait_all();
    // The game first, then its controller, as the program ends (see
    // support/headless_program.hpp).
    rt::game_shutdown();
    ctl.reset();
    rt::set_graphics_hooks({});
    rt::gfx::reset();
    ext_overlay_spinner_configure.bind(nullptr);
    ext_overlay_spinner_start.bind(nullptr);
    ext_overlay_spinner_stop.bind(nullptr);
    ext_is_window_minimized.bind(nullptr);
    program().control = nullptr;
    SaveAreaTest::TearDown();
  }
  // Tables of the right size, so start-up loads them instead of building them.
  void provide_tables() {
    TempDir::write(data() + kLabTableFile, std::string(kLabTableSize, '\0'));
    TempDir::write(data() + kDmcTableFile, std::string(kDmcTableSize, '\0'));
  }
  std::string data() const { return dir / "install/"; }
  Controller& start() {
    ctl = std::make_unique<Controller>(data());
    ctl->create();
    return *ctl;
  }
  static const std::vector<std::string>& messages() { return rt::headless::messages(); }
  // Runs the Draw event and notes the screen it drew: "none" for the home
  // screen's top panel, "image" and "build" for the top panels of the tab
  // kinds (their chart sizes and progress), "safe" for the safe-mode
  // screen's buttons.
  static void draw(Controller& c) {
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    c.draw();
    auto starts = [](const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; };
    for (const auto& call : rt::gfx::recorder_calls()) {
      const char* screen = call.text == "Size: N/A"              ? "none"
                           : starts(call.text, "Size: ")         ? "image"
                           : starts(call.text, "Completed: ")    ? "build"
                           : call.name == "draw_roundrect_ext"   ? "safe"
                                                                 : nullptr;
      if (screen != nullptr) {
        screens.push_back(screen);
        break;
      }
    }
    rt::gfx::recorder_set_enabled(false);
  }
  // Puts a project of a 2 x 2 chart into the save area.
  void put_project(const char* file) { TempDir::write(dir / file, project_file(dir / file)); }
  std::unique_ptr<Controller> ctl;
};

std::size_t file_size(const std::string& p) { return std::filesystem::file_size(p); }

TEST_F(ControllerTest, FirstStartOnAnEmptySaveArea) {
  std::filesystem::remove_all(dir.path());
  std::filesystem::create_directories(dir / "install");
  std::filesystem::create_directories(dir / "xdg");
  std::filesystem::copy_file(std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile, data() + kSwatchSheetFile);
  // Nothing answers there; the check is armed all the same.
  ::setenv("TAVRIN_UPDATE_MANIFEST_URL", "https://updates.invalid/version.json", 1);
  Controller& c = start();
  ::unsetenv("TAVRIN_UPDATE_MANIFEST_URL");
  for (const auto& f : save_area_folders()) EXPECT_TRUE(std::filesystem::is_directory(dir / f)) << f;
  EXPECT_FALSE(program().tavrin_safe_mode);
  EXPECT_EQ(program().tavrin_version, "2.2.5");
  EXPECT_EQ(c.projectState.tabIndex, -1);
  EXPECT_EQ(c.projectState.targetFileName, "");
  EXPECT_EQ(c.projectState.targetFileTypeIndex, 0);
  EXPECT_EQ(rt::instance_number<o_button>(), 29);  // the home screen's toolbar
  EXPECT_EQ(c.settings.settingsToggleLightMode, 1);
  EXPECT_EQ(palette_colour(c.schemes, c.settings, 0), 0x332D0D);
  EXPECT_EQ(c.alarm2, 10);
  EXPECT_EQ(c.alarm0, 600);
  EXPECT_EQ(rt::ds_list_size(c.catalogue.listDmcColors), 482);
  EXPECT_EQ(file_size(data() + TAVRIN_PALETTE_THREAD_COLOURS_FILE), 3856u);
  EXPECT_EQ(file_size(data() + TAVRIN_PALETTE_THREAD_NAMES_FILE), 2037u);
  EXPECT_EQ(file_size(data() + kLabTableFile), 1572864u);
  EXPECT_EQ(file_size(data() + kDmcTableFile), 1048576u);
  EXPECT_EQ(rt::buffer_get_size(c.catalogue.buffDmcLookUpTable), 1048576);
  EXPECT_TRUE(std::filesystem::is_directory(data() + "Updater/Version"));
  EXPECT_TRUE(std::filesystem::exists(dir / "xdg/Tavrin Updater/Release Notes/release_notes.txt"));
  EXPECT_TRUE(messages().empty());
}

TEST_F(ControllerTest, CrashLogSelectsSafeMode) {
  provide_tables();
  TempDir::write(dir / kCrashLogFile, "QUJD");
  SettingsState s;
  s.settingsToggleLightMode = 0;
  rt::DsMap stash = rt::ds_map_create();
  save_settings(s, "", 0, stash, false);
  Controller& c = start();
  ASSERT_EQ(messages(), std::vector<std::string>{kSafeModeNotice});
  EXPECT_TRUE(program().tavrin_safe_mode);
  EXPECT_EQ(c.safeMode.safeModeErrorLog, "QUJD");
  EXPECT_FALSE(rt::view_get_visible(kViewWorkArea));
  EXPECT_FALSE(rt::view_get_visible(kViewLeftPane));
  EXPECT_EQ(c.alarm0, -1);  // no manifest address: no update check
  EXPECT_EQ(c.settings.settingsToggleLightMode, 1);  // settings not read
  EXPECT_TRUE(c.projectState.listTabs.is_none());
  EXPECT_FALSE(std::filesystem::exists(data() + TAVRIN_PALETTE_THREAD_COLOURS_FILE));
  draw(c);
  EXPECT_EQ(screens, std::vector<std::string>{"safe"});
  // Game End saves nothing in safe mode: the settings file keeps what it had.
  const std::string stored = TempDir::read(dir / kSettingsFile);
  c.settings.settingsToggleSaveOnClose = true;
  c.game_end();
  EXPECT_EQ(TempDir::read(dir / kSettingsFile), stored);
}

TEST_F(ControllerTest, ClearErrorEmptiesTheErrorFolderAndTheNextStartIsNormal) {
  provide_tables();
  TempDir::write(dir / kCrashLogFile, "QUJD");
  TempDir::write(dir / "Error/other.txt", "x");
  start().safe_mode_clear_error();
  EXPECT_FALSE(rt::game_step());  // the game ended
  EXPECT_TRUE(std::filesystem::is_empty(dir / "Error"));
  start();
  EXPECT_FALSE(program().tavrin_safe_mode);
}

TEST_F(ControllerTest, CrashHandlerWritesTheLogBeforeItsNoticeAndTheNextStartShowsIt) {
  provide_tables();
  Controller& c = start();
  rt::DsMap summary = rt::ds_map_create();
  rt::ds_map_set(summary, "message", "boom");
  rt::ds_map_set(summary, "stack", "a");
  rt::ds_map_set(summary, "line", "b");
  // With no window the notice goes to the debug output, where the test sees
  // whether the log was already written when it was shown.
  rt::game_shutdown();
  std::vector<std::string> shown;
  std::vector<bool> crash_log_present_at_message;
  rt::DebugMessageHook previous = rt::set_debug_message_hook([&](const std::string& m) {
    if (m.rfind("show_message: ", 0) != 0) return;  // the FATAL ERROR blocks come first
    shown.push_back(m);
    crash_log_present_at_message.push_back(rt::file_exists(kCrashLogFile));
  });
  EXPECT_EQ(c.unhandled_exception_handler(summary), 0);
  rt::set_debug_message_hook(previous);
  ASSERT_EQ(crash_log_present_at_message, std::vector<bool>{true});
  EXPECT_EQ(shown[0], "show_message: "
            "Oops! Something went wrong!\n\nWe're sorry about that! Tavrin encountered an unexpected error.\n\n"
            "Please email " + std::string(kSupportEmail) + " to report this issue.");
  const std::string stored = TempDir::read(dir / kCrashLogFile);
  rt::game_start({}, {});
  Controller& next = start();
  EXPECT_TRUE(program().tavrin_safe_mode);
  EXPECT_EQ(next.safeMode.safeModeErrorLog, stored);
}

TEST_F(ControllerTest, StartUpAndResizeShowTheBusyOverlayOverTheWindow) {
  provide_tables();
  Controller& c = start();
  EXPECT_EQ(overlay.calls, (std::vector<std::string>{"configure 8 6 40 1 150 50", "start", "stop"}));
  EXPECT_EQ(overlay.window, rt::window_handle());
  overlay.calls.clear();
  c.draw();  // same size: no re-layout
  EXPECT_TRUE(overlay.calls.empty());
  rt::headless::set_window_size(1300, 700);
  c.draw();
  EXPECT_EQ(overlay.calls, (std::vector<std::string>{"start", "stop"}));
  EXPECT_EQ(program().windowWidth, 1300);
  c.draw();  // the later views of the frame find the size recorded
  EXPECT_EQ(overlay.calls.size(), 2u);
}

TEST_F(ControllerTest, SafeModeStartsWithoutTheBusyOverlay) {
  provide_tables();
  TempDir::write(dir / kCrashLogFile, "QUJD");
  start();
  EXPECT_TRUE(overlay.calls.empty());
}

TEST_F(ControllerTest, RestoresImageProjectsFirstAndPicksTheLastViewedTab) {
  provide_tables();
  for (const char* f : {"Files/Edit/b.tavr", "Files/Edit/bad.tavr", "Files/Edit/my.chart.tavr", "Files/Build/a.tavr",
                        "Files/Build/Chart.tavr", "Files/Edit/Chart.tavr"})
    TempDir::write(dir / f, std::string(f).find("bad") == std::string::npos ? project_file(dir / f) : "x");
  SettingsState s;
  rt::DsMap stash = rt::ds_map_create();
  save_settings(s, "Chart", 2, stash, false);
  Controller& c = start();
  std::vector<std::pair<std::string, double>> tabs;
  for (int64_t i = 0; i < rt::ds_list_size(c.projectState.listTabs); ++i) {
    rt::DsMap rec = rt::as_map(rt::ds_list_find_value(c.projectState.listTabs, i));
    tabs.emplace_back(rt::as_string(rt::ds_map_find_value(rec, "name")), rt::as_number(rt::ds_map_find_value(rec, "type")));
  }
  const std::vector<std::pair<std::string, double>> want{{"Chart", 1}, {"b", 1}, {"my.chart", 1}, {"Chart", 2}, {"a", 2}};
  EXPECT_EQ(tabs, want);
  for (int slot : {0, 1, 2}) EXPECT_EQ(c.image[slot].imageMainStitchWidth, 2) << slot;
  for (int slot : {3, 4}) EXPECT_EQ(c.build[slot].buildMainStitchWidth, 2) << slot;
  EXPECT_EQ(c.projectState.tabIndex, 3);
  EXPECT_EQ(c.projectState.targetFileTypeIndex, 2);
  EXPECT_EQ(c.projectState.targetFileName, "Chart");
  EXPECT_TRUE(c.ui[3].tabVisited);  // laid out as the active tab
  EXPECT_TRUE(button_with_id(ButtonId::LocalAllColours));  // with the build toolbar
  const std::vector<o_tab*> strip = tab_strip();
  ASSERT_EQ(strip.size(), 5u);
  EXPECT_EQ(strip[4]->x, 218 + 4 * kTabButtonWidth);
}

TEST_F(ControllerTest, RestoresAtMostThirtyThreeTabs) {
  provide_tables();
  for (int i = 0; i < 40; ++i) TempDir::write(dir / ("Files/Edit/p" + std::to_string(100 + i) + ".tavr"), project_file("Files/Edit/p"));
  for (int i = 0; i < 5; ++i) TempDir::write(dir / ("Files/Build/q" + std::to_string(i) + ".tavr"), project_file("Files/Build/q"));
  Controller& c = start();
  EXPECT_EQ(rt::ds_list_size(c.projectState.listTabs), 33);
  EXPECT_EQ(c.projectState.tabIndex, 0);  // no last tab: slot 0
  rt::DsMap last = rt::as_map(rt::ds_list_find_value(c.projectState.listTabs, 32));
  EXPECT_EQ(rt::as_number(rt::ds_map_find_value(last, "type")), 1);
}

// A restored tab's back-stitch layer is read only where its pages were
// written: its first frame counts the colours of all three layers, those of
// back stitches at a page's edges and the layer's ends too, and leaves the
// pages that were never written unmapped.
TEST_F(ControllerTest, ARestoredTabCountsEveryColourOfItsLayersInItsFirstFrame) {
  provide_tables();
  constexpr int kSide = 130;  // a back-stitch layer of 1040 x 1040 pixels, above 4 MiB
  constexpr uint32_t kMain = 0xFF0000FF, kPart = 0xFF00FF00, kEdge = 0xFFFF0000, kEnd = 0xFF123456;
  ImageSaveRequest r;
  r.mainWidth = r.mainHeight = kSide;
  r.partWidth = r.partHeight = 2 * kSide;
  r.backWidth = r.backHeight = 8 * kSide;
  Owned<rt::Buffer> main = rt::buffer_create(int64_t{kSide} * kSide * 4, rt::buffer_fixed, 1),
                    part = rt::buffer_create(int64_t{4} * kSide * kSide * 4, rt::buffer_fixed, 1),
                    back = rt::buffer_create(int64_t{64} * kSide * kSide * 4, rt::buffer_fixed, 1);
  rt::buffer_fill(main, 0, rt::buffer_u32, kMain, rt::buffer_get_size(main));
  rt::buffer_poke_integer(part, 4 * 77, rt::buffer_u32, kPart);
  const int64_t backBytes = rt::buffer_get_size(back);
  // The last pixel of a page, the first of the next, one far on, the last.
  for (auto [at, colour] : {std::pair{int64_t{4092}, kEdge}, {int64_t{4096}, kMain}, {(int64_t{3} << 20) + 40, 0x01ABCDEFu},
                            {backBytes - 4, kEnd}})
    rt::buffer_poke_integer(back, at, rt::buffer_u32, colour);
  r.buffMain = main, r.buffPart = part, r.buffBack = back;
  ASSERT_TRUE(image_save_file(dir / "Files/Edit/Chart.tavr", r));
  ext_count_unique_colors.bind(&CountUniqueColors);
  Controller& c = start();
  ASSERT_EQ(c.projectState.tabIndex, 0);
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  c.draw();
  bool shown = false;
  for (const auto& call : rt::gfx::recorder_calls()) shown = shown || call.text == "Colors detected: 4";
  rt::gfx::recorder_set_enabled(false);
  EXPECT_TRUE(shown);
  ImageTab& t = c.image[0];
  // The union, then the layers: the pixel of alpha 1 is no stitch.
  EXPECT_EQ(t.imageTotalUniqueColors, (std::array<double, 4>{4, 1, 1, 3}));
  const rt::Buffer layer = image_get_current_buffers(t)[2];
  std::size_t held = 0;
  for (const rt::MemoryRun& run : rt::memory_runs_that_may_hold_bytes(rt::buffer_get_address(layer), static_cast<std::size_t>(backBytes)))
    held += run.length;
  EXPECT_LT(held, static_cast<std::size_t>(backBytes) / 4) << "the layer's zero pages were mapped";
  ext_count_unique_colors.bind(nullptr);
}

TEST_F(ControllerTest, PromptAnswers) {
  provide_tables();
  for (const char* f : {"Files/Edit/one.tavr", "Files/Edit/two.tavr"}) TempDir::write(dir / f, project_file(dir / f));
  struct Case {
    const char* what;
    double prompt;
    bool status;
    std::string answer;
    std::vector<std::string> want_names;
    std::string want_box;  // kind:text prefix, "" for none
  };
  const std::string clash = std::string("24:") + kNameInUseText;
  const Case cases[] = {
      {"rename", 1, true, "three", {"three", "two"}, ""},
      {"rename to own name", 1, true, "one", {"one", "two"}, ""},
      {"rename clash", 1, true, "two", {"one", "two"}, clash},
      {"rename cancelled", 1, false, "three", {"one", "two"}, ""},
      {"rename with a slash", 1, true, "a/b", {"one", "two"}, "24:A project name cannot"},
      {"rename to dots", 1, true, "..", {"one", "two"}, "24:A project name cannot"},
      {"new project", 2, true, "three", {"one", "two", "three"}, ""},
      {"new project clash with the active tab", 2, true, "one", {"one", "two"}, clash},
      {"new project empty", 2, true, "", {"one", "two"}, ""},
      {"new project too long", 2, true, std::string(101, 'x'), {"one", "two"}, "24:A project name cannot"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Controller& c = start();
    rt::ds_list_add(c.projectState.listTabIndicesFree, 7);
    c.dialogs.asyncDialogueTypeIndex = k.prompt;
    c.dialogs.toggleAsyncDialogue = c.ui.toggleFadeToBlack = true;
    c.async_dialog(k.status, k.answer);
    const std::vector<std::string> boxes = open_dialogs();
    std::vector<std::string> names;
    for (int64_t i = 0; i < rt::ds_list_size(c.projectState.listTabs); ++i)
      names.push_back(rt::as_string(
          rt::ds_map_find_value(rt::as_map(rt::ds_list_find_value(c.projectState.listTabs, i)), "name")));
    EXPECT_EQ(names, k.want_names);
    if (k.want_box.empty())
      EXPECT_TRUE(boxes.empty());
    else
      EXPECT_TRUE(boxes.size() == 1 && boxes[0].rfind(k.want_box, 0) == 0) << (boxes.empty() ? "" : boxes[0]);
    message_box_destroy(c.ui);
    EXPECT_FALSE(c.dialogs.toggleAsyncDialogue);
    const bool created = k.prompt == 2 && k.want_names.size() == 3;
    EXPECT_EQ(rt::ds_list_size(c.projectState.listTabIndicesFree), created ? 0 : 1);  // no slot taken unless created
    // A new project is saved at once, as a blank canvas of 200 x 200.
    const std::filesystem::path made = dir / "Files/Edit/three.tavr";
    EXPECT_EQ(std::filesystem::exists(made), created);
    if (created) {
      const auto contents = image_load_file(made.string());
      ASSERT_TRUE(contents.has_value());
      EXPECT_EQ(contents->meta.mainWidth, 200);
      EXPECT_EQ(contents->meta.mainHeight, 200);
      std::filesystem::remove(made);
      EXPECT_EQ(c.projectState.tabIndex, 7);
      EXPECT_EQ(c.projectState.targetFileTypeIndex, 1);
      const std::vector<o_tab*> strip = tab_strip();
      ASSERT_FALSE(strip.empty());
      EXPECT_EQ(strip.back()->x, 218);
      EXPECT_EQ(strip.front()->x, 218 + kTabButtonWidth);
    }
  }
}

TEST_F(ControllerTest, RenamingTwiceKeepsTheNameOnDisk) {
  provide_tables();
  TempDir::write(dir / "Files/Edit/one.tavr", project_file(dir / "Files/Edit/one.tavr"));
  Controller& c = start();
  c.dialogs.asyncDialogueTypeIndex = 1;
  c.async_dialog(true, "two");
  c.async_dialog(true, "three");
  const std::vector<o_tab*> strip = tab_strip();
  ASSERT_FALSE(strip.empty());
  EXPECT_EQ(strip[0]->tabFileName, "three");
  EXPECT_EQ(strip[0]->tabPrevFileName, "one");
  EXPECT_EQ(c.projectState.targetFileName, "three");
}

TEST_F(ControllerTest, GameEndSavesOnlyWithSaveOnClose) {
  provide_tables();
  put_project("Files/Edit/one.tavr");
  Controller& c = start();
  // The open tab's file, gone from the save area, comes back only from a save.
  std::filesystem::remove(dir / "Files/Edit/one.tavr");
  c.settings.settingsToggleSaveOnClose = false;
  c.game_end();
  EXPECT_FALSE(std::filesystem::exists(dir / "Files/Edit/one.tavr"));
  c.settings.settingsToggleSaveOnClose = true;
  c.game_end();
  EXPECT_TRUE(std::filesystem::exists(dir / "Files/Edit/one.tavr"));
}

TEST_F(ControllerTest, DrawTracksThePointerRegionAndTheCursor) {
  provide_tables();
  Controller& c = start();
  struct Case { double x, y; bool pane; double want; };
  for (Case k : {Case{500, 40, true, 0}, {300, 41, true, 2}, {301, 41, true, 1}, {0, 100, false, 2}, {1, 100, false, 1}}) {
    rt::headless::mouse_move(k.x, k.y);
    rt::game_step();  // the pointer moves at the frame's start
    rt::view_set_visible(kViewLeftPane, k.pane);
    c.draw();
    EXPECT_EQ(program().cursorInWindow, k.want) << k.x << "," << k.y;
  }
  // The cursor timer counts draw runs, restoring the cursor once.
  program().cursorTimer = 2;
  std::vector<int> restored_at;
  for (int i = 0; i < 5; ++i) {
    rt::window_set_cursor(rt::cr_handpoint);
    c.draw();
    if (rt::window_get_cursor() == rt::cr_default) restored_at.push_back(i);
  }
  EXPECT_EQ(restored_at, std::vector<int>{2});
  EXPECT_EQ(program().cursorTimer, -1);
  // The library has been told the main window, by asking it once.
  EXPECT_EQ(overlay.window, rt::window_handle());
  // Minimized, as the window's events tell it: no controller and a frozen
  // timer. The library's answer is not what decides.
  rt::headless::set_minimized(true);
  program().cursorTimer = 3;
  screens.clear();
  draw(c);
  EXPECT_TRUE(screens.empty());
  EXPECT_EQ(program().cursorTimer, 3);
  // Restored: drawing again.
  rt::headless::set_minimized(false);
  draw(c);
  EXPECT_EQ(screens, std::vector<std::string>{"none"});
  EXPECT_EQ(program().cursorTimer, 2);
}

TEST_F(ControllerTest, DrawRunsTheControllerOfTheActiveTabsKind) {
  provide_tables();
  // An image tab in slot 0 and a build tab in slot 1.
  put_project("Files/Edit/picture.tavr");
  put_project("Files/Build/pattern.tavr");
  Controller& c = start();
  ASSERT_NE(tab_for_slot(0), nullptr);
  ASSERT_NE(tab_for_slot(1), nullptr);
  // Each tab kind by its tab, the home screen, and a kind no controller has.
  activate_tab(c, *tab_for_slot(0));
  draw(c);
  activate_tab(c, *tab_for_slot(1));
  draw(c);
  c.projectState.targetFileTypeIndex = kTabNone;
  draw(c);
  c.projectState.targetFileTypeIndex = 3;
  draw(c);
  EXPECT_EQ(screens, (std::vector<std::string>{"image", "build", "none"}));
}

// Number of times the version label was drawn on screen since the last clear.
int label_draws(rt::Surface label) {
  int n = 0;
  for (const auto& call : rt::gfx::recorder_calls())
    if ((call.name == "draw_surface" || call.name == "draw_surface_ext") && !call.args.empty() &&
        call.args[0] == label.id) {
      EXPECT_EQ(call.args[1], 1280 - 70);
      EXPECT_EQ(call.args[2], 720 - 46);
      ++n;
    }
  return n;
}

TEST_F(ControllerTest, VersionLabelIsRenderedOnceThenDrawnTwiceUnlessHidden) {
  provide_tables();
  Controller& c = start();
  c.projectState.tabIndex = 0;
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  c.draw_gui();  // first frame: renders the label only
  ASSERT_TRUE(rt::surface_exists(c.surfVersion));
  EXPECT_EQ(rt::surface_get_width(c.surfVersion), static_cast<int>(rt::string_width("2.2.5")) + 20);
  EXPECT_EQ(rt::surface_get_height(c.surfVersion), static_cast<int>(rt::string_height("2.2.5")) + 20);
  EXPECT_EQ(label_draws(c.surfVersion), 0);
  // The text lies inside the surface: some of its pixels are white and opaque.
  const rt::SurfacePixels px = rt::surface_pixels(c.surfVersion);
  int lit = 0;
  for (int64_t i = 0; i < px.size_bytes(); i += 4) lit += px.data[i] == 255 && px.data[i + 3] == 255;
  EXPECT_GT(lit, 0);

  struct Case {
    const char* what;
    double type;
    bool capture, pdf, info;
    int box;
    int want;
  };
  const Case cases[] = {
      {"home screen", 0, false, false, false, -1, 2},
      {"image tab", 1, false, false, false, -1, 2},
      {"image tab capturing", 1, true, false, false, -1, 0},
      {"build tab, capture flag ignored", 2, true, false, false, -1, 2},
      {"PDF page browser", 0, false, true, false, -1, 0},
      {"information page", 0, false, false, true, -1, 0},
      {"capture terms dialog", 0, false, false, false, messageBoxCaptureTerms, 0},
      {"another dialog", 0, false, false, false, 3, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.projectState.targetFileTypeIndex = k.type;
    c.image[c.projectState.tabIndex].imageToggleCapture = k.capture;
    c.home.toggleExtractPdfImages = k.pdf;
    rt::view_set_visible(kViewInfoPage, k.info);
    if (k.box >= 0)
      show_message_box(c.ui, "", static_cast<DialogKind>(k.box));
    else
      message_box_destroy(c.ui);
    rt::gfx::recorder_clear();
    c.draw_gui();
    EXPECT_EQ(label_draws(c.surfVersion), k.want);
  }
  c.projectState.targetFileTypeIndex = 0;
  c.image[c.projectState.tabIndex].imageToggleCapture = c.home.toggleExtractPdfImages = false;
  rt::view_set_visible(kViewInfoPage, false);
  message_box_destroy(c.ui);

  // A lost surface is rendered again, and the label skips that frame.
  rt::gfx::lose_all_surfaces();
  rt::gfx::recorder_clear();
  c.draw_gui();
  EXPECT_TRUE(rt::surface_exists(c.surfVersion));
  EXPECT_EQ(label_draws(c.surfVersion), 0);
  rt::gfx::recorder_clear();
  c.draw_gui();
  EXPECT_EQ(label_draws(c.surfVersion), 2);

  // Safe mode draws no label.
  program().tavrin_safe_mode = true;
  rt::gfx::recorder_clear();
  c.draw_gui();
  EXPECT_EQ(label_draws(c.surfVersion), 0);
  rt::gfx::recorder_set_enabled(false);
}

}  // namespace
}  // namespace tavrin
