// Starting the updater: the argument vector it receives, and each failure
// message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/os.h"
#include "extension/os/helpers.hpp"
#include "support/xvfb.hpp"
#include "msgbox/msgbox.hpp"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// One message as record_box received it, kept so that a test can check title, text and icon after
// the call has returned.
struct Box {
  std::string title, text;
  platform::MessageIcon icon;
};
// Global because record_box is a plain function that can hold no state. It is cleared before each
// test and each failure case, so its size counts the messages of one case only.
std::vector<Box> g_boxes;

void record_box(const std::string& title, const std::string& text, platform::MessageIcon icon) {
  g_boxes.push_back({title, text, icon});
}

// The block the program writes: five strings, each with its 0 byte.
std::vector<char> launch_block(const std::vector<std::string>& parts) {
  // An empty string still adds its 0 byte, so {"a", "", "b"} becomes a 0 0 b 0 and the later
  // strings keep their places.
  std::vector<char> block;
  for (const std::string& p : parts) {
    block.insert(block.end(), p.begin(), p.end());
    block.push_back('\0');
  }
  return block;
}

// Undoes the layout the script writes. Only a 0 byte ends a part, so an empty argument is kept
// ("a", 0, 0 gives {"a", ""}) and text after the last 0 byte is dropped.
std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : bytes) {
    if (c == '\0') {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return parts;
}

class LaunchUpdaterTest : public testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    platform::set_message_box_hook_for_testing(record_box);
    script_ = dir_.file("TavrinUpdater");
    out_ = dir_.file("arguments");
    // Records its arguments (each ended by a 0 byte) and whether it received
    // the descriptor that this process leaves open without close-on-exec.
    std::ofstream(script_) << "#!/bin/sh\n"
                              "out=\"$TAVRIN_TEST_UPDATER_OUT\"\n"
                              "{ printf '%s\\0' \"$0\" \"$@\"\n"
                              "  if [ -e /proc/$$/fd/$TAVRIN_TEST_OPEN_FD ]; then printf 'inherited\\0';"
                              " else printf 'closed\\0'; fi\n"
                              "} > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    // The stream was a temporary, so the script is already written and closed here. Without the
    // execute permission it could not be started, as the plain file in the failure test shows.
    fs::permissions(script_, fs::perms::owner_all);
    // Opened without O_CLOEXEC on purpose: a child would inherit it by default, so the script's
    // "closed" answer proves that the launch keeps descriptors back.
    openFd_ = ::open("/dev/null", O_RDONLY);
    ::setenv("TAVRIN_TEST_UPDATER_OUT", out_.c_str(), 1);
    ::setenv("TAVRIN_TEST_OPEN_FD", std::to_string(openFd_).c_str(), 1);
  }
  void TearDown() override {
    platform::set_message_box_hook_for_testing(nullptr);
    if (openFd_ >= 0) ::close(openFd_);
  }

  // Waits for the script, which runs on its own after LaunchUpdater returns. The script renames a
  // finished temporary file to this name, so a file that exists is complete. Removing it makes the
  // next case wait for its own output, and a timeout gives an empty list that matches no
  // expectation.
  std::vector<std::string> received_arguments() {
    if (!eventually([&] { return fs::exists(out_); })) return {};
    std::vector<std::string> args = split_nul(read_text(out_));
    fs::remove(out_);
    return args;
  }

  TempDir dir_;
  std::string script_, out_;
  // Stays -1 when nothing was opened, which TearDown checks before closing.
  int openFd_ = -1;
};

// Source and destination each lose at most one trailing slash or backslash, so two backslashes at
// the end leave one. The program name passes as it is, even when empty.
TEST_F(LaunchUpdaterTest, PassesTheArgumentsUnquotedWithOneSeparatorDropped) {
  TAVRIN_START_XVFB(server);
  TestDisplay test;
  ASSERT_NE(test.dpy(), nullptr);
  const std::string handle = TestDisplay::handle_text(test.window(0, 0, 100, 100, 0));
  const std::string pid = std::to_string(::getpid());
  struct Case {
    const char* name;
    std::string source, dest, exe;
    std::string wantSource, wantDest;
  } cases[] = {
      {"trailing slashes", "/u/Tavrin Updater/Zip/", "/opt/tavrin/", "Tavrin", "/u/Tavrin Updater/Zip", "/opt/tavrin"},
      {"backslashes, only the last one", "C:\\u\\Zip\\", "C:\\t\\\\", "Tavrin.exe", "C:\\u\\Zip", "C:\\t\\"},
      {"no separator stays", "/u/Zip", "/opt/t", "Tavrin", "/u/Zip", "/opt/t"},
      {"quotes and spaces pass unchanged", "/a \"b\" c/", "/x y", "Tav \"rin\"", "/a \"b\" c", "/x y"},
      {"a lone separator becomes empty", "/", "\\", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> block = launch_block({script_, handle, c.source, c.dest, c.exe});
    ASSERT_EQ(LaunchUpdater(block.data()), 1);
    // The script's own path comes first because it prints $0. The window handle is replaced by the
    // id of the process that owns the window, here this test itself.
    const std::vector<std::string> want = {script_, pid, c.wantSource, c.wantDest, c.exe, "closed"};
    EXPECT_EQ(received_arguments(), want);
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(LaunchUpdaterTest, EachFailureShowsItsMessage) {
  TAVRIN_START_XVFB(server);
  TestDisplay test;
  ASSERT_NE(test.dpy(), nullptr);
  const std::string handle = TestDisplay::handle_text(test.window(0, 0, 100, 100, 0));
  const Window closed = test.window(0, 0, 100, 100, 0);
  const std::string closedHandle = TestDisplay::handle_text(closed);
  XDestroyWindow(test.dpy(), closed);
  // Waits until the server has handled the destruction. Otherwise LaunchUpdater, asking about the
  // handle, could still find the window.
  XSync(test.dpy(), False);
  const std::string plainFile = dir_.file("not-a-program");
  // A newly written file has no execute permission, so starting it fails with EACCES, which is 13
  // on Linux.
  std::ofstream(plainFile) << "data\n";
  const std::string missing = dir_.file("missing/TavrinUpdater");
  const std::string noWindow = "Update failed: could not identify the game window (it may have already closed).";
  struct Case {
    const char* name;
    std::string updater, handle;
    std::string text;
  } cases[] = {
      {"no updater path", "", handle, "Update failed: no updater path was provided."},
      {"updater missing", missing, handle, "Update failed: updater not found at:\n" + missing},
      {"handle not hexadecimal", script_, "zz", noWindow},
      {"empty handle", script_, "", noWindow},
      {"handle 0", script_, "0000000000000000", noWindow},
      {"closed window", script_, closedHandle, noWindow},
      {"not a program", plainFile, handle, "Update failed: could not start the updater (error code 13)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_boxes.clear();
    std::vector<char> block = launch_block({c.updater, c.handle, "/src/", "/dst/", "Tavrin"});
    EXPECT_EQ(LaunchUpdater(block.data()), 0);
    // Must stop the test on a mismatch, because the next lines read element 0.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].title, "Tavrin");
    EXPECT_EQ(g_boxes[0].text, c.text);
    EXPECT_EQ(g_boxes[0].icon, platform::MessageIcon::error);
  }
  g_boxes.clear();
  EXPECT_EQ(LaunchUpdater(nullptr), 0);
  EXPECT_TRUE(g_boxes.empty()) << "a null block shows nothing";
  EXPECT_FALSE(fs::exists(out_)) << "no failure started the program";
}

TEST_F(LaunchUpdaterTest, WithoutADisplayTheWindowIsUnknown) {
  ::unsetenv("DISPLAY");
  // The handle is well-formed hexadecimal, so the message comes from the missing display and not
  // from a parsing failure.
  std::vector<char> block = launch_block({script_, "0000000001A00005", "/src/", "/dst/", "Tavrin"});
  EXPECT_EQ(LaunchUpdater(block.data()), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "Update failed: could not identify the game window (it may have already closed).");
}

}  // namespace
}  // namespace tavrin::test
