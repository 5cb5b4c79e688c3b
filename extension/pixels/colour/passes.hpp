#pragma once
// The two pass shapes of the colour operations: a per-pixel pass over a buffer
// given by its pixel count, and a 3 x 3 neighbourhood pass over the inner
// pixels of a picture given by width and pixel count.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/args.hpp"
#include "core/parallel.hpp"

namespace tavrin::ext::colour {

// Runs fn(uint8_t* pixel) on every pixel on worker threads. 1, or -1 when the
// address is null, the count is below 1 or a worker could not be started.
template <class PixelFn>
double for_each_pixel(void* pixels, double pixelCountArg, PixelFn fn) {
  const int32_t pixelCount = arg_int(pixelCountArg);
  if (pixels == nullptr || pixelCount < 1) return -1;
  auto* base = static_cast<uint8_t*>(pixels);
  const bool ok = ParallelFor(static_cast<uint64_t>(pixelCount), [base, fn](uint64_t begin, uint64_t end) {
    for (uint8_t* p = base + begin * 4, *stop = base + end * 4; p != stop; p += 4) fn(p);
  });
  return ok ? 1 : -1;
}

// Runs rowFn(const uint8_t* src, uint8_t* dst, uint64_t width, uint64_t y)
// for every inner row y (1 .. height - 2) on worker threads, where src is an
// unchanged copy of the whole picture and dst the caller's picture; the rows
// above and below are reachable from both. height = pixelCount / width.
// 1; -1 when the address is null, width or pixelCount is below 1, pixelCount
// is not a multiple of width or a worker could not be started. Pictures under
// 3 pixels wide or high are left as they are.
template <class RowFn>
double for_each_inner_row(void* pixels, double widthArg, double pixelCountArg, RowFn rowFn) {
  const int32_t width = arg_int(widthArg);
  const int32_t pixelCount = arg_int(pixelCountArg);
  if (pixels == nullptr || width < 1 || pixelCount < 1 || pixelCount % width != 0) return -1;
  const uint64_t w = static_cast<uint64_t>(width);
  const uint64_t h = static_cast<uint64_t>(pixelCount) / w;
  if (w < 3 || h < 3) return 1;
  auto* dst = static_cast<uint8_t*>(pixels);
  // The copy is filled on the worker threads (a fresh buffer of this size is
  // mostly page faults, which then run in parallel); every row is copied
  // before any row is changed.
  const uint64_t stride = w * 4;
  const std::unique_ptr<uint8_t[]> copy = std::make_unique_for_overwrite<uint8_t[]>(h * stride);
  uint8_t* src = copy.get();
  const bool copied = ParallelFor(h, [src, dst, stride](uint64_t rowBegin, uint64_t rowEnd) {
    std::memcpy(src + rowBegin * stride, dst + rowBegin * stride, (rowEnd - rowBegin) * stride);
  });
  if (!copied) return -1;
  const bool ok = ParallelForInnerRows(h, [src, dst, w, rowFn](uint64_t rowBegin, uint64_t rowEnd) {
    for (uint64_t y = rowBegin; y < rowEnd; ++y) rowFn(src, dst, w, y);
  });
  return ok ? 1 : -1;
}

}  // namespace tavrin::ext::colour
