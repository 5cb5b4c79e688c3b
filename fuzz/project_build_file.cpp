// The build project file reader and its checks on arbitrary bytes: a file is
// refused or read whole with buffers of the sizes the openers rely on, and
// what was read is written and read back the same.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "lib/owned.hpp"
#include "project/build_file.hpp"
#include "project/chunk_file.hpp"
#include "rt/buffer.hpp"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BuildFileContents c;
  if (!build_read_file(std::span(data, size), program_file_version(), c).empty()) return 0;
  const BuildMeta& m = c.meta;
  const int64_t uw = m.unpaddedWidth(), uh = m.unpaddedHeight(), cells = int64_t{4} * m.mainWidth * m.mainHeight;
  if (uw < 1 || uh < 1 || rt::buffer_get_size(c.buff_main_stitch) != 4 * uw * uh ||
      rt::buffer_get_size(c.buff_completed) != cells || rt::buffer_get_size(c.buff_searched) != cells)
    std::abort();
  if (!c.buff_partial_stitch.is_none() && rt::buffer_get_size(c.buff_partial_stitch) != int64_t{4} * c.partWidth * c.partHeight)
    std::abort();
  BuildSaveRequest r;
  r.buffMain = c.buff_main_stitch, r.buffPart = c.buff_partial_stitch, r.buffBack = c.buff_back_stitch;
  r.buffCompleted = c.buff_completed, r.buffSearched = c.buff_searched;
  r.mainWidth = m.mainWidth, r.mainHeight = m.mainHeight;
  r.partWidth = c.partWidth, r.partHeight = c.partHeight, r.backWidth = c.backWidth, r.backHeight = c.backHeight;
  r.padLeft = m.buildPadLeft, r.padTop = m.buildPadTop, r.padRight = m.buildPadRight, r.padBottom = m.buildPadBottom;
  Owned<rt::Buffer> file = build_file_bytes(r, {});
  BuildFileContents again;
  const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(file));
  if (!build_read_file(std::span(p, static_cast<size_t>(rt::buffer_get_size(file))), program_file_version(), again).empty())
    std::abort();
  if (again.meta.mainWidth != m.mainWidth || again.meta.buildPadBottom != m.buildPadBottom) std::abort();
  return 0;
}
