/*
 * Sets up a controller with no open tabs and gives tests the inputs for the openers and the means
 * to read the results. SetUp puts the environment, the hooks and the lists in place, in that
 * order, and TearDown releases the hooks before the base class shuts down. Pictures are made as
 * sprites or PNG files, project files as bytes, all files going into one temporary folder that is
 * also the save area. After an opener has run, tests read the tab names, the open message boxes,
 * the saved files and the collected debug messages.
 */
#pragma once
// A headless game with a private save area, the real buffer compression, a
// two-thread catalogue (black 310, red 666) and the controller's tab lists;
// helpers to write pictures and project files and to read the open dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../../support/temp_dir.hpp"
#include "api/compress.h"
#include "app/lib/game_fixture.hpp"
#include "dialogs/message_box.hpp"
#include "ext/compress.hpp"
#include "file_bytes.hpp"
#include "lib/owned.hpp"
#include "project/build_file.hpp"
#include "project/chunk_file.hpp"
#include "project/image_file.hpp"
#include "rt/debug.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/instance.hpp"
#include "shell/controller.hpp"
#include "shell/startup_files.hpp"

// Colours have red in the low byte, so kRed is 0x0000FF while its catalogue hex text reads FF0000.
// kOdd is in no catalogue entry, which makes it the unknown colour.
inline constexpr uint32_t kBlack = 0x000000, kRed = 0x0000FF, kOdd = 0x123456;

class ProjectTest : public HeadlessGame {
 protected:
  void SetUp() override {
    // Set before the base SetUp so that the width is already in place when it runs.
    window_width = 1300;
    HeadlessGame::SetUp();
    ::setenv("TAVRIN_SAVE_AREA", dir.path().c_str(), 1);
    tavrin::create_save_area_folders();
    tavrin::ext_compress_buffers.bind(&CompressBuffers);
    rt::set_debug_message_hook([this](const std::string& m) { debug.push_back(m); });
    // The second view, 1000 x 600, is the one whose middle the chart-centring test's numbers rest
    // on.
    place_views({{0, 0, 1200, 40, true}, {0, 40, 1000, 600, true}, {0, 40, 300, 600, true}});
    auto& p = control.projectState;
    p.listTabs = rt::ds_list_create();
    p.listTabIndicesFree = rt::ds_list_create();
    // No tab is current yet. Helpers that index by tabIndex, such as set_colours, need a tab
    // opened or chosen first.
    p.tabIndex = -1;
    // The map has to exist before add_thread puts entries into it.
    control.catalogue.mapAllColorsToInfo = rt::ds_map_create();
    add_thread(kBlack, "Black", "310", "000000");
    add_thread(kRed, "Bright Red", "666", "FF0000");
  }
  void TearDown() override {
    rt::with<tavrin::o_messageBox>([](tavrin::o_messageBox& d) { rt::instance_destroy(&d); });
    // The hook holds this fixture's address, so it is cleared before the fixture goes away.
    rt::set_debug_message_hook({});
    tavrin::ext_compress_buffers.bind(nullptr);
    ::unsetenv("TAVRIN_SAVE_AREA");
    HeadlessGame::TearDown();
  }
  void add_thread(uint32_t colour, const char* descr, const char* dmc, const char* hex) {
    rt::DsMap info = rt::ds_map_create();
    rt::ds_map_set(info, "descr", descr);
    rt::ds_map_set(info, "DMC", dmc);
    rt::ds_map_set(info, "hex", hex);
    // Threads are keyed by their colour value as a number, the same form in which kBlack and kRed
    // are written.
    rt::ds_map_add_map(control.catalogue.mapAllColorsToInfo, static_cast<double>(colour), info);
  }

  // A w x h picture of one opaque colour.
  static rt::Sprite picture(int w, int h, uint32_t bgr = kRed) {
    tavrin::Owned<rt::Surface> s = rt::surface_create(w, h);
    // Drawing goes to the surface only while it is the target. The target is reset before the
    // pixels are read back.
    rt::surface_set_target(s);
    rt::draw_clear_alpha(rt::Colour{bgr}, 1);
    rt::surface_reset_target();
    return rt::sprite_create_from_surface(s, 0, 0, w, h, false, false, 0, 0);
  }
  std::string png(const std::string& name, int w, int h) {
    tavrin::Owned<rt::Surface> s = rt::surface_create(w, h);
    rt::surface_set_target(s);
    rt::draw_clear_alpha(rt::Colour{kRed}, 1);
    rt::surface_reset_target();
    const std::string path = dir.file(name);
    EXPECT_TRUE(rt::surface_save(s, path));
    return path;
  }
  std::string write_file(const std::string& name, const tavrin::test::Bytes& bytes) {
    const std::string path = dir.file(name);
    // The name may contain folders, which are created first. The stream is a temporary that closes
    // at the end of its statement, so the file is complete when the path is returned.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // An image project file of a w x h chart; part and back as given.
  tavrin::test::Bytes image_file(int w, int h, const tavrin::test::Bytes& part, const tavrin::test::Bytes& back,
                                 std::vector<double> droppers = {1, 2, 3}) {
    using namespace tavrin;
    Owned<rt::Buffer> main = buffer_from_bytes(test::pixels(w, h, 0xFF000000 | kRed));
    // An empty part or back means the file holds no such layer.
    Owned<rt::Buffer> p = part.empty() ? rt::Buffer::none() : buffer_from_bytes(part);
    Owned<rt::Buffer> b = back.empty() ? rt::Buffer::none() : buffer_from_bytes(back);
    // The layer sizes always follow the chart, 2 and 8 pixels a stitch, whatever bytes were
    // passed. A test can thus make a file whose layer does not fit its stated size.
    ImageSaveRequest r{main, p, b, true, w, h, 2 * w, 2 * h, 8 * w, 8 * h, 0x111111, 0x222222, std::move(droppers)};
    Owned<rt::Buffer> file = image_file_bytes(r);
    return test::buffer_bytes(file);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    const auto& l = control.projectState.listTabs;
    for (int64_t i = 0; i < rt::ds_list_size(l); ++i)
      out.push_back(rt::as_string(rt::ds_map_find_value(rt::as_map(rt::ds_list_find_value(l, i)), "name")));
    return out;
  }
  static std::vector<std::string> open_dialogs() {
    std::vector<std::string> out;
    // Each entry is the box's index, a colon and its text, so one string comparison checks both.
    rt::with<tavrin::o_messageBox>(
        [&](tavrin::o_messageBox& d) { out.push_back(std::to_string(d.messageBoxIndex) + ":" + d.displayedText); });
    return out;
  }
  // The colour count the conversion reads: a number, or unknown.
  void set_colours(std::optional<int> n) {
    tavrin::ImageTab& t = control.image[control.projectState.tabIndex];
    // Without a number the count is marked unknown and set to 0, so both fields always change
    // together.
    t.imageTotalUniqueColorsUnknown = !n;
    t.imageTotalUniqueColors[0] = n.value_or(0);
  }
  bool saved(const std::string& folder, const std::string& name) const {
    return std::filesystem::exists(dir.path() / "Files" / folder / (name + ".tavr"));
  }

  tavrin::test::TempDir dir;
  // Messages in the order they were sent, collected by the hook from SetUp on.
  std::vector<std::string> debug;
};
