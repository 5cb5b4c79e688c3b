#pragma once
// Button ids: the `ID` of a command button (o_button), shared by the toolbar
// tables, the command routers and the dialogs.
namespace tavrin {

inline constexpr int kButtonOkay = 42;
inline constexpr int kButtonCancel = 43;
inline constexpr int kButtonContinue = 44;
inline constexpr int kButtonRemoveAll = 57;
inline constexpr int kButtonAddThread = 58;

}  // namespace tavrin
