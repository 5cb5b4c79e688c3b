/*
 * Opens PDF documents through poppler, reports page counts and sizes, and renders pages row by row
 * into a caller's sink. Document::open hands out a Document only after poppler has loaded the file
 * and found it unlocked, so the other methods use impl_->doc without checking it. Process-wide
 * atomics hold the test switch, the one-time initialisation and the message sink, which gets
 * messages only once initialise_library has run.
 */
#include "pdf/pdf_library.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace tavrin::platform::pdf {
namespace {

std::atomic<bool> g_unavailable{false};
std::atomic<bool> g_initialised{false};
std::atomic<MessageSink> g_sink{nullptr};

void forward_message(const std::string& message, void*) {
  // The sink is loaded once, so another thread clearing it between the test and the call cannot
  // lead to a null call.
  if (MessageSink sink = g_sink.load()) sink(message);
}

}  // namespace

bool library_available(unsigned long& load_error, std::string& places_tried) {
  load_error = 0;
  places_tried.clear();
  if (!g_unavailable.load()) return true;
  load_error = 126;  // the module could not be found
  places_tried = "libpoppler-cpp (linked)\n";
  return false;
}

void set_library_unavailable_for_testing(bool unavailable) { g_unavailable.store(unavailable); }

void initialise_library() {
  bool expected = false;
  // The exchange succeeds for a single caller, even when threads race.
  if (g_initialised.compare_exchange_strong(expected, true)) poppler::set_debug_error_function(forward_message, nullptr);
}

void set_message_sink(MessageSink sink) { g_sink.store(sink); }

struct Document::Impl {
  std::unique_ptr<poppler::document> doc;
};

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete; unique_ptr cannot delete an incomplete type.
Document::~Document() = default;

std::unique_ptr<Document> Document::open(const std::string& path, int& error) {
  error = kErrorNone;
  // A file that cannot be read at all is told apart from a damaged one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = kErrorFile;
    return nullptr;
  }
  char head[1];
  // A folder can be opened read-only but not read, so one byte is tried. An empty file yields 0
  // and goes on to the loader.
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  if (got < 0) {
    error = kErrorFile;
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->doc.reset(poppler::document::load_from_file(path));
  if (!impl->doc) {
    error = kErrorFormat;
    return nullptr;
  }
  // Without its password, an encrypted file still yields a document object, only a locked one.
  if (impl->doc->is_locked()) {
    error = kErrorPassword;
    return nullptr;
  }
  return std::unique_ptr<Document>(new Document(std::move(impl)));
}

int Document::page_count() const { return impl_->doc->pages(); }

bool Document::page_size(int index, double& width, double& height) const {
  std::unique_ptr<poppler::page> page(impl_->doc->create_page(index));
  if (!page) return false;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  width = box.width();
  height = box.height();
  const poppler::page::orientation_enum o = page->orientation();
  // page_rect ignores the page's rotation: a 595 x 842 page turned by 90 degrees is reported as
  // 842 x 595.
  if (o == poppler::page::landscape || o == poppler::page::seascape) std::swap(width, height);
  return true;
}

bool Document::render(int index, int width, int height, const RowSink& row) const {
  if (width < 1 || height < 1) return false;
  // The bitmap of the PDF library refuses 2^31 bytes or more.
  if (int64_t{width} * height * 4 >= (int64_t{1} << 31)) return false;
  std::unique_ptr<poppler::page> page(impl_->doc->create_page(index));
  if (!page) return false;
  double pw = 0, ph = 0;
  if (!page_size(index, pw, ph) || pw <= 0 || ph <= 0) return false;
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_paper_color(0xFFFFFFFF);
  renderer.set_image_format(poppler::image::format_argb32);
  // A point is 1/72 inch: 612 points across 1224 pixels need 144 dpi. Each axis has its own
  // resolution, so the page is stretched to fill the requested size.
  const double xres = 72.0 * width / pw, yres = 72.0 * height / ph;
  const poppler::image img = renderer.render_page(page.get(), xres, yres, 0, 0, width, height, poppler::rotate_0);
  if (!img.is_valid() || img.width() < 1 || img.height() < 1) return false;
  // A slice that came out smaller than asked is padded with paper.
  std::vector<uint8_t> paper;
  if (img.width() < width || img.height() < height) paper.assign(static_cast<size_t>(width) * 4, 0xFF);
  for (int y = 0; y < height; ++y) {
    if (y >= img.height()) {
      row(y, paper.data());
    } else if (img.width() < width) {
      std::memcpy(paper.data(), img.const_data() + static_cast<size_t>(y) * img.bytes_per_row(),
                  static_cast<size_t>(img.width()) * 4);
      row(y, paper.data());
      // Back to white, because rows below the image are sent from this same buffer.
      std::memset(paper.data(), 0xFF, static_cast<size_t>(img.width()) * 4);
    } else {
      // The pointer leads into img, which ends with this call, so a sink that keeps pixels must
      // copy them.
      row(y, reinterpret_cast<const uint8_t*>(img.const_data()) + static_cast<size_t>(y) * img.bytes_per_row());
    }
  }
  return true;
}

}  // namespace tavrin::platform::pdf
