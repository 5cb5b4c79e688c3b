// Tavrin: the cross-stitch chart program.
#include <cstdio>

int main() {
  std::printf("Tavrin\n");
  return 0;
}
