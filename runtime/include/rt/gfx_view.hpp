#pragma once
// Views 0-7 (visibility, port in window pixels, camera, optional surface) and
// cameras (the rectangle of the room a view shows), and the display size.
#include <cstdint>

#include "rt/handles.hpp"

namespace rt {

inline constexpr int kViewCount = 8;

// Cameras. A camera that does not exist reads as zeros and ignores writes.
Camera camera_create();
void camera_destroy(Camera c);
bool camera_exists(Camera c);
double camera_get_view_x(Camera c);
double camera_get_view_y(Camera c);
double camera_get_view_width(Camera c);
double camera_get_view_height(Camera c);
double camera_get_view_angle(Camera c);
double camera_get_view_border_x(Camera c);
double camera_get_view_border_y(Camera c);
double camera_get_view_speed_x(Camera c);
double camera_get_view_speed_y(Camera c);
// The id of the followed instance, -1 for none.
int64_t camera_get_view_target(Camera c);
void camera_set_view_pos(Camera c, double x, double y);
void camera_set_view_size(Camera c, double w, double h);
void camera_set_view_angle(Camera c, double angle);
void camera_set_view_border(Camera c, double xborder, double yborder);
void camera_set_view_speed(Camera c, double xspeed, double yspeed);
void camera_set_view_target(Camera c, int64_t target);

// Views. An index outside 0-7 reads as zeros / none and ignores writes.
Camera view_get_camera(int view);
void view_set_camera(int view, Camera c);
bool view_get_visible(int view);
void view_set_visible(int view, bool visible);
int view_get_xport(int view);
int view_get_yport(int view);
int view_get_wport(int view);
int view_get_hport(int view);
void view_set_xport(int view, int x);
void view_set_yport(int view, int y);
void view_set_wport(int view, int w);
void view_set_hport(int view, int h);
// The surface the view draws into instead of the application surface; none
// (the default) for the application surface.
Surface view_get_surface_id(int view);
void view_set_surface_id(int view, Surface s);

// The view being drawn (0 outside view passes).
int view_current();

// Size of the display (screen) the window is on.
int display_get_width();
int display_get_height();

}  // namespace rt
