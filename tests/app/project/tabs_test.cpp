// Tabs coming and going: opening files, saving and exporting, the Build
// conversion, the size entries, closing a tab and the new-project chooser.
#include <algorithm>
#include <filesystem>

#include "api/colour.h"
#include "dialogs/actions.hpp"
#include "ext/colour.hpp"
#include "ext/pdf_extract.hpp"
#include "image/layer_buffers.hpp"
#include "imaging/imaging.hpp"
#include "project/open_file.hpp"
#include "shell/project_files.hpp"
#include "shell/save_export.hpp"
#include "project_fixture.hpp"
#include "rt/headless.hpp"
#include "shell/controller.hpp"
#include "shell/convert_to_build.hpp"
#include "shell/export_file.hpp"
#include "shell/open_image_tab.hpp"
#include "shell/openers.hpp"
#include "shell/project_dialogs.hpp"
#include "ui/o_tab.hpp"

using namespace tavrin;
using namespace tavrin::test;
namespace fs = std::filesystem;

namespace {

// Global because fake_extract is bound by its bare address and has no other way to hand its bytes
// to a test.
Bytes pdf_request;
// Copies the text, its closing zero and the four bytes after it, so the request must be at least
// strlen + 5 bytes long. The copy lets a test look at the bytes after the call has returned.
double fake_extract(const void* request) {
  const char* p = static_cast<const char*>(request);
  const size_t n = std::strlen(p);
  pdf_request.assign(p, p + n + 5);
  return 1;
}

// Tests act on control and check the outcome from outside: names() for the open tabs, saved() for
// the project files, and open_dialogs() for the message boxes, written as a number, a colon and
// the text. Tests that go through several steps call close_dialogs() in between, so that a box
// from one step is not counted in the next.
class Tabs : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    register_project_dialog_actions();
    // The global outlives the fixture, so bytes from an earlier test would still be in it.
    pdf_request.clear();
  }
  void TearDown() override {
    // The binding is global too. Left in place, it would break a later test that expects no
    // library to be bound.
    ext_extract_pdf_images_async.bind_address(nullptr);
    ProjectTest::TearDown();
  }
  // An image tab opened from a picture, registered and saved as a user's.
  int open_image(const std::string& name, int w = 4, int h = 3, uint32_t bgr = kRed) {
    rt::Sprite s = picture(w, h, bgr);
    // The lambda refers to the local sprite s, so register_new_tab has to run it before returning,
    // not store it for later.
    EXPECT_TRUE(register_new_tab(control, kTabImage, name, [&] { return image_import_file_from_sprite(control, s); }));
    // This is the slot of the new tab, an index into control.image, not its position in the strip.
    return control.projectState.tabIndex;
  }
  // Destroys the boxes without answering them, so the OK handler is not run.
  void close_dialogs() { rt::with<o_messageBox>([](o_messageBox& d) { rt::instance_destroy(&d); }); }
  // Looks a tab up by its shown name. An image tab and a Build tab can share a name, and then the
  // last one visited is returned, so use it where the name is unique. The reference is good as
  // long as that tab exists, and a missing name throws instead of dereferencing null.
  o_tab& button(const std::string& name) {
    o_tab* found = nullptr;
    rt::with<o_tab>([&](o_tab& b) {
      if (b.tabFileName == name) found = &b;
    });
    if (found == nullptr) throw std::runtime_error("no tab " + name);
    return *found;
  }
};

}  // namespace

TEST_F(Tabs, PicturesOpenAsNamedSavedTabs) {
  open_file_path(control, png("ROSE.PNG", 4, 3));
  open_file_path(control, png("ROSE.Jpeg", 4, 3));  // a PNG under another extension still loads
  // Both files give the name ROSE once the extension is dropped, so the second gets a number,
  // starting at 0.
  EXPECT_EQ(names(), (std::vector<std::string>{"ROSE", "ROSE (0)"}));
  EXPECT_TRUE(saved("Edit", "ROSE"));
  EXPECT_TRUE(saved("Edit", "ROSE (0)"));
  // The converted copy made during import must be gone once the pictures are open.
  EXPECT_FALSE(fs::exists(dir.path() / "Temp/sRGB/import_converted_srgb.png"));
  EXPECT_EQ(control.projectState.targetFileTypeIndex, kTabImage);
  EXPECT_EQ(control.projectState.tabIndex, 1);
  EXPECT_TRUE(open_dialogs().empty());
}

// A fully transparent pixel opens as an empty cell, whatever colour it
// carries; a partly transparent one keeps its bytes. The picture is 5 x 7
// (35 pixels: two runs of 16 and a tail of 3), with transparent pixels at
// the start and the end of the first run, in the middle of the second and in
// the tail.
TEST_F(Tabs, FullyTransparentPixelsOpenAsEmptyCells) {
  const int w = 5, h = 7;
  std::vector<uint32_t> px(w * h, 0xFF0000FFu);
  // The colour under the zero alpha is not zero, so an empty cell in the result must come from the
  // import and not from the input. Pixel 20 lies in the second run (16 to 31) and pixel 33 in the
  // tail (32 to 34).
  for (int i : {0, 15, 20, 33}) px[i] = 0x00123456u;
  px[1] = 0x80654321u;
  Owned<rt::Buffer> pixels = rt::buffer_create(4 * w * h, rt::buffer_fixed, 1);
  std::memcpy(rt::buffer_get_address(pixels), px.data(), 4 * px.size());
  Owned<rt::Surface> s = rt::surface_create(w, h);
  rt::buffer_set_surface(pixels, s, 0);
  const std::string path = dir.file("glass.png");
  // Saving to a real PNG sends the pixels through the same decoding as a user's picture.
  ASSERT_TRUE(rt::surface_save(s, path));
  open_file_path(control, path);
  const rt::Buffer main = image_get_current_buffers(control.image[control.projectState.tabIndex])[kLayerMain];
  ASSERT_EQ(rt::buffer_get_size(main), 4 * w * h);
  const auto* cells = static_cast<const uint32_t*>(rt::buffer_get_address(main));
  for (int i = 0; i < w * h; ++i) {
    const uint32_t want = i == 0 || i == 15 || i == 20 || i == 33 ? 0u : i == 1 ? 0x80654321u : 0xFF0000FFu;
    EXPECT_EQ(cells[i], want) << "pixel " << i;
  }
}

TEST_F(Tabs, ANameWhoseFileExistsIsTaken) {
  write_file("Files/Edit/Rose.tavr", {1, 2, 3});  // a file that did not open at start-up
  open_file_path(control, png("Rose.png", 2, 2));
  // No tab is called Rose, yet the file on the disk is enough to make the name taken.
  EXPECT_EQ(names(), std::vector<std::string>{"Rose (0)"});
  // Still the three bytes written above, so the new tab did not save over the file.
  EXPECT_EQ(fs::file_size(dir.path() / "Files/Edit/Rose.tavr"), 3u);
  // A path ending in a slash leaves no name to use. The next check cuts 120 letters down to 100.
  EXPECT_EQ(project_name_from_path("/x/"), "Untitled");
  EXPECT_EQ(project_name_from_path("/x/" + std::string(120, 'a') + ".png"), std::string(100, 'a'));
}

TEST_F(Tabs, TakesTheFirstFreeSlotAndEntersAtTheFront) {
  open_image("a");
  open_image("b");
  // 3 goes in before 1, so the test can tell the first entry of the list from the lowest number:
  // the next tab must get slot 3 and leave one entry behind.
  rt::ds_list_add(control.projectState.listTabIndicesFree, 3, 1);
  // Two buttons scrolled out to the left.
  button("a").x = program().tabAnchor - 2 * kTabButtonWidth;
  button("b").x = program().tabAnchor - kTabButtonWidth;
  open_file_path(control, png("c.png", 2, 2));
  EXPECT_EQ(control.projectState.tabIndex, 3);
  EXPECT_EQ(rt::ds_list_size(control.projectState.listTabIndicesFree), 1);
  EXPECT_EQ(button("a").x, program().tabAnchor - 2 * kTabButtonWidth + 636);
  EXPECT_EQ(button("c").x, program().tabAnchor);
}

TEST_F(Tabs, RefusedFilesTakeNothingAndSayWhy) {
  Bytes newer = header("EDIT", program_file_version() + 1);
  newer.push_back(0);
  const Bytes good = image_file(4, 4, {}, {});
  // Cut in the last chunk's size, and in the main layer (the empty quarter and
  // back chunks take 9 bytes each after it).
  const Bytes cutSize(good.begin(), good.end() - 7), cutMain(good.begin(), good.end() - 23);
  // The chart claims 5 x 4 stitches over a main layer of 4 x 4.
  Bytes resized = good;
  const std::string key = "\"main_dim\"";
  auto at = std::search(resized.begin(), resized.end(), key.begin(), key.end());
  // Without the key, the search for the digit would start at the end of the bytes, and the
  // assignment after it would write past them.
  ASSERT_NE(at, resized.end());
  *std::find(at, resized.end(), uint8_t{'4'}) = '5';
  // The files are written while the table is built, before the loop starts; missing.tavr is just
  // named and not created. BUI is the start of a valid magic and counts as truncated, while EDIT2
  // matches none and counts as another kind of file. In corrupt.tavr the chunk J claims 9 bytes
  // and has none.
  const struct {
    std::string path, text;
  } cases[] = {
      {write_file("five.tavr", {'E', 'D', 'I', 'T', 0}), "The file is truncated."},
      {write_file("bui.tavr", {'B', 'U', 'I'}), "The file is truncated."},
      {write_file("cut_size.tavr", cutSize), "The file is truncated."},
      {write_file("cut_main.tavr", cutMain), "The file is damaged: a chunk runs past the end of the file."},
      {write_file("corrupt.tavr", header("EDIT", 1) + Bytes{'J', 0, 9, 0, 0, 0}),
       "The file is damaged: a chunk runs past the end of the file."},
      {write_file("resized.tavr", resized), "The file is damaged: its sizes do not match (MAIN does not match \"main_dim\")."},
      {write_file("edit2.tavr", header("EDIT2", 1) + Bytes{0, 0}), "This is not a Tavrin project file."},
      {write_file("picture.tavr", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}), "This is not a Tavrin project file."},
      {write_file("newer.tavr", newer), "The file was made with a newer version of Tavrin."},
      {dir.file("missing.tavr"), "The file cannot be read."},
      {write_file("picture.gif", {1, 2, 3}), "Tavrin opens project files (.tavr), pictures (.png, .jpg) and PDFs."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    open_file_path(control, k.path);
    EXPECT_EQ(open_dialogs(), std::vector<std::string>{"25:Unexpected error! Could not open file!#" + k.text + "##"});
    close_dialogs();
    EXPECT_TRUE(names().empty());
    // No slot may be taken and no tab shown, so each case starts from the same empty state as the
    // first.
    EXPECT_EQ(control.projectState.tabIndex, -1);
  }
  // A bad picture is reported through the platform's message, not through a dialog as the project
  // files above are. These four bytes are just the start of a PNG signature.
  open_file_path(control, write_file("broken.png", {0x89, 'P', 'N', 'G'}));
  EXPECT_TRUE(names().empty());
  // Calling back() on an empty list is undefined, so the test stops here if no message came.
  ASSERT_FALSE(rt::headless::messages().empty());
  EXPECT_EQ(rt::headless::messages().back(), "Failed to open broken.png\n\nIt is not a picture Tavrin can read.");
  // A real 1 x 20000 picture: its size is read from its header.
  const std::string tall = dir.file("tall.png");
  ASSERT_TRUE(platform::imaging::write_png_atomically(tall, 1, 20000, std::vector<uint8_t>(20000 * 4, 255)));
  open_file_path(control, tall);
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(rt::headless::messages().back(),
            "Failed to open tall.png\n\nIt is 1 x 20000 pixels; the largest side Tavrin can take is 16384 pixels.");
  // This message came from newer.tavr in the loop, and the picture messages were added after it,
  // so the whole list is searched. That case therefore reports both in a dialog and in a message.
  EXPECT_NE(std::find(rt::headless::messages().begin(), rt::headless::messages().end(), kNewerVersionMessage),
            rt::headless::messages().end());
}

TEST_F(Tabs, ProjectFilesOpenByTheirMagic) {
  open_image("Rose");
  const std::string image = write_file("other.tavr", image_file(4, 4, {}, {}));
  Owned<rt::Buffer> main = buffer_from_bytes(pixels(2, 2, 0xFF0000FF));
  BuildSaveRequest r;
  r.buffMain = main;
  r.mainWidth = r.mainHeight = 2;
  Owned<rt::Buffer> b = build_file_bytes(r, {});
  // Both files end in .tavr, so the extension cannot tell the kinds apart; the first bytes must.
  const std::string build = write_file("Chart.tavr", buffer_bytes(b));
  open_file_path(control, image);
  open_file_path(control, build);
  EXPECT_EQ(names(), (std::vector<std::string>{"Rose", "other", "Chart"}));
  EXPECT_EQ(control.projectState.targetFileTypeIndex, kTabBuild);
  EXPECT_TRUE(saved("Build", "Chart"));
}

TEST_F(Tabs, APdfIsCopiedAndHandedToTheLibrary) {
  open_image("Rose");
  const std::string pdf = write_file("Pattern.PDF", text_bytes("%PDF-1.4"));
  open_file_path(control, pdf);
  EXPECT_EQ(open_dialogs(), std::vector<std::string>{std::string("25:") + kOpenFailedText});  // no library bound
  close_dialogs();
  // The failed attempt leaves the image tab as the shown kind. The successful one below switches
  // to no tab and remembers the image kind as the previous one.
  EXPECT_EQ(control.projectState.targetFileTypeIndex, kTabImage);

  ext_extract_pdf_images_async.bind_address(reinterpret_cast<void*>(&fake_extract));
  open_file_path(control, pdf);
  const std::string copy = (dir.path() / "Temp/Extract Pdf Images/Pattern.PDF").string();
  EXPECT_TRUE(fs::exists(copy));
  Bytes want = text_bytes(copy);
  // Five zeros to match what fake_extract copies after the path: the closing zero and four more
  // bytes.
  want.insert(want.end(), 5, 0);
  EXPECT_EQ(pdf_request, want);
  EXPECT_EQ(control.projectState.targetFileTypeIndex, kTabNone);
  EXPECT_EQ(control.projectState.prevTargetFileTypeIndex, kTabImage);
  EXPECT_TRUE(control.home.toggleExtractPdfImages);
  // Handing the PDF over adds no tab.
  EXPECT_EQ(names(), std::vector<std::string>{"Rose"});
}

TEST_F(Tabs, SavingMovesRenamedFilesAndReportsFailures) {
  open_image("Rose");
  open_image("Lily");
  // Sets the state a rename leaves behind: tabPrevFileName is the name of the file on the disk and
  // tabFileName the one the next save should use. Lily changes in letter case alone.
  button("Rose").tabPrevFileName = "Rose";
  button("Rose").tabFileName = "Tulip";
  button("Lily").tabPrevFileName = "Lily";
  button("Lily").tabFileName = "LILY";
  // Saving the shown tab alone leaves the other's former file.
  EXPECT_TRUE(save_file(control, true, false));
  // Lily was opened last and is the shown tab, so the first save moves its file and leaves Rose
  // waiting for the second.
  EXPECT_TRUE(saved("Edit", "LILY"));
  EXPECT_FALSE(saved("Edit", "Lily"));
  EXPECT_TRUE(saved("Edit", "Rose"));
  EXPECT_EQ(open_dialogs(), std::vector<std::string>{std::string("9:") + kFileSavedText});
  close_dialogs();
  EXPECT_TRUE(save_file(control, true, true));
  EXPECT_TRUE(saved("Edit", "Tulip"));
  EXPECT_FALSE(saved("Edit", "Rose"));
  EXPECT_EQ(open_dialogs(), std::vector<std::string>{std::string("10:") + kAllFilesSavedText});
  close_dialogs();

  // A target that cannot be written: false, a notice naming it, the old file
  // and the former name kept.
  button("Tulip").tabPrevFileName = "Tulip";
  button("Tulip").tabFileName = "Iris";
  // A folder under the new name blocks the write without touching any permissions, so this also
  // works when the tests run as root.
  fs::create_directory(dir.path() / "Files/Edit/Iris.tavr");
  EXPECT_FALSE(save_file(control, true, true));
  EXPECT_TRUE(saved("Edit", "Tulip"));
  // Tulip is still the file on the disk. If the former name were lost here, a later save could not
  // tell which file to move.
  EXPECT_EQ(button("Iris").tabPrevFileName, "Tulip");
  const auto boxes = open_dialogs();
  // One box for the whole save, naming Iris and not the other tab.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "8:" + save_failed_text({"Iris"}));
}

TEST_F(Tabs, SavingWithNoTabWritesOnlyTheSettings) {
  EXPECT_TRUE(save_file(control, false, true));
  EXPECT_TRUE(open_dialogs().empty());
  EXPECT_TRUE(fs::is_empty(dir.path() / "Files/Edit"));
}

TEST_F(Tabs, ExportWritesOnlyTheChosenFile) {
  open_image("Rose");
  // An empty answer stands for a cancelled file dialog.
  rt::headless::answer_file("");
  toggle_export_file(control);
  const std::string target = dir.file("out/Rose copy.tavr");
  fs::create_directories(dir.path() / "out");
  rt::headless::answer_file(target);
  toggle_export_file(control);
  EXPECT_TRUE(image_load_file(target).has_value());
  // A single entry in the folder, so no temporary is left beside the exported file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out"), fs::directory_iterator()), 1);
  rt::headless::answer_file(dir.file("no such folder/x.tavr"));
  toggle_export_file(control);
  // One box after three exports: neither the cancelled nor the successful one opened any.
  ASSERT_EQ(open_dialogs().size(), 1u);
  EXPECT_EQ(open_dialogs()[0].substr(0, 2), "8:");
}

TEST_F(Tabs, BuildRefusesWhatFailsTheCriteria) {
  const int slot = open_image("Rose", 20, 10);
  // The catalogue's threads for the library's search: black and red.
  control.catalogue.buffDmcColors = rt::buffer_create(6, rt::buffer_fixed, 1);
  rt::buffer_fill(control.catalogue.buffDmcColors, 0, rt::buffer_u8, 0, 6);
  rt::buffer_poke(control.catalogue.buffDmcColors, 3, rt::buffer_u8, 255);
  ext_find_non_dmc_pixels.bind(&FindNonDmcPixels);
  // This is the tab's own layer, so the pokes below change what the conversion will examine.
  const rt::Buffer main = image_get_current_buffers(control.image[slot])[kLayerMain];
  // One case has too many colours, one has a stitch no thread matches, and one has an unknown
  // colour count. first and second are the texts expected after the two criteria, empty where that
  // criterion has nothing to report.
  struct Case {
    std::optional<int> colours;
    bool found;
    double x, y;
    std::string first, second;
  } cases[] = {{81, false, -1, -1, "81 colors", ""},
               {30, true, 12, 7, "", "[12, 7]"},
               {std::nullopt, false, -1, -1, "unknown number of colors", ""}};
  for (const Case& k : cases) {
    set_colours(k.colours);
    // A stitch of a colour no thread has at (x, y), or red there as everywhere.
    const uint32_t at = k.found ? 0xFF000000u | kOdd : 0xFF000000u | kRed;
    // Byte offset of (12, 7) in a chart 20 wide: (7 * 20 + 12) * 4 = 608. The write happens in
    // every case, so the last one gets its red stitch back after the odd colour of the second.
    rt::buffer_poke(main, (7 * 20 + 12) * 4, rt::buffer_u32, at);
    image_toggle_build(control);
    const auto boxes = open_dialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "11:" + build_criteria_text(k.colours, k.x, k.y));
    // The text must be followed directly by #, so an empty expectation also proves that nothing is
    // reported for that criterion.
    EXPECT_NE(boxes[0].find("80: " + k.first + "#"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("DMC colors: " + k.second + "#"), std::string::npos) << boxes[0];
    close_dialogs();
  }
  EXPECT_EQ(names(), std::vector<std::string>{"Rose"});
  EXPECT_TRUE(fs::is_empty(dir.path() / "Files/Build"));
  // The binding is global and would otherwise carry over into later tests.
  ext_find_non_dmc_pixels.bind(nullptr);
}

TEST_F(Tabs, BuildMakesANewBuildTabPerConversion) {
  open_image("Rose", 95, 64);
  set_colours(80);
  // Takes the name Rose(0) on the disk, with no tab of that name open.
  write_file("Files/Build/Rose(0).tavr", {1});
  image_toggle_build(control);
  // The first conversion switched to its new Build tab, so the image tab is selected again by
  // hand.
  control.projectState.tabIndex = 0;
  control.projectState.targetFileName = "Rose";
  control.projectState.targetFileTypeIndex = kTabImage;
  image_toggle_build(control);
  // The first conversion gets Rose although the image tab has that name, as the kinds are saved in
  // separate folders. The second finds Rose and Rose(0) taken and gets Rose(1), with no space
  // before the bracket, unlike a numbered image tab.
  EXPECT_EQ(names(), (std::vector<std::string>{"Rose", "Rose", "Rose(1)"}));
  EXPECT_EQ(control.projectState.targetFileTypeIndex, kTabBuild);
  const BuildTab& t = control.build[control.projectState.tabIndex];
  // 40 and 30 are the last multiples of ten that do not pass the middle of the chart, 47.5 and 32.
  EXPECT_EQ(t.buildLastRecTopLeftXArray, 40);
  EXPECT_EQ(t.buildLastRecTopLeftYArray, 30);
  EXPECT_TRUE(t.buildAllowPadding);
  EXPECT_EQ(buffer_bytes(t.buffBuildCompletedStitch), pixels(95, 64));
  auto contents = build_load_file((dir.path() / "Files/Build/Rose.tavr").string());
  ASSERT_TRUE(contents.has_value());
  EXPECT_EQ(contents->version, kConvertedFileVersion);
  EXPECT_EQ(tab_for_slot(control.projectState.tabIndex)->x, program().tabAnchor);
}

TEST_F(Tabs, BuildGivesEmptyCellsThread310) {
  const int slot = open_image("Rose", 100, 60);
  set_colours(2);
  // An empty cell of a colour no thread has, and one of a thread's colour.
  ImageTab& img = control.image[slot];
  LayerBuffers layers = image_get_current_buffers(img);
  // Written without an alpha byte, so both cells are empty but still carry a colour. Offset 4 is
  // the second cell.
  rt::buffer_poke(layers[kLayerMain], 0, rt::buffer_u32, kOdd);
  rt::buffer_poke(layers[kLayerMain], 4, rt::buffer_u32, kRed);
  image_toggle_build(control);
  auto contents = build_load_file((dir.path() / "Files/Build/Rose.tavr").string());
  ASSERT_TRUE(contents.has_value());
  // The cell with the unknown colour becomes black, and the one that already has a thread's colour
  // keeps it. Both colours then appear in the symbol key.
  EXPECT_EQ(rt::as_number(rt::buffer_peek(contents->buff_main_stitch, 0, rt::buffer_u32)), kBlack);
  EXPECT_EQ(rt::as_number(rt::buffer_peek(contents->buff_main_stitch, 4, rt::buffer_u32)), kRed);
  EXPECT_EQ(contents->meta.colorSymbolKey, (std::vector<double>{kBlack, kRed}));
  EXPECT_EQ(contents->meta.buildLastRecTopLeftXArray, 50);
  EXPECT_FALSE(contents->meta.buildAllowPadding);
}

TEST_F(Tabs, BuildOfALargeChartHasNoSubLayersAndAFailedSaveOpensNothing) {
  open_image("Big", 600, 400);
  set_colours(1);
  image_toggle_build(control);
  auto contents = build_load_file((dir.path() / "Files/Build/Big.tavr").string());
  ASSERT_TRUE(contents.has_value());
  // At 600 x 400 the converted file has no quarter layer, while the completed layer keeps its full
  // size of 600 * 400 * 4 = 960000 bytes.
  EXPECT_TRUE(contents->buff_partial_stitch.is_none());
  EXPECT_EQ(rt::buffer_get_size(contents->buff_completed), 600 * 400 * 4);

  open_image("Rose");
  set_colours(1);
  // A folder under the target's name makes the save fail.
  fs::create_directory(dir.path() / "Files/Build/Rose.tavr");
  image_toggle_build(control);
  // Big is there as image and as Build, Rose as image alone: the tab is not opened when its file
  // could not be written.
  EXPECT_EQ(names(), (std::vector<std::string>{"Big", "Big", "Rose"}));
  ASSERT_EQ(open_dialogs().size(), 1u);
  EXPECT_EQ(open_dialogs()[0].substr(0, 2), "8:");
}

TEST_F(Tabs, SizeEntriesCheckTheirLimits) {
  const int slot = open_image("Rose", 300, 200);
  ImageTab& t = control.image[slot];
  // Fills in both boxes, presses OK and returns the number of the box that is open afterwards, or
  // an empty string when the entry was accepted and no box remains. Earlier boxes are closed
  // first, so the answer belongs to this entry.
  auto confirm = [&](DialogKind kind, const std::string& a, const std::string& b) {
    close_dialogs();
    o_messageBox* d = show_message_box(control.ui, "size###", kind);
    d->boxes.windowTextBox[0] = a;
    d->boxes.windowTextBox[1] = b;
    show_message_box_continue_okay(control);
    const auto boxes = open_dialogs();
    return boxes.empty() ? std::string() : boxes[0].substr(0, boxes[0].find(':'));
  };
  EXPECT_EQ(confirm(messageBoxCropSize, "300", "200"), "");
  // The end is the last column inside the crop, so a width of 300 gives 299.
  EXPECT_EQ(t.imageCropEndX, 299);
  EXPECT_EQ(t.imageCropDim, "w: 300, h: 200");
  // The top byte is the veil's alpha: 0 inside the crop, 255 outside it.
  EXPECT_EQ(rt::surface_getpixel_ext(t.surfImageCropBlackOverlay, 0, 0) >> 24, 0u);
  EXPECT_EQ(confirm(messageBoxCropSize, "301", "200"), "3");
  EXPECT_EQ(confirm(messageBoxCropSize, "0", "0"), "");
  // A width of 0 ends at column 0, not at -1, and the veil starts at column 1.
  EXPECT_EQ(t.imageCropEndX, 0);
  EXPECT_EQ(rt::surface_getpixel_ext(t.surfImageCropBlackOverlay, 1, 0) >> 24, 255u);
  // A veil left at another size is made again at the chart's.
  t.surfImageCropBlackOverlay = rt::surface_create(10, 10);
  EXPECT_EQ(confirm(messageBoxCropSize, "20", "20"), "");
  EXPECT_EQ(rt::surface_get_width(t.surfImageCropBlackOverlay), 300);
  EXPECT_EQ(rt::surface_getpixel_ext(t.surfImageCropBlackOverlay, 250, 150) >> 24, 255u);
  EXPECT_EQ(confirm(messageBoxCropSize, "", "5"), "2");  // an empty box keeps the dialog
  EXPECT_EQ(confirm(messageBoxResizeImageSize, "150", "10"), "");
  // The knob sits at twice the slider's value: 100 for 50 here and 160 for 80 in the canvas check
  // below.
  EXPECT_EQ(t.imageSliderCircleRelativeX, 100);
  EXPECT_EQ(t.imageSliderVal, 50);
  // One more than the chart's height of 200 is refused. A canvas may be larger than the chart, as
  // the accepted 250 x 400 shows, but 501 is refused.
  EXPECT_EQ(confirm(messageBoxResizeImageSize, "300", "201"), "4");
  EXPECT_EQ(confirm(messageBoxResizeCanvasSize, "250", "400"), "");
  EXPECT_EQ(t.imageSliderCircleRelativeX, 160);
  EXPECT_EQ(t.imageSliderVal, 80);
  EXPECT_EQ(confirm(messageBoxResizeCanvasSize, "501", "2"), "5");
  EXPECT_EQ(confirm(messageBoxGridCellSize, "7", "10"), "");
  // Index 0 follows the first box and index 1 the second.
  EXPECT_EQ(control.image[slot].imageCaptureGridCellSliderCircleRelativeX[0], 20);
  EXPECT_EQ(control.image[slot].imageCaptureGridCellSliderCircleRelativeX[1], 29);
  EXPECT_EQ(confirm(messageBoxGridCellSize, "1", "2"), "7");
}

TEST_F(Tabs, ClosingATabShowsItsNeighbourAndFreesItsSlot) {
  open_image("a");
  open_image("b");
  open_image("c");  // strip: c, b, a; b is the middle
  // Goes through the dialog as a user would: the slot to delete is set first, as the OK handler
  // reads it from control.
  auto close = [&](const std::string& name) {
    control.dialogs.targetTabToDelete = button(name).tabSlot;
    show_message_box(control.ui, "close###", messageBoxDeleteTab);
    show_message_box_continue_okay(control);
  };
  // c was opened last and is the shown tab, so b is selected by hand to test closing the shown
  // one.
  control.projectState.tabIndex = static_cast<int>(button("b").tabSlot);
  control.projectState.targetFileName = "b";
  close("b");
  EXPECT_EQ(control.projectState.targetFileName, "c");
  // Closing a tab also deletes its project file.
  EXPECT_FALSE(saved("Edit", "b"));
  EXPECT_EQ(rt::as_number(rt::ds_list_find_value(control.projectState.listTabIndicesFree, 0)), 1);
  close("a");  // not shown: the shown tab stays
  EXPECT_EQ(control.projectState.targetFileName, "c");
  open_image("d");
  // The free list holds 1 from b and then 0 from a, so d gets slot 1 again and not a new one.
  EXPECT_EQ(control.projectState.tabIndex, 1);
  close("d");
  close("c");
  // With the last tab gone the index is -1, the same state as before any tab was opened.
  EXPECT_EQ(control.projectState.tabIndex, -1);
  EXPECT_EQ(control.projectState.targetFileTypeIndex, kTabNone);
  EXPECT_TRUE(names().empty());
  EXPECT_TRUE(fs::is_empty(dir.path() / "Files/Edit"));
}

TEST_F(Tabs, ClosingRemovesOnlyThatKindsRecord) {
  open_image("Rose");
  set_colours(1);
  // Gives a Build tab with the same name as the image tab, so a removal that went by name alone
  // could hit the wrong one.
  image_toggle_build(control);
  close_dialogs();
  control.dialogs.targetTabToDelete = 0;  // the image tab
  show_message_box(control.ui, "close###", messageBoxDeleteTab);
  show_message_box_continue_okay(control);
  EXPECT_EQ(names(), std::vector<std::string>{"Rose"});
  // Both tabs are called Rose, so the name does not show which one is left; the type in its record
  // does.
  EXPECT_EQ(rt::as_number(rt::ds_map_find_value(rt::as_map(rt::ds_list_find_value(control.projectState.listTabs, 0)), "type")),
            kTabBuild);
  EXPECT_TRUE(saved("Build", "Rose"));
  EXPECT_FALSE(saved("Edit", "Rose"));
}

TEST_F(Tabs, TheChooserDuplicatesAsksOrOpens) {
  open_image("Rose");
  // Sets one of three radio buttons and presses OK: 0 opens a file, 1 asks for a new project and 2
  // duplicates the shown tab.
  auto choose = [&](int k) {
    control.dialogs.duplicateOrNewProjectRadioButton = {k == 0, k == 1, k == 2};
    show_message_box(control.ui, "new###", messageBoxNewProjectChooser);
    show_message_box_continue_okay(control);
  };
  choose(2);
  EXPECT_EQ(names(), (std::vector<std::string>{"Rose", "Rose (0)"}));
  EXPECT_TRUE(saved("Edit", "Rose (0)"));
  EXPECT_EQ(control.projectState.targetFileName, "Rose (0)");
  EXPECT_EQ(tab_for_slot(control.projectState.tabIndex)->x, program().tabAnchor);
  choose(1);
  EXPECT_TRUE(control.dialogs.toggleAsyncDialogue);
  EXPECT_EQ(control.dialogs.asyncDialogueTypeIndex, kPromptNewProject);
  // The answer has to be in place before choose(0), as the file dialog is answered during that
  // call.
  rt::headless::answer_file(png("Tulip.png", 2, 2));
  choose(0);
  EXPECT_EQ(names().back(), "Tulip");
  // A copy that cannot be written opens nothing and keeps the name.
  fs::create_directory(dir.path() / "Files/Edit/Tulip (0).tavr");
  choose(2);
  // Still Rose, Rose (0) and Tulip.
  EXPECT_EQ(names().size(), 3u);
  EXPECT_EQ(control.projectState.targetFileName, "Tulip");
  ASSERT_EQ(open_dialogs().size(), 1u);
  EXPECT_EQ(open_dialogs()[0].substr(0, 2), "8:");
}

TEST_F(Tabs, APictureOpenedFromTheDialogComesBackFromItsFile) {
  rt::headless::answer_file(png("Rose.png", 3, 2));
  open_file(control);
  ASSERT_EQ(names(), std::vector<std::string>{"Rose"});
  auto contents = image_load_file((dir.path() / "Files/Edit/Rose.tavr").string());
  ASSERT_TRUE(contents.has_value());
  // The picture was made without an alpha byte in its colour, and its stitches come back opaque.
  EXPECT_EQ(buffer_bytes(contents->buff_main_stitch), pixels(3, 2, 0xFF000000 | kRed));
  // The back layer has 8 cells per stitch on each side: 3 x 2 stitches give 24 x 16 cells of 4
  // bytes.
  EXPECT_EQ(rt::buffer_get_size(contents->buff_back_stitch), 24 * 16 * 4);
  // The import fills the slot tabIndex points to, so any slot can be tried without registering a
  // tab. The contents are moved in and must not be used afterwards.
  control.projectState.tabIndex = 5;
  image_import_file_from_tavr(control, std::move(*contents));
  EXPECT_EQ(control.image[5].imageMainStitchWidth, 3);
  // A freshly imported tab starts with one entry in its undo list.
  EXPECT_EQ(control.image[5].listImageCompressedUndoRedo.size(), 1u);
  rt::headless::answer_file("");
  open_file(control);  // cancelled: nothing changes
  EXPECT_EQ(names(), std::vector<std::string>{"Rose"});
}
