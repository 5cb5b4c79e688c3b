#pragma once
// Palette quality helpers shared by the palette benchmarks: the CIEDE2000
// between pictures, and pngquant as the peer (no dithering, a given number
// of colours, idle OpenMP workers sleeping; its time is that of its whole
// process).
#include <spawn.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pixels/colour_space/colour_space.hpp"

extern char** environ;

namespace bench_quality {

struct Quality {
  double mean = 0, max = 0;
  std::size_t pixels = 0;
};

// CIEDE2000 between every pixel of a and its counterpart in b (RGBA), over
// all threads; with opaqueOnly only the pixels of a whose alpha is 255 count.
inline Quality Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool opaqueOnly = false) {
  const std::size_t n = a.size() / 4;
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<double> sum(workers), max(workers);
  std::vector<std::size_t> count(workers);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < workers; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = n * t / workers; i < n * (t + 1) / workers; ++i) {
        const uint8_t *p = &a[i * 4], *q = &b[i * 4];
        if (opaqueOnly && p[3] != 255) continue;
        const double d = tavrin::ext::DeltaE2000(tavrin::ext::SrgbToLab(p[0], p[1], p[2]),
                                                 tavrin::ext::SrgbToLab(q[0], q[1], q[2]));
        sum[t] += d;
        max[t] = std::max(max[t], d);
        ++count[t];
      }
    });
  for (auto& t : threads) t.join();
  Quality out;
  for (unsigned t = 0; t < workers; ++t) out.mean += sum[t], out.max = std::max(out.max, max[t]), out.pixels += count[t];
  out.mean /= double(std::max<std::size_t>(out.pixels, 1));
  return out;
}

inline bool HavePngquant() { return std::filesystem::exists("/usr/bin/pngquant"); }

// pngquant on a w x h RGBA picture with `colours` colours: wall time in ms
// and the remapped pixels; false when it fails.
inline bool RunPngquant(const std::vector<uint8_t>& px, int w, int h, int colours, double& ms,
                        std::vector<uint8_t>& out) {
  const std::string in = "pq_in.png", result = "pq_out.png";
  if (!stbi_write_png(in.c_str(), w, h, 4, px.data(), w * 4)) return false;
  std::filesystem::remove(result);
  std::string count = std::to_string(colours);
  const char* argv[] = {"pngquant", count.c_str(), "--nofs", "--force", "--output", result.c_str(), in.c_str(), nullptr};
  // pngquant's OpenMP workers spin while idle unless told otherwise, which
  // on a loaded machine costs it many times its work.
  ::setenv("OMP_WAIT_POLICY", "passive", 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, "/usr/bin/pngquant", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  int rw, rh, ch;
  unsigned char* data = stbi_load(result.c_str(), &rw, &rh, &ch, 4);
  if (data == nullptr || rw != w || rh != h) {
    stbi_image_free(data);
    return false;
  }
  out.assign(data, data + std::size_t(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace bench_quality
