#pragma once
// The program's main window as the library learns it: the handle text of the
// exports, and the last handle the program named.
#include <cstdint>
#include <optional>

namespace tavrin::ext::os {

// Reads window handle text as an unsigned hexadecimal number: leading blanks,
// an optional "0x" or "0X", then hexadecimal digits up to the first other
// character. Empty when the text is null, has no digit there, or the number
// does not fit 64 bits.
std::optional<uint64_t> parse_window_handle(const char* text) noexcept;

// The last non-zero handle that the program passed to OverlayStart or
// IsWindowMinimized; 0 until then. The single-instance listener raises it.
void remember_main_window(uint64_t handle) noexcept;
uint64_t remembered_main_window() noexcept;

// Gives up this process's single-instance claim so that a test can claim
// again (in another folder).
void ReleaseSingleInstanceForTesting();

}  // namespace tavrin::ext::os
