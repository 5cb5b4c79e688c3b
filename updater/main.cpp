// TavrinUpdater: installs a downloaded release of Tavrin and starts it again.
#include "updater.hpp"

int main(int argc, char** argv) { return tavrin::updater::UpdaterMain(argc, argv); }
