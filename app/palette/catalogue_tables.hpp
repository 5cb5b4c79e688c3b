#pragma once
// The thread number and colour name of every cell of the DMC picker grid,
// indexed [column][row]; "" marks an empty cell. Generated at build time from
// the thread table in assets/.
namespace tavrin {

inline constexpr int kDmcColumns = 20;
inline constexpr int kDmcRows = 26;

extern const char* const kDmcCellNumbers[kDmcColumns][kDmcRows];
extern const char* const kDmcCellNames[kDmcColumns][kDmcRows];

}  // namespace tavrin
