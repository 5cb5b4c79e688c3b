/*
 * Turns window handle text into a 64-bit number and keeps one handle in an atomic for the whole
 * process, so threads can store and load it without a lock.
 */
#include "os/main_window.hpp"

#include <atomic>

namespace tavrin::ext::os {
namespace {

std::atomic<uint64_t> g_mainWindow{0};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<uint64_t> parse_window_handle(const char* text) noexcept {
  if (text == nullptr) return std::nullopt;
  const char* p = text;
  while (is_blank(*p)) ++p;
  // The prefix is skipped only when a digit follows it, so "0x" alone reads as the number 0.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit(p[2]) >= 0) p += 2;
  if (hex_digit(*p) < 0) return std::nullopt;
  uint64_t value = 0;
  for (int d; (d = hex_digit(*p)) >= 0; ++p) {
    // Another digit needs the top four bits clear: 0x0FFFFFFFFFFFFFFF can take one,
    // 0x1000000000000000 cannot.
    if (value > (UINT64_MAX >> 4)) return std::nullopt;
    value = value << 4 | static_cast<uint64_t>(d);
  }
  return value;
}

void remember_main_window(uint64_t handle) noexcept {
  if (handle != 0) g_mainWindow.store(handle);
}

uint64_t remembered_main_window() noexcept { return g_mainWindow.load(); }

}  // namespace tavrin::ext::os
