// TavrinUpdater: installs a downloaded release of Tavrin.
#include <cstdio>

int main() {
  std::printf("TavrinUpdater\n");
  return 0;
}
