#pragma once
// The PDF library behind the import: opening a PDF, its page count and page
// sizes, and rendering a page into a B, G, R, x bitmap. Backed by poppler.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::platform::pdf {

// The library's error codes for a document that cannot be opened.
enum OpenError : int {
  kErrorNone = 0,
  kErrorUnknown = 1,
  kErrorFile = 2,      // missing or unreadable
  kErrorFormat = 3,    // not a PDF or damaged
  kErrorPassword = 4,  // needs a password
};

// Whether the library can be used; load_error and places_tried describe a
// failure. Always true here, unless a test says otherwise.
bool library_available(unsigned long& load_error, std::string& places_tried);
void set_library_unavailable_for_testing(bool unavailable);

// Once per process; later calls do nothing.
void initialise_library();

// Receives the library's own warnings and errors (nullptr: they are dropped).
// Called on the thread that opens or renders.
using MessageSink = void (*)(const std::string& message);
void set_message_sink(MessageSink sink);

class Document {
 public:
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Opens path without a password; nullptr with error set on failure.
  static std::unique_ptr<Document> open(const std::string& path, int& error);

  int page_count() const;

  // The page's size in points as displayed: its crop box, width and height
  // swapped for a page turned by 90 or 270 degrees. index counts from 0.
  bool page_size(int index, double& width, double& height) const;

  // Renders the page as displayed into exactly width x height pixels (white
  // paper, annotations, anti-aliasing) and hands each row to `row` (y from 0,
  // 4 bytes a pixel: blue, green, red, unused). false when the page cannot be
  // loaded, the bitmap would reach 2^31 bytes (refused before anything is
  // allocated) or rendering fails.
  using RowSink = std::function<void(int y, const uint8_t* bgrx)>;
  bool render(int index, int width, int height, const RowSink& row) const;

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrin::platform::pdf
