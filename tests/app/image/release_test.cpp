// Closing an image tab leaves nothing of it alive.
#include "image/layer_buffers.hpp"
#include "image/release.hpp"
#include "image/undo_history.hpp"
#include "image_fixture.hpp"

using namespace tavrin;

class Release : public ImageTabTest {
 protected:
  rt::Buffer buffer() { return rt::buffer_create(16, rt::buffer_fixed, 1); }
  // Everything a tab in use may hold besides its layers and history.
  void fill_working_state() {
    ImageTab& t = tab();
    t.surfImageBackgroundStitch = rt::surface_create(4, 4);
    t.buffImageBackgroundStitch = buffer();
    t.surfImagePreviewStitch = rt::surface_create(4, 4);
    t.surfImageCopied[1] = rt::surface_create(2, 2);
    t.buffImageCopied[0] = buffer();
    t.buffImageMagicWandBase = t.buffImageCopied[0];  // a pasted region
    t.buffImageMagicWandOutline = buffer();
    ExportTab& e = control.exports[control.projectState.tabIndex];
    e.buffDmcLedgerStitch[1] = buffer();
    e.surfImageExportChartStitch = rt::surface_create(4, 4);
    t.buffImageCapturePreviewSegments = buffer();
    e.imageExportChartStitchPages.emplace();
    PageRecord page;
    page.surface = rt::surface_create(2, 2);
    page.buffer = buffer();
    page.shown = rt::surface_create(2, 2);  // the preview's kept picture goes too
    e.imageExportChartStitchPages->push_back(std::move(page));
    t.listLinePoints = rt::ds_list_create();
    t.listCentroids = rt::ds_list_create();
    rt::ds_list_add(t.listCentroids, rt::Value(rt::ds_map_create()));
    t.mapImageColorsToIndices = rt::ds_map_create();
  }
  void add_capture_steps() {
    CaptureTab& cap = control.capture[control.projectState.tabIndex];
    for (int i = 0; i < 2; ++i) {
      CaptureUndoEntry& entry = cap.listImageCaptureCompressedUndoRedo.emplace_back();
      for (auto& b : entry.buffs) b = buffer();
    }
    cap.mapImageCaptureCurrentBuffs = std::make_unique<CaptureCurrentBuffers>();
    cap.mapImageCaptureCurrentBuffs->buffs[kCaptureSlotMainPreview] = buffer();
    cap.imageCaptureSpareBuffs.give(buffer());
    cap.buffImageCaptureDmcStitches = buffer();
    cap.surfImageCaptureStitch = rt::surface_create(4, 4);
    cap.buffImageCaptureCellIndexXStitch = buffer();
    cap.listCaptureLine = rt::ds_list_create();
  }
};

TEST_F(Release, ClosedTabsLeaveNothingAlive) {
  struct Case {
    const char* name;
    int w, h;
    bool inactive, capture;
  };
  const Case cases[] = {{"600 x 400", 600, 400, false, false},
                        {"inactive", 20, 10, true, false},
                        {"capture steps", 20, 10, false, true}};
  for (const Case& k : cases) {
    control.projectState.tabIndex = 1;
    tab().surfImageMainStitch = rt::surface_create(3, 3);  // the active tab, kept
    const LiveCounts before;
    control.projectState.tabIndex = 2;
    make_layers(k.w, k.h);
    image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
    image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
    fill_working_state();
    if (k.capture) add_capture_steps();
    if (k.inactive) {
      image_clear_current_buffers(tab());
      tab().surfImageMainStitch.reset();
      tab().surfImagePartialStitch.reset();
      tab().surfImageBackStitch.reset();
    }
    image_clear_tab_resources(control.image[control.projectState.tabIndex], control.palette[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], control.capture[control.projectState.tabIndex]);
    EXPECT_EQ(LiveCounts(), before) << k.name;
    EXPECT_EQ(tab().mapImageCurrentBuffs, nullptr) << k.name;
    EXPECT_EQ(tab().spriteImageMain, -1) << k.name;
    control.projectState.tabIndex = 1;
    EXPECT_TRUE(rt::surface_exists(tab().surfImageMainStitch)) << k.name;
  }
}

TEST_F(Release, PdfPagesTwice) {
  control.home.listExtractPdfImages = rt::ds_list_create();
  const LiveCounts before;
  rt::ds_list_add(control.home.listExtractPdfImages, static_cast<double>(buffer().id));
  rt::ds_list_add(control.home.listExtractPdfImages, static_cast<double>(buffer().id));
  control.home.surfNoneExtractPdfImagesPage = rt::surface_create(4, 4);
  image_clear_pdf_pages(control.home);
  EXPECT_EQ(LiveCounts(), before);
  EXPECT_EQ(rt::ds_list_size(control.home.listExtractPdfImages), 0);
  EXPECT_TRUE(control.home.surfNoneExtractPdfImagesPage.is_none());
  image_clear_pdf_pages(control.home);
  EXPECT_EQ(LiveCounts(), before);
}
