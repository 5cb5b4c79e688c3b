#pragma once
// The build tab's help page, drawn in the call for view 3: the help text,
// its close button, the terms and release-notes buttons and the contact
// lines.
namespace tavrin {

struct Controller;
struct BuildInput;

void build_help_page(Controller& c, BuildInput& in);

// The page's help text ("#" a line break).
extern const char kBuildHelpText[];

}  // namespace tavrin
