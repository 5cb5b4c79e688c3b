// The palette's side thread: the seed's pass runs beside the histogram.
#include "pixels/palette/fanout.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace tavrin::ext::palette {
namespace {

// Both parts run, the side part on another thread; a caller that finds the
// kept thread busy (here one nested in the main part) gets its own; an
// exception from the main part reaches the caller once the side part is done.
TEST(PaletteFanOut, BesideRunsBothPartsAndPassesTheMainPartsFailure) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> sides{0}, mains{0};
    std::thread::id sideThread, nestedSideThread;
    RunBeside(
        [&] {
          sideThread = std::this_thread::get_id();
          ++sides;
        },
        [&] {
          ++mains;
          RunBeside(
              [&] {
                nestedSideThread = std::this_thread::get_id();
                ++sides;
              },
              [&] { ++mains; });
        });
    EXPECT_EQ(sides, 2);
    EXPECT_EQ(mains, 2);
    EXPECT_NE(sideThread, std::this_thread::get_id());
    EXPECT_NE(nestedSideThread, std::this_thread::get_id());

    std::atomic<bool> sideDone{false};
    EXPECT_THROW(RunBeside(
                     [&] {
                       std::this_thread::sleep_for(std::chrono::milliseconds(5));
                       sideDone = true;
                     },
                     [] { throw std::runtime_error("main part"); }),
                 std::runtime_error);
    EXPECT_TRUE(sideDone);
  }
}

}  // namespace
}  // namespace tavrin::ext::palette
