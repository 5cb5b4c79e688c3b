#pragma once
// The bodies of the dialogs' own kinds, each from the records it draws and
// changes. The top level's body step (shell/dialog_body.hpp) picks the body
// of the open kind.
#include "dialogs/dialog_parts.hpp"

namespace tavrin {

struct CaptureState;
struct CaptureTab;
struct ColourSchemeState;
struct DialogState;
struct ImageTab;
struct ProjectState;
struct SettingsState;

// The name of the tab whose close awaits confirmation, with its kind's tag.
void dialog_delete_tab_body(o_messageBox& d, const DialogState& dialogs, const ColourSchemeState& schemes);
// Open File, New Project or Duplicate Project (the last only from an image
// tab).
void dialog_new_project_body(o_messageBox& d, const ProjectState& project, DialogState& dialogs,
                             const ColourSchemeState& schemes, const DialogMouse& m);
// The chart capture's colour and grid choices of the active tab's capture
// record (nothing without a tab).
void dialog_capture_options_body(o_messageBox& d, const CaptureState& capture, CaptureTab* tab,
                                 const ColourSchemeState& schemes, const DialogMouse& m);
// The terms' check box, greyed once they are signed.
void dialog_terms_body(o_messageBox& d, SettingsState& settings, const DialogMouse& m);
void dialog_border_example_body(o_messageBox& d, const ColourSchemeState& schemes);
// The marks of the active tab's build or export criteria (nothing without a
// tab).
void dialog_criteria_body(o_messageBox& d, const ImageTab* tab);

}  // namespace tavrin
