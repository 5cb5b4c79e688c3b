/*
 * Picks the widest loop copy allowed: the lesser of what the processor supports, probed once, and
 * an adjustable limit.
 */
#include "backstitch/code_copies.hpp"

#include <algorithm>
#include <atomic>

namespace tavrin::ext::backstitch {
namespace {

CodeCopy processor_code_copy() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  static const CodeCopy copy = [] {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("popcnt") || !__builtin_cpu_supports("ssse3")) return CodeCopy::Plain;
    // All three are required: AVX2 without BMI2, say, gives Ssse3.
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi") || !__builtin_cpu_supports("bmi2")) {
      return CodeCopy::Ssse3;
    }
    return CodeCopy::Avx2;
  }();
  return copy;
#else
  return CodeCopy::Plain;
#endif
}

std::atomic<CodeCopy> g_widest{CodeCopy::Avx2};

}  // namespace

// std::min compares enumerator values, so CodeCopy must stay ordered narrowest to widest; the
// limit can lower the choice, never raise it.
CodeCopy code_copy() noexcept { return std::min(processor_code_copy(), g_widest.load(std::memory_order_relaxed)); }

void LimitCodeCopyForTesting(CodeCopy widest) noexcept { g_widest.store(widest, std::memory_order_relaxed); }

}  // namespace tavrin::ext::backstitch
