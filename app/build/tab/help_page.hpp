#pragma once
// The build tab's help page, drawn in the call for view 3: the help text,
// its close button, the terms and release-notes buttons and the contact
// lines.
namespace tavrin {

struct BuildInput;
struct ColourSchemeState;
struct SettingsState;
struct UiState;

// The Release Notes button sets the settings' flag; the terms button opens
// its message box on `ui`.
void build_help_page(SettingsState& settings, const ColourSchemeState& schemes, UiState& ui, BuildInput& in);

// The page's help text ("#" a line break).
extern const char kBuildHelpText[];

}  // namespace tavrin
