// Save-area folders, release notes, debug files, project names and the crash
// log.
#include <gtest/gtest.h>

#include <zlib.h>

#include "save_area.hpp"
#include "shell/crash_log.hpp"
#include "shell/startup_files.hpp"

namespace tavrin {
namespace {

using StartupFiles = SaveAreaTest;

// The directory checks come before the create call at the end, so the folders must already be
// there when the test body starts. The list comparison also fixes the order of the names, with
// Files before its two subfolders.
TEST_F(StartupFiles, CreatesTheTenFolders) {
  const std::vector<std::string> want{"Debugger", "Files", "Files/Build", "Files/Edit", "Error", "Settings",
                                      "Temp/Create Pdf", "Temp/Extract Pdf Images", "Temp/Resample", "Temp/sRGB"};
  EXPECT_EQ(save_area_folders(), want);
  for (const auto& f : want) EXPECT_TRUE(std::filesystem::is_directory(dir / f)) << f;
  create_save_area_folders();  // again: existing folders are fine
}

TEST_F(StartupFiles, ReleaseNotesWrittenOnlyWhenMissing) {
  const std::string folder = dir / "Tavrin Updater/Release Notes";
  write_release_notes_if_missing(folder, "2.2.5");
  const std::string file = folder + "/release_notes.txt";
  // Compared byte for byte: the # marks stay as plain characters and no newline ends the file.
  EXPECT_EQ(TempDir::read(file),
            "Release notes for 2.2.5:##- Added PDF import##- Added Capture Chart tool##- Added PDF export");
  // The text is changed by hand so that the second call, made with another version, would show an
  // overwrite as well as an append.
  TempDir::write(file, "kept");
  write_release_notes_if_missing(folder, "9.9.9");
  EXPECT_EQ(TempDir::read(file), "kept");
}

TEST_F(StartupFiles, DebugFilesOfTheirOwnNameAreDeleted) {
  for (const char* f : {"log.txt", "a.b.txt", "settings.txt", "notes.md"}) TempDir::write(dir / (std::string("Debugger/") + f), "x");
  delete_debug_files();
  // The first entry alone names std::pair; the list's element type is deduced from it and the
  // other braces convert to it.
  for (auto [f, kept] : {std::pair{"log.txt", false}, {"a.b.txt", true}, {"settings.txt", false}, {"notes.md", true}})
    EXPECT_EQ(std::filesystem::exists(dir / (std::string("Debugger/") + f)), kept) << f;
}

TEST(ProjectNames, RefusedNames) {
  struct Case { std::string name; bool ok; };
  // The length limit lies at 100: 100 letters pass and 101 fail, and 100 letters plus é are 102
  // bytes or 101 characters, too long by either count. The name with the zero byte needs its
  // explicit length 3, or it would end at the zero and be tested as plain "a".
  const Case cases[] = {
      {"Chart", true},           {"my chart 2", true},          {"Ünïcödé", true},
      {std::string(100, 'a'), true}, {std::string(101, 'a'), false}, {std::string(100, 'a') + "\xC3\xA9", false},
      {"a/b", false},            {"a\\b", false},               {std::string("a\0b", 3), false},
      {".", false},              {"..", false},                 {".hidden", false},
      {"trailing.", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // An empty problem text means the name is accepted; the wording of a refusal is not compared.
    EXPECT_EQ(project_name_problem(k.name).empty(), k.ok);
  }
}

// uncompress takes the buffer's capacity in size and puts the real length there, which the resize
// then uses. Text that inflates past 64 KiB fails the Z_OK check.
std::string inflate_all(const std::string& in) {
  std::string out(1 << 16, '\0');
  uLongf size = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()), in.size()),
            Z_OK);
  out.resize(size);
  return out;
}

using CrashLog = SaveAreaTest;

TEST_F(CrashLog, DecodesToTheSummaryAndIsReplacedByTheNextCrash) {
  // Both passes write into the same save area, so finding the second message shows that the first
  // log was replaced. Its quotes and é also test the escaping.
  for (const char* message : {"first error", "second \"error\" \xC3\xA9"}) {
    SCOPED_TRACE(message);
    rt::DsMap summary = rt::ds_map_create();
    rt::ds_map_set(summary, "message", message);
    rt::ds_map_set(summary, "stack", "gml_Script_a (line 3)\ngml_Script_b (line 9)");
    rt::ds_map_set(summary, "line", "gml_Script_a line 3");
    ASSERT_TRUE(write_crash_log(summary));
    const std::string text = TempDir::read(dir / kCrashLogFile);
    EXPECT_EQ(read_crash_log_text(), text);
    // The stack value contains a newline, yet the stored log has to stay on one line.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    // The layers come off in reverse order of writing: base64, then zlib, then JSON.
    rt::DsMap back = rt::json_decode(inflate_all(rt::base64_decode(text)));
    EXPECT_EQ(rt::ds_map_size(back), 3);
    EXPECT_EQ(rt::as_string(rt::ds_map_find_value(back, "message")), message);
    EXPECT_EQ(rt::as_string(rt::ds_map_find_value(back, "line")), "gml_Script_a line 3");
    rt::ds_map_destroy(back);
    rt::ds_map_destroy(summary);
  }
}

TEST_F(CrashLog, MissingLogReadsEmpty) { EXPECT_EQ(read_crash_log_text(), ""); }

}  // namespace
}  // namespace tavrin
