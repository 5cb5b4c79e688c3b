// tavrin-pdf: the chart PDF export and the PDF import of libTavrinDLL from the
// command line.
//   tavrin-pdf create <sheet folder> <output folder> <base name>
//   tavrin-pdf import <pdf> <folder>
// import copies the PDF into <folder>, runs the extraction job on it, writes a
// PNG beside every page image it made and prints the extraction log.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <stb_image_write.h>

#include "api/pdf.h"
#include "core/debug_log.hpp"
#include "pdf/common/page_image_file.hpp"

namespace fs = std::filesystem;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: tavrin-pdf create <sheet folder> <output folder> <base name>\n"
               "       tavrin-pdf import <pdf> <folder>\n");
  return 2;
}

// CreatePdf reports success as exactly 1.0; every other value gives exit code 1. The log path is
// printed before the outcome, so a failed run names it too.
int create(const char* sheets, const char* out, const char* base) {
  const double r = CreatePdf(sheets, out, base);
  std::cout << tavrin::ext::OperationDebugLog::path_for(TAVRIN_PDF_CREATE_LOG) << "\n";
  std::cout << (r == 1.0 ? "written: " : "failed: ") << out << "/" << base << ".pdf\n";
  return r == 1.0 ? 0 : 1;
}

// Returns 0 only when polling ended on 1.0. After -1.0 the page files found in the folder are
// still converted and the log is still printed, so a failed job can be looked into.
int import(const char* pdf, const char* folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path copy = fs::path(folder) / fs::path(pdf).filename();
  // The comparison keeps a PDF that already lies in the folder from being copied onto itself. When
  // a copy is made, copy_file sets ec anew, so an error from comparing with a copy that does not
  // exist yet is not taken for a failure.
  if (!fs::equivalent(pdf, copy, ec)) fs::copy_file(pdf, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "tavrin-pdf: cannot copy %s into %s: %s\n", pdf, folder, ec.message().c_str());
    return 1;
  }
  const std::string copy_path = copy.string();
  // The request is one block of bytes: the path, its terminating zero, then four bytes for N. A
  // path of 7 characters gives 7 + 1 + 4 = 12 bytes.
  std::vector<char> request(copy_path.begin(), copy_path.end());
  request.push_back('\0');
  request.insert(request.end(), 4, '\0');  // N = 0: every page
  if (ExtractPdfImages(request.data()) != 1.0) {
    std::fprintf(stderr, "tavrin-pdf: the import job did not start\n");
    return 1;
  }
  // Starting last at -2 lets a first progress of 0 be printed; after that a line appears only when
  // the value changes.
  double progress = 0, last = -2;
  while ((progress = ExtractPdfImagesPoll()) != 1.0 && progress != -1.0) {
    if (progress != last) std::printf("progress %.3f\n", progress);
    last = progress;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("progress %.3f, images written %d\n", progress, static_cast<int>(ExtractPdfImagesCount()));
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == TAVRIN_PDF_PAGE_FILE_EXTENSION) pages.push_back(e.path());
  // directory_iterator promises no order, so the paths are sorted to keep the output repeatable.
  std::sort(pages.begin(), pages.end());
  for (const fs::path& p : pages) {
    tavrin::ext::pdf::PageImage image;
    std::string error;
    if (!tavrin::ext::pdf::ReadPageImageFile(p.string(), image, &error)) {
      std::printf("%s: %s\n", p.c_str(), error.c_str());
      continue;
    }
    const std::string png = p.string() + ".png";
    // The last argument is the row length in bytes: 100 pixels of 4 channels take 400.
    stbi_write_png(png.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4);
    std::printf("%s: %d x %d -> %s\n", p.c_str(), image.width, image.height, png.c_str());
  }
  const std::string log = tavrin::ext::OperationDebugLog::path_for(TAVRIN_PDF_EXTRACT_LOG);
  std::ifstream in(log);
  std::cout << "--- " << log << "\n" << in.rdbuf();
  return progress == 1.0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "create") == 0) return create(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "import") == 0) return import(argv[2], argv[3]);
  return usage();
}
