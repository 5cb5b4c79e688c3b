#pragma once
// Driving a headless game from a test: window size, pointer, buttons, keys,
// typed text, dialog answers and the window image.
#include <cstdint>
#include <string>
#include <vector>

namespace rt::headless {

void set_window_size(int w, int h);
// While on, the window keeps its size when the game asks for another, as a
// window manager that refuses a size does (set_window_size still applies).
void refuse_window_resize(bool refuse);
void set_minimized(bool minimized);
void set_focus(bool focus);
void mouse_move(double x, double y);
void mouse_down(int button);
void mouse_up(int button);
// Positive is up, negative down.
void mouse_wheel(int steps);
void key_down(int vk);
void key_up(int vk);
void type_text(const std::string& utf8);
// Asks the game to close as the window's close button does.
void request_quit();
// The window lost its picture (another window covered it): the next frame
// presents again even when nothing changed.
void expose();
// Number of frames presented to the window so far.
uint64_t frames_presented();

// Answers for prompts and file choosers, used in order. A dialog that finds
// the queue empty answers "cancelled".
void answer_prompt(bool status, const std::string& text);
void answer_file(const std::string& path);
// Texts shown with show_message, oldest first.
const std::vector<std::string>& messages();
// Captions of the prompts and titles of file choosers asked, oldest first.
const std::vector<std::string>& dialogs_asked();
// Routes prompts and file choosers through the zenity program at path (or
// back to the scripted queue with an empty path).
void use_dialog_program(const std::string& path);

// The window image as it would be presented, RGBA, and as a PNG file.
std::vector<uint8_t> window_rgba(int& w, int& h);
std::vector<uint8_t> window_png();

// Runs the started game from commands read line by line on in_fd, one reply
// line each on out_fd (see command_stream.cpp for the commands), until the
// input ends; then ends the game as closing its window does. Returns the
// game's exit status.
int run_command_stream(int in_fd, int out_fd);

}  // namespace rt::headless
