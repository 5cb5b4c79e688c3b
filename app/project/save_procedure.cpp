#include "project/save_procedure.hpp"

#include "rt/buffer.hpp"
#include "rt/files.hpp"

namespace tavrin {

bool save_project_buffer(rt::Buffer file, const std::string& path) {
  for (const char* leftover : {".tmp", ".bak"})
    if (rt::file_exists(path + leftover)) rt::file_delete(path + leftover);
  return rt::buffer_save(file, path);
}

}  // namespace tavrin
