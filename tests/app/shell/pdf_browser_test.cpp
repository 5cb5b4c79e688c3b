// The PDF page browser with page image files written by the test: the
// extraction's poll, the page files the loader refuses, stepping through the
// pages, the zoom and pan, a lost surface, the import and the close box.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "dialogs/message_box.hpp"
#include "ext/pdf_extract.hpp"
#include "home_fixture.hpp"
#include "project/open_file.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/strings.hpp"
#include "shell/pdf_browser.hpp"
#include "shell/routes/toolbar_tables.hpp"
#include "ui/layout.hpp"
#include "ui/toast.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Replaces the extraction's poll with a function whose answer the tests choose, and writes the
// page files that the extraction would have left in the work folder. A finished poll makes the
// work-area pass load those files into a list of buffers, and the following pass builds a surface
// from the current page. From there the tests drive the browser by clicks, wheel steps and drags,
// reading the results from the controller's home, project and image state. The progress and the
// poll count are globals because the bound poll is a plain function; SetUp resets them for each
// test.
double g_progress = 0;
int g_polls = 0;
// The tests use three kinds of answer: 0.5 for still running, 1 for finished and -1 for failed.
double fake_poll() {
  ++g_polls;
  return g_progress;
}

// A page image file of one colour per page (red = tag), or raw bytes.
std::string page_bytes(uint32_t w, uint32_t h, uint8_t tag, int64_t extra = 0) {
  // The header is twelve bytes: width, height and the number 4, the bytes per pixel, each as a
  // 32-bit integer.
  std::string b(12, '\0');
  const uint32_t header[3] = {w, h, 4};
  std::memcpy(b.data(), header, 12);
  // A nonzero extra makes the body disagree with its header: a 2 x 2 page needs 16 bytes, so -1
  // gives 15 and 1 gives 17. The product is formed in 64 bits so that large sizes do not wrap.
  const int64_t pixels = int64_t{w} * h * 4 + extra;
  for (int64_t i = 0; i < pixels; ++i) b.push_back(static_cast<char>(i % 4 == 0 ? tag : i % 4 == 3 ? 255 : 0));
  return b;
}

// Starts each test with the browser open and the extraction still running. Tests that need pages
// call browse(); the others write their own files and set the progress themselves.
class PdfBrowser : public test::HomeFixture {
 protected:
  void SetUp() override {
    // The base class has to run first, since it starts the game and sets the controller pointer
    // used below.
    HomeFixture::SetUp();
    g_progress = 0.5;
    g_polls = 0;
    ext_extract_pdf_images_poll.bind(&fake_poll);
    c->ui.listImageButtonsCreate = rt::ds_list_create();
    c->ui.listBuildButtonsCreate = rt::ds_list_create();
    set_image_buttons_config(*c);
    set_build_buttons_config(*c);
    folder = rt::game_save_id() + kPdfWorkFolder;
    fs::create_directories(folder);
    open_browser();
  }
  void TearDown() override {
    // The dialog and the poll binding go while the controller still exists; the base class stops
    // the game afterwards.
    message_box_destroy(c->ui);
    ext_extract_pdf_images_poll.bind(nullptr);
    HomeFixture::TearDown();
  }
  // The state the file opener leaves for a PDF opened from the kind.
  void open_browser(double fromKind = kTabNone) {
    ProjectState& p = c->projectState;
    // This is the kind that a failed extraction or the close box goes back to, so a test passes
    // something other than kTabNone when it wants to see that return.
    p.prevTargetFileTypeIndex = fromKind;
    p.targetFileTypeIndex = kTabNone;
    p.nonePdfFileName = "rose";
    p.noneExtractPdfsPageAlpha = 0;
    p.noneDrawInfoPanel = false;
    c->home.toggleExtractPdfImages = true;
    // This flag makes the work-area pass poll; it is cleared once the extraction has ended,
    // whether it succeeded or failed.
    c->imageState.toggleDLLProcessing = true;
  }
  void write(const std::string& name, const std::string& bytes) const {
    // Folder and name are joined without a separator, so the folder string must already end in
    // one.
    std::ofstream(folder + name, std::ios::binary) << bytes;
  }
  // Writes pages of the sizes, polls them in and builds the first surface.
  void browse(const std::vector<std::pair<uint32_t, uint32_t>>& sizes) {
    // The index follows a fixed prefix, so name order equals page order for up to ten pages. The
    // index is also the page's tag.
    for (std::size_t i = 0; i < sizes.size(); ++i)
      write("PDF000" + std::to_string(i) + ".bin", page_bytes(sizes[i].first, sizes[i].second, static_cast<uint8_t>(i)));
    g_progress = 1;
    // Two passes are needed: the first sees the finished poll and loads the files, the second
    // builds the surface. A failed assertion here leaves only this helper, not the test that
    // called it.
    pass(kViewWorkArea);
    ASSERT_FALSE(c->imageState.toggleDLLProcessing);
    pass(kViewWorkArea);
    ASSERT_TRUE(rt::surface_exists(c->home.surfNoneExtractPdfImagesPage));
  }
  int64_t pages() const { return rt::ds_list_size(c->home.listExtractPdfImages); }
  double first_byte(int64_t page) const {
    // Offset 12 is the first byte after the header, the red of the first pixel, which carries the
    // tag and so tells which file became this page.
    const rt::Buffer b(static_cast<int32_t>(rt::as_number(rt::ds_list_find_value(c->home.listExtractPdfImages, page))));
    return rt::as_number(rt::buffer_peek(b, 12, rt::buffer_u8));
  }
  // The pass between click and settle is where the browser sees the release. Without the last
  // step, the next pass could take the same release as a second click.
  void click_at(double x, double y) {
    point_at(x, y);
    click();
    pass(kViewWorkArea);
    settle();
  }
  double zoom() const { return c->home.extractPdfImagesZoomableZoomVal; }
  double cx() const { return c->home.noneZoomableStitchTopLeftX; }
  double cy() const { return c->home.noneZoomableStitchTopLeftY; }

  std::string folder;
};

TEST_F(PdfBrowser, PollStates) {
  // Running: polled once per work-area call, nothing else.
  pass(kViewWorkArea);
  EXPECT_EQ(g_polls, 1);
  EXPECT_TRUE(c->imageState.toggleDLLProcessing);
  // The information and settings pages stop the polling.
  for (int page : {kViewInfoPage, kViewSettingsPage}) {
    // The page is hidden again at once, and the poll count must still be 1 after both rounds.
    rt::view_set_visible(page, true);
    pass(kViewWorkArea);
    rt::view_set_visible(page, false);
  }
  EXPECT_EQ(g_polls, 1);

  struct Case {
    const char* what;
    double progress;
    bool bound, withPages;
    bool stillOpen;
    int dialog;
    const char* message;
  };
  // With the poll unbound, the progress of 0.5 is never read, and the browser must report a
  // failure instead of waiting. Finding no images is a different ending: it opens a dialog and
  // sends no message.
  const Case cases[] = {
      {"pages arrive", 1, true, true, true, -1, nullptr},
      {"no images", 1, true, false, false, messageBoxPdfImportFailed, nullptr},
      {"extraction failed", -1, true, true, false, -1, kPdfExtractFailed},
      {"no poll export", 0.5, false, true, false, -1, kPdfExtractFailed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Files left by an earlier row would otherwise be loaded as pages of this one.
    for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
    if (k.withPages) {
      // The second page is written first, so finding tag 10 at index 0 shows that the order comes
      // from the names and not from the writing.
      write("PDF0001.bin", page_bytes(3, 2, 11));
      write("PDF0000.bin", page_bytes(2, 2, 10));
    }
    open_browser(kTabImage);
    g_progress = k.progress;
    ext_extract_pdf_images_poll.bind(k.bound ? &fake_poll : nullptr);
    // Messages pile up over the rows, so the count before the pass is kept and a failing row must
    // add exactly one.
    const std::size_t shown = new_messages().size();
    pass(kViewWorkArea);
    EXPECT_FALSE(c->imageState.toggleDLLProcessing);
    EXPECT_EQ(c->home.toggleExtractPdfImages, k.stillOpen);
    const o_messageBox* d = message_box_current();
    EXPECT_EQ(d != nullptr ? d->messageBoxIndex : -1, k.dialog);
    if (d != nullptr) {
      EXPECT_EQ(d->displayedText, kPdfNoImagesText);
    }
    message_box_destroy(c->ui);
    const auto told = new_messages();
    EXPECT_EQ(told.size(), shown + (k.message != nullptr ? 1 : 0));
    if (k.message != nullptr && !told.empty()) {
      EXPECT_EQ(told.back(), k.message);
    }
    // Only a failed extraction goes back to the kind shown before.
    EXPECT_EQ(c->projectState.targetFileTypeIndex, k.message != nullptr ? kTabImage : kTabNone);
    if (k.stillOpen) {
      ASSERT_EQ(pages(), 2);
      EXPECT_EQ(first_byte(0), 10);  // name order
      EXPECT_EQ(c->home.noneExtractPdfsPageIndex, 0);
    } else {
      // The first row's two pages are still listed when the second row begins, so a count of 0
      // also shows that closing empties the list.
      EXPECT_EQ(pages(), 0);
    }
  }
}

// The processing flag is shared with other jobs. While the browser is closed, even a poll that
// would answer 1 must be neither called nor allowed to clear the flag.
TEST_F(PdfBrowser, OtherJobsAreNotTakenForTheExtraction) {
  c->home.toggleExtractPdfImages = false;  // a resampling job's flag on the home screen
  g_progress = 1;
  pass(kViewWorkArea);
  EXPECT_EQ(g_polls, 0);
  EXPECT_TRUE(c->imageState.toggleDLLProcessing);
}

TEST_F(PdfBrowser, PageFilesThatDoNotFitAreSkipped) {
  std::string negative = page_bytes(2, 2, 0);
  const int32_t minus_two = -2;
  // The height is the second header field, at byte offset 4, and is overwritten with a signed -2.
  std::memcpy(negative.data() + 4, &minus_two, 4);
  // The strings with zero bytes are given explicit lengths, as they would end at the first zero
  // otherwise. The row with 2^31 pixels has a header and no body: at four bytes a pixel its size
  // is 2^33, which wraps to 0 in 32 bits, so a narrow size check would accept it.
  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"header cut", std::string("\x02\0\0\0\x02\0\0", 7)},
      {"one byte short", page_bytes(2, 2, 0, -1)},
      {"one byte over", page_bytes(2, 2, 0, 1)},
      {"zero width", page_bytes(0, 5, 0)},
      {"negative height", negative},
      {"2^31 pixels", std::string("\x00\x00\x01\x00\x00\x80\x00\x00\x04\x00\x00\x00", 12)},
  };
  int n = 0;
  for (const auto& b : bad) write("PDF01" + std::to_string(n++) + ".bin", b.bytes);
  // A folder with a page file's name must be passed over, and so must the named pipe made below:
  // opening a pipe for reading normally blocks until a writer appears, which would hang the load.
  fs::create_directory(folder + "PDF0200.bin");
  write("PDF0300.bin", page_bytes(1, 1, 7));
  ::mkfifo((folder + "PDF0400.bin").c_str(), 0600);
  g_progress = 1;
  pass(kViewWorkArea);
  // Only PDF0300.bin is well formed, and the refused files on both sides of it in name order must
  // not end the loading early.
  ASSERT_EQ(pages(), 1);
  EXPECT_EQ(first_byte(0), 7);
  EXPECT_TRUE(c->home.toggleExtractPdfImages);
}

TEST_F(PdfBrowser, PreviousAndNextWrapAndFadeTheNewPageIn) {
  browse({{40, 20}, {40, 20}, {40, 20}});
  const double prevX = R1 - 75, prevY = Y1 + 67, nextX = R1 - 48, nextY = Y1 + 111;
  struct Step {
    double x, y, index;
  };
  // Starting at page 0 of three, going back wraps to 2 and going on wraps to 0; the last two steps
  // move without wrapping.
  const Step steps[] = {{prevX, prevY, 2}, {nextX, nextY, 0}, {nextX, nextY, 1}, {prevX, prevY, 0}};
  for (const Step& s : steps) {
    click_at(s.x, s.y);
    EXPECT_EQ(c->home.noneExtractPdfsPageIndex, s.index);
    // Turning the page drops the old surface and sets the alpha to 0, and the new surface is not
    // built until a later pass.
    EXPECT_FALSE(rt::surface_exists(c->home.surfNoneExtractPdfImagesPage));
    EXPECT_EQ(c->projectState.noneExtractPdfsPageAlpha, 0);
  }
  pass(kViewWorkArea);  // builds the surface
  // Sixteen steps of 0.0625 end at exactly 1. The step is a power of two, so the values carry no
  // rounding and can be compared for equality.
  for (int i = 1; i <= 16; ++i) {
    const auto drawn = named(pass(kViewWorkArea), "draw_surface_ext");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].args[7], 0.0625 * i);
  }
  pass(kViewWorkArea);
  EXPECT_EQ(c->projectState.noneExtractPdfsPageAlpha, 1);
}

// Turning a page would free the surface, so its survival shows that the click was ignored and did
// not merely wrap from page 0 to page 0.
TEST_F(PdfBrowser, OnePageDimsPreviousAndNext) {
  browse({{40, 20}});
  for (double y : {Y1 + 67, Y1 + 111}) {
    click_at(R1 - 48, y);
    EXPECT_EQ(c->home.noneExtractPdfsPageIndex, 0);
    EXPECT_TRUE(rt::surface_exists(c->home.surfNoneExtractPdfImagesPage));
  }
}

TEST_F(PdfBrowser, ZoomAndPan) {
  // 400 x 200 in 1200 x 576: fit 2.88, centred at x + 24.
  browse({{400, 200}});
  // The fit is the smaller of 1200 / 400 = 3 and 576 / 200 = 2.88. The page is then 1152 wide,
  // which leaves 48 to share between both sides, 24 each.
  const double fit = 2.88;
  EXPECT_DOUBLE_EQ(zoom(), fit);
  EXPECT_DOUBLE_EQ(c->home.noneZoomableMinZoomVal, fit);
  EXPECT_DOUBLE_EQ(cx(), X1 + 24);
  EXPECT_DOUBLE_EQ(cy(), Y1);

  // Wheel up at a pointer: the page point under it stays.
  const double px = X1 + 300, py = Y1 + 100;
  point_at(px, py);
  // The pointer is converted to page coordinates before the zoom changes. Here rx * 2.88 is 276,
  // which grows to 303.6 at the new zoom, so the left edge must move from 524 to 800 - 303.6 =
  // 496.4.
  const double rx = (px - cx()) / zoom(), ry = (py - cy()) / zoom();
  // The frame step in settle takes in the wheel event; the pass after it applies the zoom.
  rt::headless::mouse_wheel(1);
  settle();
  pass(kViewWorkArea);
  EXPECT_DOUBLE_EQ(zoom(), fit * 1.1);
  EXPECT_NEAR(px - rx * zoom(), cx(), 1e-9);
  EXPECT_NEAR(py - ry * zoom(), cy(), 1e-9);

  // Both wheel steps in one frame apply both and count as a change.
  const double before = zoom();
  rt::headless::mouse_wheel(1);
  rt::headless::mouse_wheel(-1);
  settle();
  pass(kViewWorkArea);
  // Multiplying by 1.1 and dividing by it again may leave a rounding error, hence the tolerance.
  EXPECT_NEAR(zoom(), before, 1e-12);

  // A drag with the left button pans, wherever it starts.
  const double x0 = cx(), y0 = cy();
  point_at(R1 - 100, Y1 + 20);  // over the control panel
  // The pass with the button held fixes where the drag starts. Moving from (R1 - 100, Y1 + 20) to
  // (R1 - 70, Y1 + 45) must shift the page by 30 and 25, and the pass after the release must add
  // nothing.
  rt::headless::mouse_down(rt::mb_left);
  settle();
  pass(kViewWorkArea);
  point_at(R1 - 70, Y1 + 45);
  pass(kViewWorkArea);
  rt::headless::mouse_up(rt::mb_left);
  settle();
  pass(kViewWorkArea);
  EXPECT_DOUBLE_EQ(cx(), x0 + 30);
  EXPECT_DOUBLE_EQ(cy(), y0 + 25);

  // Wheel down onto the fit zoom keeps the anchored place; one more step
  // at the fit zoom centres the page.
  point_at(px, py);
  rt::headless::mouse_wheel(-1);
  settle();
  pass(kViewWorkArea);
  EXPECT_NEAR(zoom(), fit, 1e-12);
  rt::headless::mouse_wheel(-1);
  settle();
  pass(kViewWorkArea);
  // Another step down cannot go below the fit, so the zoom is compared exactly here, whereas the
  // step before could reach it only within rounding.
  EXPECT_DOUBLE_EQ(zoom(), fit);
  EXPECT_DOUBLE_EQ(cx(), X1 + 24);
  EXPECT_DOUBLE_EQ(cy(), Y1);

  // A fit zoom above 1000 gives way to the upper bound once the pointer is
  // in the window.
  c->home.noneZoomableMinZoomVal = 2000;
  pass(kViewWorkArea);
  EXPECT_EQ(zoom(), 1000);
  // With the pointer over another view the limits are not applied, so a zoom of 5 stays although
  // the minimum is still 2000.
  program().cursorInWindow = kViewTopPanel;
  c->home.extractPdfImagesZoomableZoomVal = 5;
  pass(kViewWorkArea);
  EXPECT_EQ(zoom(), 5);
}

TEST_F(PdfBrowser, LostSurfaceIsRebuiltAtTheFitZoomCentred) {
  browse({{400, 200}});
  // Zoom and left edge are moved away from their fitted values first, so that the checks show the
  // rebuild resetting them.
  c->home.extractPdfImagesZoomableZoomVal = 7;
  c->home.noneZoomableStitchTopLeftX = -40;
  rt::gfx::lose_all_surfaces();
  pass(kViewWorkArea);
  ASSERT_TRUE(rt::surface_exists(c->home.surfNoneExtractPdfImagesPage));
  EXPECT_DOUBLE_EQ(zoom(), 2.88);
  EXPECT_DOUBLE_EQ(cx(), X1 + 24);
  // The only page has tag 0, so its pixels are opaque black: alpha 255 and colour bytes of 0.
  EXPECT_EQ(rt::surface_getpixel_ext(c->home.surfNoneExtractPdfImagesPage, 0, 0), 0xFF000000u);
}

TEST_F(PdfBrowser, ImportMakesAnImageTabUnderAFreeName) {
  struct Case {
    const char* what;
    const char* pdf;
    std::vector<std::string> open;
    const char* name;
  };
  // A taken name gets a number in brackets that counts from 0. As "rose" and "rose (0)" are both
  // open, the third row's neighbour above must end as "rose (1)".
  const Case cases[] = {
      {"free name", "rose", {}, "rose"},
      {"taken twice", "rose", {"rose", "rose (0)"}, "rose (1)"},
      {"name the project files cannot take", ".rose", {}, "Untitled"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Tabs from the previous row are removed, because their names would count as taken.
    rt::ds_list_clear(c->projectState.listTabs);
    for (const std::string& n : k.open) {
      rt::DsMap rec = rt::ds_map_create();
      rt::ds_map_set(rec, "name", n);
      rt::ds_map_set(rec, "type", kTabImage);
      rt::ds_list_add_map(c->projectState.listTabs, rec);
    }
    const int64_t tabs = rt::ds_list_size(c->projectState.listTabs);
    for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
    open_browser();
    g_progress = 0.5;
    pass(kViewWorkArea);
    browse({{6, 4}});
    // The name is set after browse() because open_browser() has already put "rose" there.
    c->projectState.nonePdfFileName = k.pdf;
    click_at(R1 - 145, Y1 + 155);
    EXPECT_FALSE(c->home.toggleExtractPdfImages);
    EXPECT_EQ(pages(), 0);
    // The handle itself must be reset to none; freeing the surface while keeping its old id would
    // not be enough.
    EXPECT_TRUE(c->home.surfNoneExtractPdfImagesPage.is_none());
    EXPECT_EQ(c->projectState.targetFileTypeIndex, kTabImage);
    EXPECT_EQ(c->projectState.targetFileName, k.name);
    ASSERT_EQ(rt::ds_list_size(c->projectState.listTabs), tabs + 1);
    EXPECT_TRUE(fs::exists(project_file_path(kTabImage, k.name)));
    // The new tab's image has to take its width of 6 from the 6 x 4 page.
    EXPECT_EQ(c->image[c->projectState.tabIndex].imageMainStitchWidth, 6);
    EXPECT_EQ(c->ui.toastMessage, kPdfImported);
    EXPECT_EQ(c->ui.toastTimer, 240 - 1);  // the call's own toast pass counted once
    c->projectState.targetFileTypeIndex = kTabNone;
  }
}

TEST_F(PdfBrowser, CloseBoxClosesTheExplanationFirstThenTheBrowser) {
  c->projectState.prevTargetFileTypeIndex = kTabImage;
  browse({{40, 20}});
  // The information button opens the explanation on press.
  point_at(R1 - 90, Y1 + 10);
  // The button is held and not yet released, so the panel seen open after this pass was opened by
  // the press alone.
  rt::headless::mouse_down(rt::mb_left);
  settle();
  const auto calls = pass(kViewWorkArea);
  EXPECT_TRUE(c->projectState.noneDrawInfoPanel);
  rt::headless::mouse_up(rt::mb_left);
  settle();
  EXPECT_TRUE(has_text(pass(kViewWorkArea), rt::string_hash_to_newline(
                                                 std::string("Tavrin detects chart images from a PDF and attempts to "
                                                             "stitch them together.##If you're looking to import a "
                                                             "chart, make sure you import the image that is a flat "
                                                             "complete image.##After importing you'll need to click "
                                                             "Capture Chart to finish capturing the image.##If you find "
                                                             "that your chart is not adequately stitched together, "
                                                             "please contact ") +
                                                 kSupportEmail + " with the included PDF.")));
  // Both clicks hit the same spot. The first may close only the explanation, leaving the browser
  // open; the second closes the browser, empties the page list and goes back to the image kind set
  // at the start.
  click_at(R1 - 10, Y1 + 10);
  EXPECT_FALSE(c->projectState.noneDrawInfoPanel);
  EXPECT_TRUE(c->home.toggleExtractPdfImages);
  click_at(R1 - 10, Y1 + 10);
  EXPECT_FALSE(c->home.toggleExtractPdfImages);
  EXPECT_EQ(pages(), 0);
  EXPECT_EQ(c->projectState.targetFileTypeIndex, kTabImage);
}

}  // namespace
}  // namespace tavrin
