#pragma once
// The catalogue of dialog kinds: per kind its name, fixed text, buttons and
// body, and the texts that openers build from parts.
#include <string>

namespace tavrin {

enum class DialogButtons { None, ContinueCancel, OkayCancel, Okay, Terms, MyStash };

enum class DialogBody {
  None,
  DeleteTab,
  NewProject,
  CaptureOptions,
  Terms,
  BorderExample,
  Criteria,
  TwoNumbers,
  OneString,
  ColourPicker,
  MyStash,
  AddText,
};

struct DialogRow {
  int kind;
  const char* name;
  const char* text;  // the text openers pass; null when built or owned by the opener
  DialogButtons buttons;
  DialogBody body;
};

// The row of a kind; a kind without a row gets a row of no buttons and no
// body.
const DialogRow& dialog_row(int kind);

// The texts of the kinds whose openers build them.
// Kind 11: the refused command (true build, false export) and the outcomes of
// the two preconditions ("" when met).
std::string criteria_failed_text(bool build, const std::string& colours, const std::string& position);
// Kind 30: the first incomplete stitch, column and row from 0.
std::string incomplete_stitch_text(long long x, long long y);
// Kind 44: the offered version.
std::string update_available_text(const std::string& version);

// Body texts passed unchanged by every opener of the kind.
extern const char kCaptureIntroText[];  // kind 48
extern const char kCaptureTermsText[];  // kind 49

}  // namespace tavrin
