// Prompts and file choosers through a stand-in for zenity, and what happens
// when it is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "loop_test_support.hpp"
#include "rt/debug.hpp"
#include "rt/loop.hpp"

namespace fs = std::filesystem;

namespace {

// Kept at file scope because the runtime creates the listener itself, which leaves no place to
// hand it a reference.
std::vector<rt::AsyncLoad> answers;

struct PromptListener : rt::Instance {
  static constexpr const char* object_name = "o_prompt_listener";
  // The answer is copied while the event runs, so that the tests can read it after the step has
  // ended.
  void on_async_dialog() override { answers.push_back(rt::async_load()); }
};

class Zenity : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = loop_test::fresh_dir("rt_zenity_");
    answers.clear();
    rt::game_start({}, {});
    // Asynchronous answers arrive as an event on an instance, so one has to exist before a test
    // asks anything.
    rt::instance_create_depth<PromptListener>(0, 0, 0);
  }
  void TearDown() override {
    rt::game_shutdown();
    fs::remove_all(dir);
  }
  // A stand-in that records its arguments one per line, prints the answer
  // and exits with the status.
  void fake(const std::string& answer, int status) {
    fs::path script = dir / "zenity";
    // The script moves into the scratch directory first, so its args file lands where args()
    // looks. The answer sits in single quotes and must not contain one itself.
    std::ofstream(script) << "#!/bin/sh\ncd '" << dir.string() << "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args\n"
                          << "printf '%s\\n' '" << answer << "'\nexit " << status << "\n";
    // The file is written without the right to run, so that has to be added before it can be
    // started.
    fs::permissions(script, fs::perms::owner_all);
    rt::headless::use_dialog_program(script.string());
  }
  std::vector<std::string> args() {
    std::vector<std::string> out;
    std::ifstream in(dir / "args");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Steps the game until an answer arrives, for at most 500 * 10 ms, about five seconds plus the
  // steps. It gives up silently, so callers check the number of answers.
  void wait_for_answer() {
    for (int k = 0; k < 500 && answers.empty(); ++k) {
      rt::game_step();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  fs::path dir;
};

TEST_F(Zenity, PromptTextsReachTheProgramUnchanged) {
  fake("typed name", 0);
  // A shell would expand or split these characters. The caption has to arrive byte for byte as
  // part of a single argument, once as the title and once as the text.
  std::string caption = "Rename $(touch pwned) `touch pwned2` \"quoted\" 'single'";
  double id = rt::get_string_async(caption, "old; rm -rf x");
  wait_for_answer();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].number("id"), id);
  EXPECT_EQ(answers[0].number("status"), 1);
  EXPECT_EQ(answers[0].text("result"), "typed name");
  std::vector<std::string> expected = {"--entry", "--title=" + caption, "--text=" + caption, "--entry-text=old; rm -rf x"};
  EXPECT_EQ(args(), expected);
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned2"));
}

TEST_F(Zenity, TheBlockingPromptReturnsTheText) {
  fake("DMC 3045", 0);
  EXPECT_EQ(rt::get_string("What DMC thread?", "Ex: DMC 3045"), "DMC 3045");
  std::vector<std::string> expected = {"--entry", "--title=What DMC thread?", "--text=What DMC thread?",
                                       "--entry-text=Ex: DMC 3045"};
  EXPECT_EQ(args(), expected);
  // The program prints a text but exits with 1, and the exit status wins: the result is empty.
  fake("typed", 1);
  EXPECT_EQ(rt::get_string("What DMC thread?", ""), "");
}

TEST_F(Zenity, CancelIsStatusFalse) {
  fake("", 1);
  rt::get_string_async("Project Title", "");
  wait_for_answer();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].number("status"), 0);
  EXPECT_EQ(answers[0].text("result"), "");
}

// Filters come as pairs of label and patterns split by bars, and each pair becomes one option,
// with semicolons turned into spaces. A directory gets a closing slash so that it is not taken for
// a file name, and empty titles and names add no option.
TEST_F(Zenity, FileChoosersPassFiltersAndBlock) {
  struct Case {
    bool save;
    std::string filter, name, directory, title;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {false, "text file|*.txt", "", "", "", {"--file-selection", "--file-filter=text file | *.txt"}},
      {true, "Tavr file|*.tavr", "My Chart.tavr", "", "",
       {"--file-selection", "--save", "--confirm-overwrite", "--filename=My Chart.tavr", "--file-filter=Tavr file | *.tavr"}},
      {false, "Pictures|*.png;*.jpg|All|*", "", "/home/u", "Open picture",
       {"--file-selection", "--title=Open picture", "--filename=/home/u/", "--file-filter=Pictures | *.png *.jpg",
        "--file-filter=All | *"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    fake("/tmp/chosen file.txt", 0);
    std::string got = c.save ? rt::get_save_filename_ext(c.filter, c.name, c.directory, c.title)
                             : rt::get_open_filename_ext(c.filter, c.name, c.directory, c.title);
    EXPECT_EQ(got, "/tmp/chosen file.txt");
    EXPECT_EQ(args(), c.expected);
  }
  // A path printed by a cancelled chooser is ignored.
  fake("/tmp/ignored", 1);
  EXPECT_EQ(rt::get_open_filename("text file|*.txt", ""), "");
}

TEST_F(Zenity, AMissingProgramAnswersCancelled) {
  std::vector<std::string> lines;
  rt::DebugMessageHook previous = rt::set_debug_message_hook([&](const std::string& m) { lines.push_back(m); });
  rt::headless::use_dialog_program((dir / "no-such-zenity").string());
  EXPECT_EQ(rt::get_open_filename("text file|*.txt", ""), "");
  rt::get_string_async("Project Title", "x");
  // The failed start must still produce an answer event, or a game waiting for one would never go
  // on.
  wait_for_answer();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].number("status"), 0);
  // The hook refers to a local vector, so the previous one is put back before that vector goes
  // away.
  rt::set_debug_message_hook(previous);
  // One message comes from the blocking chooser and one from the asynchronous prompt.
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& l : lines) EXPECT_NE(l.find("cannot be started"), std::string::npos) << l;
}

}  // namespace
