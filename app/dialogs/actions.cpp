// The confirm and cancel dispatch.
#include "dialogs/actions.hpp"

#include <map>

#include "rt/files.hpp"

namespace tavrin {

namespace {

// Keeps the callbacks that answer dialogs in one program-wide table and routes the open dialog's
// Okay, Continue or Cancel to them. Okay looks up the dialog's messageBoxIndex among the confirm
// handlers and falls back to closeOnly, while Cancel goes to a single handler whatever the kind.
// The slots start empty, so an answer given before registration does nothing.
struct Dispatch {
  std::map<int, ConfirmHandler> confirm;
  ConfirmHandler closeOnly;
  CancelHandler cancel;
  std::function<void(Controller&)> addTextOpener;
};

// A function-local static is built on first use, so registration works even from another file's
// static initialisers.
Dispatch& dispatch() {
  static Dispatch d;
  return d;
}

}  // namespace

std::string updater_folder() {
  return rt::path_join(rt::environment_get_variable("LOCALAPPDATA"), "Tavrin Updater") + "/";
}

// An empty handler is erased, not stored: a stored one would be found by the lookup and hide
// closeOnly.
void register_confirm_handler(int kind, ConfirmHandler handler) {
  if (handler)
    dispatch().confirm[kind] = std::move(handler);
  else
    dispatch().confirm.erase(kind);
}

void register_dialog_answers(ConfirmHandler closeOnly, CancelHandler cancel) {
  dispatch().closeOnly = std::move(closeOnly);
  dispatch().cancel = std::move(cancel);
}

void register_add_text_opener(std::function<void(Controller&)> opener) {
  dispatch().addTextOpener = std::move(opener);
}

void reopen_add_text(Controller& c) {
  if (dispatch().addTextOpener) dispatch().addTextOpener(c);
}

void show_message_box_continue_okay(Controller& c) {
  o_messageBox* d = message_box_current();
  if (d == nullptr) return;
  auto it = dispatch().confirm.find(d->messageBoxIndex);
  // A copy: the handler may register handlers while it runs.
  const ConfirmHandler handler = it == dispatch().confirm.end() ? dispatch().closeOnly : it->second;
  if (handler) handler(c, *d);
}

void show_message_box_cancel(Controller& c) {
  // Copied so that replacing the handler during the call cannot destroy it while it runs.
  const CancelHandler cancel = dispatch().cancel;
  if (cancel) cancel(c);
}

void dialog_answer(Controller& c, DialogAnswer answer) {
  if (answer == DialogAnswer::Okay) show_message_box_continue_okay(c);
  if (answer == DialogAnswer::Cancel) show_message_box_cancel(c);
}

}  // namespace tavrin
