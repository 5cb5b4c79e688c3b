#pragma once
// The controller's state for dialogs and prompts.
#include <string>
#include <vector>

namespace tavrin {

// What the open text prompt asks for (`asyncDialogueTypeIndex`).
inline constexpr int kPromptNone = -1;
inline constexpr int kPromptRenameTab = 1;   // rename the current tab
inline constexpr int kPromptNewProject = 2;  // name a new, blank project

struct DialogState {
  bool toggleAsyncDialogue = false;  // a text prompt is open
  double asyncDialogueTypeIndex = kPromptNone;  // a prompt kind
  double targetTabToDelete = -4;  // the tab whose close awaits confirmation; -4 none
  std::vector<std::string> duplicateOrNewProjectRadioButtonName{"Open File", "New Project", "Duplicate Project"};
  std::vector<bool> duplicateOrNewProjectRadioButton{true, false, false};
};

}  // namespace tavrin
