#include "image/tab/export_chart/sheet_writer.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "rt/gfx_surface.hpp"

extern "C" thread_local int tavrin_png_zlib_level;

namespace tavrin {

namespace {

// The PDF writer decodes and re-encodes every sheet: speed over size.
constexpr int kSheetZlibLevel = 1;
constexpr unsigned kMaxWorkers = 4;

}  // namespace

SheetWriter::SheetWriter(unsigned workers) {
  if (workers == 0) workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
  capacity_ = 2 * workers;
  for (unsigned i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // fewer workers; with none, add() writes on the caller's thread
    }
  }
}

SheetWriter::~SheetWriter() {
  finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool SheetWriter::add(rt::Surface sheet, const std::string& path) {
  const rt::SurfacePixels p = rt::surface_pixels(sheet);
  if (p.data == nullptr) return false;
  Job job{std::vector<uint8_t>(p.data, p.data + p.size_bytes()), p.width, p.height, path};
  if (threads_.empty()) {
    if (!write(job)) failed_ = true;
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [&] { return queue_.size() < capacity_; });
  queue_.push_back(std::move(job));
  lock.unlock();
  ready_.notify_one();
  return true;
}

bool SheetWriter::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
  return !failed_;
}

void SheetWriter::work() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    room_.notify_one();
    const bool ok = write(job);
    lock.lock();
    if (!ok) failed_ = true;
    --busy_;
    const bool idle = queue_.empty() && busy_ == 0;
    lock.unlock();
    if (idle) idle_.notify_all();
  }
}

bool SheetWriter::write(const Job& job) {
  const std::string temp = job.path + ".part";
  tavrin_png_zlib_level = kSheetZlibLevel;
  const int ok = stbi_write_png(temp.c_str(), job.w, job.h, 4, job.rgba.data(), job.w * 4);
  tavrin_png_zlib_level = 0;
  std::error_code ec;
  if (ok == 0) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, job.path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace tavrin
