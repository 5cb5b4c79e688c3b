// scripts/fetch-fonts on small packages made here, with a stand-in "npm" that
// hands out a prepared tarball or fails as an unreachable registry does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "extension/text/text_fixture.hpp"
#include "fonts_test_support.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavrin::test;

// The metadata text has to reappear in the installed licence, and the 700-unit strokes of the H
// fix the "top" value of the converted file.
constexpr const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg"><metadata>Keep this notice.</metadata>
<defs><font horiz-adv-x="500"><glyph unicode="H" d="M0 0L0 700M400 0L400 700M0 350L400 350"/></font></defs></svg>)";

// Each test packs the package folder, writes a manifest holding the tarball's checksum, then runs
// the script; pack() comes before manifest() because the sum depends on the packed bytes.
class FetchFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "bin");
    fs::create_directories(dir.path() / "pkg/package/svg_fonts");
    // The script logs the call before it checks FAKE_TARBALL, so even a failed download leaves
    // npm.log behind.
    write_file(dir.file("bin/npm"),
               "#!/bin/sh\n"
               "while [ $# -gt 0 ]; do [ \"$1\" = --pack-destination ] && dest=$2; shift; done\n"
               "echo called >> \"$FAKE_NPM_LOG\"\n"
               "[ -n \"$FAKE_TARBALL\" ] || { echo 'npm error code ENOTFOUND' >&2; exit 1; }\n"
               "cp \"$FAKE_TARBALL\" \"$dest/\"\n");
    fs::permissions(dir.path() / "bin/npm", fs::perms::owner_all);
    write_file(dir.file("pkg/package/Face.ttf"), "truetype bytes");
    write_file(dir.file("pkg/package/LICENSE"), "licence text\n");
    write_file(dir.file("pkg/package/svg_fonts/F.svg"), kSvg);
  }

  // Packs pkg/package into a tarball named as "npm pack" names @test/fonts 1.0.0.
  std::string pack() {
    // The name matters because the fake npm's cp keeps it. Packing again overwrites the same file.
    const std::string tgz = dir.file("test-fonts-1.0.0.tgz");
    const ShellRun r = run_shell("tar czf " + quoted(tgz) + " -C " + quoted(dir.file("pkg")) + " package");
    EXPECT_EQ(r.status, 0) << r.output;
    return tgz;
  }
  static std::string sha256(const std::string& file) {
    // sha256sum prints the digest and then the file name; substr also drops the newline after the
    // 64 digits.
    return run_shell("sha256sum " + quoted(file) + " | cut -c1-64").output.substr(0, 64);
  }
  // Both rows share one tarball and sum. Only the first row's path varies, so a bad ttfPath leaves
  // the Strokes row valid.
  void manifest(const std::string& sum, const std::string& ttfPath = "Face.ttf") {
    write_file(dir.file("fonts.lock"), "# test rows\n"
                                       "Face.ttf @test/fonts 1.0.0 " + sum + " " + ttfPath + " LICENSE\n"
                                       "Strokes.lines @test/fonts 1.0.0 " + sum + " svg_fonts/F.svg LICENSE\n");
  }
  ShellRun fetch(const std::string& fakeTarball) {
    // The test's bin folder comes first in PATH so that its npm hides a real one; cache, log and
    // install folder all stay inside dir. An empty fakeTarball makes the download fail.
    return run_shell("env PATH=" + quoted(dir.file("bin") + ":/usr/bin:/bin") + " XDG_CACHE_HOME=" +
                     quoted(dir.file("cache")) + " FAKE_TARBALL=" + quoted(fakeTarball) +
                     " FAKE_NPM_LOG=" + quoted(dir.file("npm.log")) + " " +
                     quoted(source_path("scripts/fetch-fonts")) + " --manifest " + quoted(dir.file("fonts.lock")) +
                     " " + quoted(dir.file("install")));
  }
  std::string cached() const { return dir.file("cache/tavrin/npm/test-fonts-1.0.0.tgz"); }
  bool installed(const std::string& name) const { return fs::exists(dir.path() / "install/fonts" / name); }

  TempDir dir;
};

TEST_F(FetchFonts, InstallsTheListedFilesWithTheirLicencesAndCachesTheTarball) {
  const std::string tgz = pack();
  manifest(sha256(tgz));
  const ShellRun r = fetch(tgz);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_text(dir.file("install/fonts/Face.ttf")), "truetype bytes");
  EXPECT_EQ(read_text(dir.file("install/fonts/licenses/Face.txt")), "licence text\n");
  // The package's licence file comes first, then a blank line and the notice from the SVG
  // metadata.
  EXPECT_EQ(read_text(dir.file("install/fonts/licenses/Strokes.txt")), "licence text\n\nKeep this notice.\n");
  // The SVG font has y pointing up and the lines file has it pointing down, so a stroke top at 700
  // becomes -700.
  EXPECT_EQ(read_text(dir.file("install/fonts/Strokes.lines")).substr(0, 16), "top -700 base 0\n");
  EXPECT_TRUE(fs::exists(cached()));
  EXPECT_FALSE(installed("LICENSE"));  // only the listed files, under their row names
  const TextMask mask = render_text(dir.file("install/fonts/Strokes.lines").c_str(), "H", TextSettings{});
  EXPECT_EQ(mask.rc, 1);

  // Second run: from the cache, no download.
  fs::remove(dir.file("npm.log"));
  // With no tarball to hand out npm would fail, so success here needs the cached copy.
  ASSERT_EQ(fetch("").status, 0);
  EXPECT_FALSE(fs::exists(dir.file("npm.log")));
}

TEST_F(FetchFonts, RefusesATamperedTarballDeletingItAndNamingThePackage) {
  // The manifest keeps the sum of the first tarball; the second pack() replaces that file with
  // different bytes.
  manifest(sha256(pack()));
  write_file(dir.file("pkg/package/Face.ttf"), "other bytes");
  const std::string tampered = pack();
  // The cached case runs first, and the script's deletion of the bad copy leaves the cache empty,
  // so the second pass has to download.
  for (const bool fromCache : {true, false}) {
    SCOPED_TRACE(fromCache ? "cached tarball" : "downloaded tarball");
    if (fromCache) {
      fs::create_directories(fs::path(cached()).parent_path());
      fs::copy_file(tampered, cached());
    }
    const ShellRun r = fetch(fromCache ? "" : tampered);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("@test/fonts@1.0.0: SHA-256"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Face.ttf Strokes.lines"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(cached()));
    EXPECT_FALSE(installed("Face.ttf"));
    EXPECT_FALSE(installed("Strokes.lines"));
  }
}

TEST_F(FetchFonts, WithoutTheRegistryNamesTheMissingRows) {
  // No tarball arrives to be compared, so the sum only fills its column.
  manifest(std::string(64, '0'));
  const ShellRun r = fetch("");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("@test/fonts@1.0.0: npm pack failed (npm error code ENOTFOUND)"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("2 of 2 fonts missing"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Face.ttf Strokes.lines"), std::string::npos) << r.output;
  // The folders are made even when no font could be installed.
  EXPECT_TRUE(fs::is_directory(dir.path() / "install/fonts/licenses"));
}

TEST_F(FetchFonts, TakesNoLinkAndNoPathOutsideThePackage) {
  // tar stores the link itself, not its target, and the sum matches, so the refusal comes from the
  // file type check.
  fs::create_symlink("/etc/passwd", dir.path() / "pkg/package/Link.ttf");
  const std::string tgz = pack();
  const std::string sum = sha256(tgz);

  manifest(sum, "Link.ttf");
  ShellRun r = fetch(tgz);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Face.ttf: cannot take it from @test/fonts@1.0.0: Link.ttf is not a regular file"),
            std::string::npos) << r.output;
  EXPECT_FALSE(installed("Face.ttf"));
  // One refused row does not stop the other from being installed.
  EXPECT_TRUE(installed("Strokes.lines"));

  for (const char* path : {"../Face.ttf", "/etc/Face.ttf", "a/./Face.ttf"}) {
    SCOPED_TRACE(path);
    // The earlier fetch created this folder; it must go, or the last check of the loop could not
    // show that the script stopped before installing.
    fs::remove_all(dir.path() / "install");
    manifest(sum, path);
    r = fetch(tgz);
    // An unsafe path gives status 2 and installs nothing, not even the valid Strokes row, unlike
    // the status 1 of a single row that failed.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("unsafe path"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir.path() / "install"));
  }
}

}  // namespace
