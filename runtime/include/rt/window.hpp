/*
 * Declares the program's calls on its window, cursor and clipboard as free functions without a
 * window argument, so callers share one size, caption, colour and cursor. Cursor shapes travel as
 * plain int codes: a cr_ constant goes in through window_set_cursor, and window_get_cursor gives
 * an int of the same kind back.
 */
#pragma once
// The window, the system cursor and the clipboard.
#include <cstdint>
#include <string>

namespace rt {

// The codes have gaps: -5 and -13 to -18 carry no name here, so a test for -22..0 would also let
// unnamed codes through.
inline constexpr int cr_default = 0;
inline constexpr int cr_none = -1;
inline constexpr int cr_arrow = -2;
inline constexpr int cr_cross = -3;
inline constexpr int cr_beam = -4;
inline constexpr int cr_size_nesw = -6;
inline constexpr int cr_size_ns = -7;
inline constexpr int cr_size_nwse = -8;
inline constexpr int cr_size_we = -9;
inline constexpr int cr_uparrow = -10;
inline constexpr int cr_hourglass = -11;
inline constexpr int cr_drag = -12;  // shown as the hand pointer
inline constexpr int cr_appstart = -19;
inline constexpr int cr_nodrop = -20;
inline constexpr int cr_handpoint = -21;
inline constexpr int cr_size_all = -22;

int window_get_width();
int window_get_height();
void window_set_size(int w, int h);
void window_set_min_width(int w);
void window_set_min_height(int h);
void window_set_caption(const std::string& caption);
std::string window_get_caption();
void window_set_colour(uint32_t colour);
uint32_t window_get_colour();
// The native window id as 16 upper-case hexadecimal digits.
std::string window_handle();
bool window_get_fullscreen();
bool window_has_focus();
bool window_is_minimized();
void window_set_cursor(int cursor);
int window_get_cursor();

bool clipboard_has_text();
std::string clipboard_get_text();
void clipboard_set_text(const std::string& text);

}  // namespace rt
