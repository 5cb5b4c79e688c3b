// Message boxes, text prompts and file choosers. Prompts and choosers run
// zenity with an argument vector; a headless game answers from a queue.
#include "rt/dialogs.hpp"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "rt/game.hpp"
#include "rt/headless.hpp"
#include "internal.hpp"

namespace rt {
namespace {

// Asks the player for text or a file path, either by running zenity or by taking queued answers in
// a headless game, and shows messages through the backend. All calls share this one state. A
// prompt or file request is first noted in `asked`, then scripted() picks its route. Blocking
// calls return the answer itself; the async one returns an id and posts a Dialog event carrying
// that id, from a worker thread when a program runs. dialogs_reset() empties the state and joins
// the workers, so queued answers last only until the next reset.
struct Dialogs {
  std::mutex mutex;
  std::deque<detail::ScriptedAnswer> prompts;
  std::deque<std::string> files;
  std::vector<std::string> messages;
  std::vector<std::string> asked;
  std::string program;  // zenity override for headless games
  std::vector<std::thread> workers;
};

Dialogs& dialogs() {
  static Dialogs d;
  return d;
}

// Where prompts go: zenity (by name, or the override) or the scripted queue.
bool scripted() {
  detail::Backend* b = detail::backend();
  // With no backend this is false, so a call made before game_start() goes to zenity. A headless
  // game that has set an override also runs that program instead of reading the queue.
  return b != nullptr && b->headless() && detail::dialog_program_override().empty();
}

std::string zenity() {
  const std::string& o = detail::dialog_program_override();
  return o.empty() ? "zenity" : o;
}

std::string strip_newline(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// "Name|*.a;*.b|Other|*.c" becomes zenity's "Name | *.a *.b" filters.
std::vector<std::string> zenity_filters(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = filter.find('|', start);
    // The text after the last bar is a part too, even when empty: "Text|*.txt|" splits into
    // "Text", "*.txt" and "".
    parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<std::string> out;
  // Parts are used in pairs, and a last part without a partner is dropped. An empty filter gives
  // one empty part, so no filter argument at all.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    for (char& c : patterns) {
      if (c == ';') c = ' ';
    }
    out.push_back("--file-filter=" + parts[i] + " | " + patterns);
  }
  return out;
}

std::string file_dialog(bool save, const std::string& filter, const std::string& name, const std::string& dir,
                        const std::string& title) {
  // The fallback title is only for the record; zenity gets a --title argument only when the caller
  // gave one.
  detail::record_dialog(title.empty() ? (save ? "Save As" : "Open") : title);
  if (scripted()) {
    std::optional<std::string> answer = detail::next_scripted_file();
    if (!answer) detail::debug_out("File dialog: no scripted answer; it answers cancelled.");
    return answer.value_or("");
  }
  std::vector<std::string> args = {"--file-selection"};
  if (save) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
  }
  if (!title.empty()) args.push_back("--title=" + title);
  // The directory must end in a slash before the name is joined on: "saves" and "a.txt" give
  // "saves/a.txt", and "saves" with no name gives "saves/". With no directory the name stands
  // alone.
  std::string start = dir.empty() ? name : (dir.back() == '/' ? dir : dir + "/") + name;
  if (!start.empty()) args.push_back("--filename=" + start);
  for (std::string& f : zenity_filters(filter)) args.push_back(std::move(f));
  std::optional<detail::ChildResult> r = detail::run_child(zenity(), args, true);
  if (!r) {
    detail::debug_out("File dialog: zenity cannot be started (is it installed?); it answers cancelled.");
    return "";
  }
  // A non-zero exit status answers "", the same as a cancelled dialog, whatever was printed.
  return r->exit_status == 0 ? strip_newline(r->out) : "";
}

// Asks for a line of text: from the script in a headless game (program
// empty), else through the zenity program, blocking the calling thread.
detail::ScriptedAnswer prompt(const std::string& program, const std::string& caption, const std::string& default_text,
                              const char* who) {
  if (program.empty()) {
    std::optional<detail::ScriptedAnswer> a = detail::next_scripted_prompt();
    if (!a) detail::debug_out(std::string(who) + ": no scripted answer; it answers cancelled.");
    return a.value_or(detail::ScriptedAnswer{});
  }
  std::vector<std::string> args = {"--entry", "--title=" + caption, "--text=" + caption, "--entry-text=" + default_text};
  std::optional<detail::ChildResult> r = detail::run_child(program, args, true);
  if (!r) {
    detail::debug_out(std::string(who) + ": zenity cannot be started (is it installed?); it answers cancelled.");
    return {};
  }
  bool ok = r->exit_status == 0;
  // Text printed by a run that failed is dropped, so a false status comes with empty text.
  return {ok, ok ? strip_newline(r->out) : ""};
}

// The program prompts go to, or "" for the scripted queue.
std::string prompt_program() { return scripted() ? "" : zenity(); }

// May run on a worker thread. It only appends to the locked async queue; the scripts see the
// answer when the frame loop runs its async events. The status is stored as a double because
// AsyncLoad::number() answers 0 for other types.
void post_prompt_answer(double id, bool status, const std::string& text) {
  AsyncLoad load;
  load.set("id", id);
  load.set("status", status ? 1.0 : 0.0);
  load.set("result", text);
  post_async_event(AsyncKind::Dialog, std::move(load));
}

}  // namespace

namespace detail {

double next_request_id() {
  // Atomic, so requests from different threads get different ids. dialogs_reset() leaves the
  // counter alone, so an id is not used again by a later game in the same process.
  static std::atomic<int64_t> next{1};
  return static_cast<double>(next++);
}

std::optional<ScriptedAnswer> next_scripted_prompt() {
  std::lock_guard lock(dialogs().mutex);
  if (dialogs().prompts.empty()) return std::nullopt;
  ScriptedAnswer a = dialogs().prompts.front();
  dialogs().prompts.pop_front();
  return a;
}

std::optional<std::string> next_scripted_file() {
  std::lock_guard lock(dialogs().mutex);
  if (dialogs().files.empty()) return std::nullopt;
  std::string f = dialogs().files.front();
  dialogs().files.pop_front();
  return f;
}

void record_message(const std::string& text) {
  std::lock_guard lock(dialogs().mutex);
  dialogs().messages.push_back(text);
}

void record_dialog(const std::string& what) {
  std::lock_guard lock(dialogs().mutex);
  dialogs().asked.push_back(what);
}

const std::string& dialog_program_override() { return dialogs().program; }

void dialogs_reset() {
  // Comes before the joins below, since a worker stays blocked in run_child() until its child is
  // done.
  stop_children();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(dialogs().mutex);
    // Moved out under the lock and joined after it is released, so the mutex is not held during a
    // wait. Each thread must be joined before the local vector goes: destroying a joinable
    // std::thread ends the process.
    workers.swap(dialogs().workers);
    dialogs().prompts.clear();
    dialogs().files.clear();
    dialogs().messages.clear();
    dialogs().asked.clear();
    dialogs().program.clear();
  }
  for (std::thread& t : workers) t.join();
}

}  // namespace detail

void show_message(const std::string& text) {
  // There is no backend before game_start() or after game_shutdown(); the text then goes to the
  // debug output.
  if (detail::backend() != nullptr) {
    detail::backend()->message_box(text);
  } else {
    detail::debug_out("show_message: " + text);
  }
}

double get_string_async(const std::string& caption, const std::string& default_text) {
  double id = detail::next_request_id();
  detail::record_dialog(caption);
  // Chosen here, on the calling thread, and handed to the worker by value, so a later change of
  // the override does not affect a prompt already under way.
  std::string program = prompt_program();
  if (program.empty()) {
    // The mutex must not be held here: next_scripted_prompt() locks it itself, and it is not
    // recursive. The event is queued before the id is returned, but runs only when the loop
    // reaches its async events.
    detail::ScriptedAnswer a = prompt(program, caption, default_text, "get_string_async");
    post_prompt_answer(id, a.status, a.text);
    return id;
  }
  std::lock_guard lock(dialogs().mutex);
  // Captures copies, as the caller's strings may be gone before the prompt is answered. Finished
  // threads stay in the list until dialogs_reset() joins them.
  dialogs().workers.emplace_back([id, program, caption, default_text] {
    detail::ScriptedAnswer a = prompt(program, caption, default_text, "get_string_async");
    post_prompt_answer(id, a.status, a.text);
  });
  return id;
}

std::string get_string(const std::string& message, const std::string& default_text) {
  detail::record_dialog(message);
  detail::ScriptedAnswer a = prompt(prompt_program(), message, default_text, "get_string");
  // Cancelling and confirming an empty line both give "". Only the async form reports the status
  // separately.
  return a.status ? a.text : "";
}

std::string get_open_filename(const std::string& filter, const std::string& default_name) {
  return file_dialog(false, filter, default_name, "", "");
}
std::string get_open_filename_ext(const std::string& filter, const std::string& default_name,
                                  const std::string& directory, const std::string& title) {
  return file_dialog(false, filter, default_name, directory, title);
}
std::string get_save_filename(const std::string& filter, const std::string& default_name) {
  return file_dialog(true, filter, default_name, "", "");
}
std::string get_save_filename_ext(const std::string& filter, const std::string& default_name,
                                  const std::string& directory, const std::string& title) {
  return file_dialog(true, filter, default_name, directory, title);
}

namespace headless {

// Answers are used up in the order given, one per prompt. game_start() resets the dialogs through
// game_shutdown(), so queue them after it.
void answer_prompt(bool status, const std::string& text) {
  std::lock_guard lock(dialogs().mutex);
  dialogs().prompts.push_back({status, text});
}
void answer_file(const std::string& path) {
  std::lock_guard lock(dialogs().mutex);
  dialogs().files.push_back(path);
}
// A reference to the live list, not a copy: it grows with new messages and is emptied by a reset.
const std::vector<std::string>& messages() { return dialogs().messages; }
const std::vector<std::string>& dialogs_asked() { return dialogs().asked; }
// Must also follow game_start(), whose reset clears the override. An empty path returns a headless
// game to the queue.
void use_dialog_program(const std::string& path) { dialogs().program = path; }

}  // namespace headless
}  // namespace rt
