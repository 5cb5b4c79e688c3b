/*
 * Picks at run time between two compilations of one inline pair count, with and without the popcnt
 * instruction; both return the same number.
 */
#include "pixels/fill/region.hpp"

namespace tavrin::ext::fill {
namespace {

uint64_t pairs_plain(const Region& region) noexcept { return region.count_outside_neighbour_pairs(); }

#if defined(__x86_64__) || defined(__i386__)
// The always_inline body is compiled again here under this target, so call it only after
// have_popcnt() returned true.
[[gnu::target("popcnt")]] uint64_t pairs_popcnt(const Region& region) noexcept {
  return region.count_outside_neighbour_pairs();
}
bool have_popcnt() noexcept {
  static const bool have = __builtin_cpu_supports("popcnt");
  return have;
}
#else
uint64_t pairs_popcnt(const Region& region) noexcept { return pairs_plain(region); }
bool have_popcnt() noexcept { return false; }
#endif

}  // namespace

uint64_t Region::outside_neighbour_pairs() const noexcept {
  return have_popcnt() ? pairs_popcnt(*this) : pairs_plain(*this);
}

}  // namespace tavrin::ext::fill
