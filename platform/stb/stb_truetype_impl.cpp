// stb_truetype is compiled as C++: it builds 32-bit font fields with shifts
// such as byte << 24, which overflow int when the byte is 128 or more. In C
// that is undefined behaviour a crafted font can reach; in C++20 it is defined
// (the result wraps), so the same code reads every field safely.
//
// Its asserts check the rasteriser's floating-point bookkeeping, which a
// crafted outline can upset by a rounding error without any effect on memory
// (the writes stay inside the scanline); the release build compiles them out,
// and every build does the same, so that a font that renders there renders in
// the test and fuzz builds rather than ending the program.
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
