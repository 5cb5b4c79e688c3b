#include "api/resample.h"
#include "pixels/resample/job.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/args.hpp"
#include "core/parallel.hpp"
#include "core/worker_pool.hpp"
#include "pixels/colour_space/colour_space.hpp"

namespace tavrin::ext::resample {
namespace {

static_assert(std::atomic<double>::is_always_lock_free);

// One progress value per method; 1.0 (idle) when the library is loaded. All
// of this state is trivially destructible, and the threads' state below is
// never destroyed, so a job still running while the process exits never
// touches a destroyed object.
std::atomic<double> g_progress[kMethodCount] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
std::atomic<ProgressObserver> g_observer{nullptr};

std::atomic<double>& progress_of(Method m) noexcept { return g_progress[static_cast<int>(m)]; }

void notify(Method m, double value) noexcept {
  if (ProgressObserver observer = g_observer.load()) observer(m, value);
}

void set_progress(Method m, double value) noexcept {
  progress_of(m).exchange(value);
  notify(m, value);
}

// Raises the value to `value` unless a worker has already stored a higher
// one, so the progress never falls while rows finish out of order.
void raise_progress(Method m, double value) noexcept {
  std::atomic<double>& p = progress_of(m);
  double current = p.load();
  while (current < value) {
    if (p.compare_exchange_weak(current, value)) {
      notify(m, value);
      return;
    }
  }
}

// A POSIX file descriptor closed on scope exit.
class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  int get() const noexcept { return fd_; }
  bool ok() const noexcept { return fd_ >= 0; }
  void reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes now and reports whether the close succeeded.
  bool close_checked() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Opens a file for reading without blocking on FIFOs or devices; only a
// regular file is accepted.
Fd open_regular(const std::string& path, struct stat& st) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) return fd;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) fd.reset();
  return fd;
}

// Reads bytes [offset, offset + size) of the file whole; false on an error or
// an early end of file.
bool read_range(int fd, uint8_t* dst, uint64_t offset, uint64_t size) noexcept {
  while (size > 0) {
    // In the same 1 MiB pieces as the result is written in (reads cost the
    // same either way).
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(size, uint64_t{1} << 20));
    const ssize_t got = ::pread(fd, dst, want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    dst += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<uint64_t>(got);
  }
  return true;
}

// The table file beside the work file: its path up to and including the last
// "/" or "\", then the table's name; a bare file name gives the bare table
// name (the current folder).
std::string table_path(const std::string& workPath, const char* name) {
  const std::size_t sep = workPath.find_last_of("/\\");
  if (sep == std::string::npos) return name;
  return workPath.substr(0, sep + 1) + name;
}

bool load_table(LookupTable kind, const std::string& workPath, std::vector<uint8_t>& out) {
  if (kind == LookupTable::Lab) {
    const std::string path = table_path(workPath, TAVRIN_COLOUR_LAB_TABLE_FILE);
    struct stat st {};
    // Only a regular file is handed to the loader (a FIFO would block it).
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    LabTable table;
    if (LoadLabTable(path, table) != LabTableLoad::Ok || !table.valid()) return false;
    out = std::move(table.bytes);
    return true;
  }
  struct stat st {};
  Fd fd = open_regular(table_path(workPath, TAVRIN_COLOUR_DMC_TABLE_FILE), st);
  if (!fd.ok() || static_cast<uint64_t>(st.st_size) != kThreadTableBytes) return false;
  out.assign(kThreadTableBytes, 0);
  return read_range(fd.get(), out.data(), 0, kThreadTableBytes);
}

// Worker count for the rows: about a quarter million source pixels each at
// least, so small pictures and the pick methods stay on one thread.
uint64_t row_workers(const Source& src, bool sampled) noexcept {
  const uint64_t blocks = static_cast<uint64_t>(src.outW) * static_cast<uint64_t>(src.outH);
  const uint64_t work =
      sampled ? blocks : blocks * static_cast<uint64_t>(src.cell) * static_cast<uint64_t>(src.cell);
  return ParallelWorkerCount(std::min<uint64_t>(static_cast<uint64_t>(src.outH), 1 + work / 262144));
}

// The row workers kept across jobs: waking a kept thread costs a small part
// of starting one, above all on a busy machine. Jobs of different methods
// can run at once; one that finds the pool in use starts threads of its own.
struct RowPool {
  std::mutex inUse;
  WorkerPool pool;
};
RowPool& row_pool() {
  static RowPool* pool = new RowPool;  // never destroyed (see above)
  return *pool;
}

// Runs work() on `workers` threads, the calling one among them.
template <class Work>
void fan_out_rows(uint64_t workers, Work& work) {
  if (workers <= 1) return work();
  RowPool& rows = row_pool();
  std::unique_lock<std::mutex> lock(rows.inUse, std::try_to_lock);
  if (lock.owns_lock()) {
    // Workers take rows as they come: one the system runs late finds none
    // left, and the job does not wait for it.
    rows.pool.run_helpers(static_cast<unsigned>(workers), [&](unsigned) { work(); });
    return;
  }
  ParallelFor(workers - 1, [&](uint64_t, uint64_t) { work(); });
  work();
}

// The result's memory. Every row is written whole by its kernel, so nothing
// is filled first. A large result (1 MiB or more) is mapped with its pages
// made present in the one call (MAP_POPULATE), here: left to fault in as the
// workers write their rows, the faults of a 12 MB result cost about 20 ms
// over the workers, half of it spinning on the page-table lock that
// neighbouring rows share. (Huge pages were tried: on this machine they cost
// from a fraction to several times the 4 KiB faults.) Raises std::bad_alloc
// when there is no memory for it.
class ResultBlock {
 public:
  explicit ResultBlock(uint64_t bytes) : bytes_(static_cast<size_t>(bytes)) {
    constexpr size_t kFewestMappedBytes = size_t{1} << 20;
    if (bytes_ >= kFewestMappedBytes) {
      void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      if (p != MAP_FAILED) {
        mapped_ = static_cast<uint8_t*>(p);
        return;
      }
    }
    owned_.reset(new uint8_t[bytes_]);
  }
  ~ResultBlock() {
    if (mapped_ != nullptr) ::munmap(mapped_, bytes_);
  }
  ResultBlock(const ResultBlock&) = delete;
  ResultBlock& operator=(const ResultBlock&) = delete;
  uint8_t* data() const { return mapped_ != nullptr ? mapped_ : owned_.get(); }

 private:
  size_t bytes_;
  uint8_t* mapped_ = nullptr;
  std::unique_ptr<uint8_t[]> owned_;
};

// Computes every result row. Workers take rows in order from a shared counter,
// raise the progress to (r / outH) x 0.5 + 0.4 before each row r, read that
// row's band of source rows (all cell rows, or the one row the method
// samples) into their own buffer and compute it. Streaming the picture band by
// band keeps the reads in the workers' caches and needs no picture-sized
// buffer, whose page faults alone would cost more than the work. Rows left
// over when a worker thread could not be started are done here.
bool compute_rows(const MethodTraits& t, const Source& src, int fd, const KernelFactory& factory,
                  uint8_t* out) {
  const uint64_t rowBytes = static_cast<uint64_t>(src.width) * 4;
  std::atomic<int64_t> next{0};
  std::atomic<bool> failed{false};
  auto fail = [&] {
    failed.store(true);
    next.store(src.outH);
  };
  auto work = [&] {
    try {
      Source view = src;
      std::vector<uint8_t> band;
      std::unique_ptr<RowKernel> kernel;
      for (;;) {
        const int64_t r = next.fetch_add(1);
        if (r >= src.outH) return;
        raise_progress(t.method, (static_cast<double>(r) / static_cast<double>(src.outH)) * 0.5 + 0.4);
        const int64_t first = t.sampledRow != nullptr ? t.sampledRow(r, src.cell) : r * src.cell;
        const uint64_t bytes = rowBytes * static_cast<uint64_t>(t.sampledRow != nullptr ? 1 : src.cell);
        band.resize(bytes);
        if (!read_range(fd, band.data(), static_cast<uint64_t>(first) * rowBytes, bytes)) return fail();
        view.band = band.data();
        view.bandFirstRow = first;
        if (!kernel) kernel = factory(view);
        kernel->row(r, out + 4 * r * src.outW);
      }
    } catch (...) {
      fail();  // out of memory
    }
  };
  fan_out_rows(row_workers(src, t.sampledRow != nullptr), work);
  return !failed.load();
}

// Replaces the work file with the result: written under a temporary name in
// the same folder, then renamed over it, so a reader sees the picture or the
// whole result, never a part. On failure the work file is left as it was.
bool write_result(Method m, const std::string& path, mode_t mode, const uint8_t* data, uint64_t size) {
  std::string name = path + ".XXXXXX";
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.ok()) return false;
  set_progress(m, 0.95);
  bool ok = ::fchmod(fd.get(), mode & 0777) == 0;
  while (ok && size > 0) {
    // At most 1 MiB a call: the page cache takes one write of many MiB in
    // 2 MiB folios, whose allocation costs several times the copy here (a
    // 12 MB result: 3 to 30 ms in one call, 3 ms in 1 MiB calls).
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(size, uint64_t{1} << 20));
    const ssize_t put = ::write(fd.get(), data, want);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
      break;
    }
    data += put;
    size -= static_cast<uint64_t>(put);
  }
  ok = fd.close_checked() && ok;
  if (ok) ok = ::rename(name.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(name.c_str());
  return ok;
}

bool sizes_ok(int32_t width, int32_t height, int32_t cell) noexcept {
  return width >= 1 && height >= 1 && cell >= 1 && picture_size_ok(width, height);
}

// The job's steps; false means failed. Every buffer and file lives in this
// frame, so all is released before the caller publishes the final value.
bool job_steps(const MethodTraits& t, const std::string& path, int32_t width, int32_t height, int32_t cell) {
  const Method m = t.method;
  if (t.guard == SizeGuard::InJob && !sizes_ok(width, height, cell)) return false;

  std::vector<uint8_t> table;
  if (t.table != LookupTable::None) {
    if (!load_table(t.table, path, table)) return false;
    set_progress(m, 0.05);
  }

  struct stat st {};
  Fd in = open_regular(path, st);
  if (!in.ok()) return false;
  if (t.mark == OpenedMark::TenthOnOpen) set_progress(m, 0.1);
  if (t.mark == OpenedMark::TwentiethOnOpen) set_progress(m, 0.05);
  const uint64_t inBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  // Any other length means the file is not the picture the caller describes.
  if (static_cast<uint64_t>(st.st_size) != inBytes) return false;
  if (t.mark == OpenedMark::TenthAfterLengthCheck) set_progress(m, 0.1);
  // The pixels are read band by band as the rows are computed.
  set_progress(m, 0.2);

  Source src;
  src.width = width;
  src.height = height;
  src.cell = cell;
  src.outW = width / cell;
  src.outH = height / cell;
  src.table = table.empty() ? nullptr : table.data();
  if (src.outW == 0 || src.outH == 0) return false;
  set_progress(m, 0.3);

  const uint64_t outBytes = static_cast<uint64_t>(src.outW) * static_cast<uint64_t>(src.outH) * 4;
  const ResultBlock result(outBytes);
  set_progress(m, 0.4);
  const KernelFactory factory = t.prepare(src);
  if (!compute_rows(t, src, in.get(), factory, result.data())) return false;
  in.reset();
  table = {};

  set_progress(m, 0.9);
  return write_result(m, path, st.st_mode, result.data(), outBytes);
}

void run_job(const MethodTraits* t, std::string path, int32_t width, int32_t height, int32_t cell) noexcept {
  bool ok = false;
  try {
    ok = job_steps(*t, path, width, height, cell);
  } catch (...) {
    ok = false;  // out of memory and the like: the job fails, the process goes on
  }
  std::string().swap(path);
  set_progress(t->method, ok ? 1.0 : -1.0);
}

// Each method's job thread, started by its first launch and kept: it runs
// the jobs handed to it one after another (the busy guard lets no second job
// in while one runs) and sleeps in between. Never destroyed (see above).
struct Runner {
  std::mutex mutex;
  std::condition_variable wake;
  bool started = false;
  bool pending = false;
  const MethodTraits* traits = nullptr;
  std::string path;
  int32_t width = 0, height = 0, cell = 0;
};

Runner& runner_of(Method m) {
  static Runner* runners = new Runner[kMethodCount];
  return runners[static_cast<int>(m)];
}

[[noreturn]] void serve(Runner* r) {
  for (;;) {
    std::unique_lock<std::mutex> lock(r->mutex);
    r->wake.wait(lock, [r] { return r->pending; });
    r->pending = false;
    const MethodTraits* t = r->traits;
    std::string path = std::move(r->path);
    const int32_t w = r->width, h = r->height, c = r->cell;
    lock.unlock();
    run_job(t, std::move(path), w, h, c);
  }
}

// Hands the job to the method's thread, starting it the first time; false
// when the thread cannot be started or the path cannot be copied.
bool hand_over(const MethodTraits& t, const char* path, int32_t w, int32_t h, int32_t c) noexcept {
  try {
    Runner& r = runner_of(t.method);
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      r.path = path;
      r.traits = &t;
      r.width = w, r.height = h, r.cell = c;
      if (!r.started) {
        std::thread(serve, &r).detach();
        r.started = true;
      }
      r.pending = true;
    }
    r.wake.notify_one();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

double Launch(const MethodTraits& t, const char* path, double width, double height, double cell) noexcept {
  const Method m = t.method;
  const double p = progress_of(m).load();
  if (p >= 0.0 && p < 1.0) return 0.0;  // busy: the running job's value stays
  const int32_t w = arg_int(width), h = arg_int(height), c = arg_int(cell);
  if ((t.guard == SizeGuard::AtLaunch && !sizes_ok(w, h, c)) || path == nullptr) {
    set_progress(m, -1.0);
    return 0.0;
  }
  set_progress(m, 0.01);
  if (!hand_over(t, path, w, h, c)) {
    set_progress(m, -1.0);  // no thread (or no memory for the path): nothing runs
    return 0.0;
  }
  return 1.0;
}

double Poll(Method method) noexcept { return progress_of(method).load(); }

void SetProgressObserverForTesting(ProgressObserver observer) noexcept { g_observer.store(observer); }

}  // namespace tavrin::ext::resample