// stb_truetype is compiled as C++: it builds 32-bit font fields with shifts
// such as byte << 24, which overflow int when the byte is 128 or more. In C
// that is undefined behaviour a crafted font can reach; in C++20 it is defined
// (the result wraps), so the same code reads every field safely.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
