/*
 * Checks how room coordinates reach the window through cameras, ports, view surfaces and the GUI
 * pass, and that the recorder notes each draw with the state around it. The Views fixture sets up
 * one half-size view, and most tests draw between a begin and an end of a pass and then look at
 * the ink on the application surface. Coordinates depend on what is active: room units in a view
 * pass, surface pixels once a surface is the target, window pixels in the GUI pass.
 */
#include "gfx_fixture.hpp"
#include "rt/error.hpp"

using namespace rt;

namespace {

// The fixture makes the application surface before the view, as the passes draw on it unless a
// view has its own surface.
class Views : public Gfx {
 protected:
  void SetUp() override {
    Gfx::SetUp();
    gfx::application_surface_fit(40, 30);
    // View 0 shows the room rectangle (100, 100, 40, 20) in the port (10, 5, 20, 10): half size.
    cam = show_view(0, 100, 100, 40, 20, 10, 5, 20, 10);
  }
  Camera cam;
};

TEST_F(Views, RoomCoordinatesMapThroughTheCameraIntoThePort) {
  gfx::begin_view_pass(0);
  EXPECT_EQ(view_current(), 0);
  draw_rectangle(100, 100, 101, 101, false);  // 2 x 2 room pixels: one window pixel
  // Room pixel (138, 118) lies (38, 18) from the camera corner, which halves to (19, 9) and lands
  // at (29, 14) in the window.
  draw_rectangle(138, 118, 139, 119, false);  // the bottom-right corner of the camera
  gfx::end_pass();
  EXPECT_EQ(surface_getpixel_ext(application_surface, 10, 5) >> 24, 255u);
  EXPECT_EQ(surface_getpixel_ext(application_surface, 29, 14) >> 24, 255u);
  EXPECT_EQ(ink_box(application_surface), (Box{10, 5, 30, 15}));
}

TEST_F(Views, DrawingIsClippedToThePort) {
  gfx::begin_view_pass(0);
  draw_rectangle(0, 0, 1000, 1000, false);
  // Clearing is clipped to the port like any other drawing, so the box below does not grow to the
  // whole surface.
  draw_clear_alpha(c_red, 1);
  gfx::end_pass();
  EXPECT_EQ(ink_box(application_surface), (Box{10, 5, 30, 15}));
  EXPECT_EQ(surface_getpixel(application_surface, 10, 5), c_red);
}

TEST_F(Views, SurfaceTargetInsideAPassUsesSurfacePixels) {
  Surface s = surface_create(4, 4);
  gfx::begin_view_pass(0);
  surface_set_target(s);
  draw_point(1, 1);
  // The reset must also bring back the view's mapping, so that room point (100, 100) lands on (10,
  // 5) again.
  surface_reset_target();
  draw_rectangle(100, 100, 101, 101, false);
  gfx::end_pass();
  EXPECT_EQ(ink_box(s), (Box{1, 1, 2, 2}));
  EXPECT_EQ(ink_box(application_surface), (Box{10, 5, 11, 6}));
}

TEST_F(Views, ViewSurfaceReceivesTheView) {
  Surface s = surface_create(40, 30);
  view_set_surface_id(0, s);
  EXPECT_EQ(view_get_surface_id(0), s);
  gfx::begin_view_pass(0);
  EXPECT_EQ(surface_get_target(), s);
  draw_rectangle(100, 100, 101, 101, false);
  gfx::end_pass();
  // The port offset still applies on the view's own surface, so the ink starts at (10, 5) and not
  // at its corner.
  EXPECT_EQ(ink_box(s), (Box{10, 5, 11, 6}));
  EXPECT_EQ(ink_box(application_surface).x0, -1);
}

TEST_F(Views, GuiPassDrawsInWindowPixels) {
  // A finished view pass comes first, to show that neither its mapping nor its clipping lasts into
  // the GUI pass.
  gfx::begin_view_pass(0);
  gfx::end_pass();
  gfx::begin_gui_pass();
  EXPECT_EQ(view_current(), 0);
  draw_point(0, 0);
  draw_point(39, 29);
  gfx::end_pass();
  EXPECT_EQ(ink_box(application_surface), (Box{0, 0, 40, 30}));
}

TEST_F(Views, RotatedCameraTurnsTheRoomAboutItsCentre) {
  // The view now has the size of the port, so one room pixel is one window pixel. The centre is
  // (120, 110), and half a turn takes pixel (110, 105) to where (129, 114) would be, which is
  // window pixel (29, 14).
  camera_set_view_size(cam, 20, 10);
  camera_set_view_pos(cam, 110, 105);
  camera_set_view_angle(cam, 180);
  gfx::begin_view_pass(0);
  draw_point(110, 105);  // the camera's top-left room pixel lands at the port's bottom-right
  gfx::end_pass();
  EXPECT_EQ(ink_box(application_surface), (Box{29, 14, 30, 15}));
}

TEST_F(Views, WindowToRoomInvertsTheMapping) {
  double rx, ry;
  ASSERT_TRUE(gfx::window_to_room(0, 10, 5, rx, ry));
  EXPECT_DOUBLE_EQ(rx, 100);
  EXPECT_DOUBLE_EQ(ry, 100);
  // The far corner of the port is (20, 10) from its start; at half size that is (40, 20) in the
  // room, giving (140, 120).
  ASSERT_TRUE(gfx::window_to_room(0, 30, 15, rx, ry));
  EXPECT_DOUBLE_EQ(rx, 140);
  EXPECT_DOUBLE_EQ(ry, 120);
  EXPECT_FALSE(gfx::window_to_room(1, 0, 0, rx, ry));  // no port
  // An index past the last view returns false like a view without a port.
  EXPECT_FALSE(gfx::window_to_room(8, 0, 0, rx, ry));
}

TEST_F(Views, CameraAndPortAccessorsKeepWhatIsSet) {
  camera_set_view_angle(cam, 15);
  camera_set_view_border(cam, 3, 4);
  camera_set_view_speed(cam, 5, 6);
  camera_set_view_target(cam, 100042);
  EXPECT_EQ(camera_get_view_x(cam), 100);
  EXPECT_EQ(camera_get_view_height(cam), 20);
  EXPECT_EQ(camera_get_view_angle(cam), 15);
  EXPECT_EQ(camera_get_view_border_x(cam), 3);
  EXPECT_EQ(camera_get_view_border_y(cam), 4);
  EXPECT_EQ(camera_get_view_speed_x(cam), 5);
  EXPECT_EQ(camera_get_view_speed_y(cam), 6);
  EXPECT_EQ(camera_get_view_target(cam), 100042);
  EXPECT_EQ(view_get_camera(0), cam);
  EXPECT_TRUE(view_get_visible(0));
  EXPECT_EQ(view_get_xport(0), 10);
  EXPECT_EQ(view_get_hport(0), 10);
  // Out of range and missing: zeros, writes ignored.
  view_set_xport(9, 5);
  EXPECT_EQ(view_get_xport(9), 0);
  EXPECT_FALSE(view_get_visible(-1));
  EXPECT_TRUE(view_get_camera(8).is_none());
  // No camera has this handle, so the write is dropped and the read gives 0.
  camera_set_view_pos(Camera(77), 1, 1);
  EXPECT_EQ(camera_get_view_x(Camera(77)), 0);
  // The accessors tolerate a bad view index, but starting a pass for one throws.
  EXPECT_THROW(gfx::begin_view_pass(8), rt::Error);
}

TEST_F(Views, DisplaySizeIsWhatTheLoopSets) {
  gfx::set_display_size(2560, 1440);
  EXPECT_EQ(display_get_width(), 2560);
  EXPECT_EQ(display_get_height(), 1440);
}

TEST_F(Gfx, RecorderCapturesCallsWithTheirState) {
  gfx::application_surface_fit(20, 20);
  Surface s = surface_create(5, 5);
  // Drawn before the recorder is switched on, so it must leave no entry.
  draw_rectangle(0, 0, 1, 1, false);
  EXPECT_TRUE(gfx::recorder_calls().empty());

  gfx::recorder_set_enabled(true);
  view_set_wport(2, 20);
  view_set_hport(2, 20);
  gfx::begin_view_pass(2);
  draw_set_alpha(0.5);
  gpu_set_blendmode(bm_subtract);
  draw_rectangle_colour(1, 2, 3, 4, c_red, c_red, c_red, c_red, true);
  // The mode changes after the first draw; its entry must still show bm_subtract, so the state has
  // to be stored at the time of the call.
  gpu_set_blendmode(bm_normal);
  surface_set_target(s);
  draw_text(7, 8, "hi");
  surface_reset_target();
  gfx::end_pass();
  gfx::recorder_set_enabled(false);
  draw_point(0, 0);

  const auto& calls = gfx::recorder_calls();
  // Only the two draws count. Setting state, switching targets and opening or closing the pass add
  // no entries, nor does the point drawn after recording stopped.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "draw_rectangle_colour");
  // Arguments are kept as numbers: pure red is 255, as red is the lowest byte, and the outline
  // flag becomes 1.
  EXPECT_EQ(calls[0].args, (std::vector<double>{1, 2, 3, 4, 255, 255, 255, 255, 1}));
  EXPECT_EQ(calls[0].target, application_surface);
  EXPECT_EQ(calls[0].blend, bm_subtract);
  EXPECT_EQ(calls[0].alpha, 0.5);
  EXPECT_EQ(calls[0].view, 2);
  EXPECT_EQ(calls[1].name, "draw_text");
  EXPECT_EQ(calls[1].text, "hi");
  EXPECT_EQ(calls[1].args, (std::vector<double>{7, 8}));
  EXPECT_EQ(calls[1].target, s);
  EXPECT_EQ(calls[1].blend, bm_normal);
  gfx::recorder_clear();
  EXPECT_TRUE(gfx::recorder_calls().empty());
}

}  // namespace
