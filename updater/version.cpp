// The updater's own name, used in its console banner.
namespace tavrin::updater {
const char* program_name() { return "TavrinUpdater"; }
}  // namespace tavrin::updater
