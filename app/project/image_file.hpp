#pragma once
// The image project file (magic "EDIT"): the settings object and the three
// stitch layers, raw.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/owned.hpp"
#include "project/validate.hpp"

namespace tavrin {

// What a caller hands the writer; the writer only reads it.
struct ImageSaveRequest {
  rt::Buffer buffMain, buffPart, buffBack;  // none for an absent layer
  bool grid = false;
  int mainWidth = 0, mainHeight = 0;
  int partWidth = -1, partHeight = -1;
  int backWidth = -1, backHeight = -1;
  double colorRecLeft = 0xFFFFFF, colorRecRight = 0xFFFFFF;
  std::vector<double> dropperColors;
};

// What the reader gives: checked settings and the layer chunks' bytes. MAIN
// is exactly mainWidth x mainHeight x 4 bytes; PART and BACK are as the file
// held them (none when missing or empty), for the opener to repair.
struct ImageFileContents {
  ImageMeta meta;
  Owned<rt::Buffer> buff_main_stitch, buff_partial_stitch, buff_back_stitch;
  uint32_t version = 0;
};

// The settings object's JSON text for a request.
std::string image_file_json(const ImageSaveRequest& r);
// The file's bytes for a request, in one new buffer the caller frees.
rt::Buffer image_file_bytes(const ImageSaveRequest& r);
// Writes the file; true when the path now holds it (save_project_pieces).
bool image_save_file(const std::string& path, const ImageSaveRequest& r);

// Reads and checks a file's bytes: "" and the contents, or the reason.
std::string image_read_file(std::span<const uint8_t> bytes, uint32_t newest, ImageFileContents& out);
// Reads the file at path; nothing when it is missing, unreadable or not a
// valid image project file. A file of a newer version first shows the
// newer-version message. With why, the reason it was refused goes there
// (kReasonUnreadable when the file cannot be read).
std::optional<ImageFileContents> image_load_file(const std::string& path, std::string* why = nullptr);

// A new fixed buffer holding a copy of the bytes.
rt::Buffer buffer_from_bytes(std::span<const uint8_t> bytes);

}  // namespace tavrin
