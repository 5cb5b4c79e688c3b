#pragma once
// The copies of the extraction's hot loops, by the processor features they
// are built for: the plain one for any processor, SSSE3 with the population
// count, and AVX2 with BMI1, BMI2 and the population count. Every copy gives
// the same result. Each stage uses the widest copy it has up to code_copy().
#include <cstdint>

namespace tavrin::ext::backstitch {

enum class CodeCopy : uint8_t { Plain, Ssse3, Avx2 };

// The widest copy the processor runs (found once per process), within the
// limit set below.
CodeCopy code_copy() noexcept;

// Keeps every stage to copies up to `widest` (tests and benchmarks);
// CodeCopy::Avx2 lifts the limit.
void LimitCodeCopyForTesting(CodeCopy widest) noexcept;

}  // namespace tavrin::ext::backstitch
