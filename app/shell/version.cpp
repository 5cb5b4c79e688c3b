// The program's version text.
namespace tavrin {
const char* program_version_text() { return "0.1.0"; }
}  // namespace tavrin
