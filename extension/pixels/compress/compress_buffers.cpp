// CompressBuffers: compresses or decompresses 1 to 64 buffers into or out of
// compressed buffer frames, the chunks of all buffers shared out to a pool of
// worker threads that the library keeps across calls.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "api/compress.h"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "core/worker_pool.hpp"
#include "crc/crc.hpp"
#include "pixels/compress/frame.hpp"
#include "xpress/xpress.hpp"

namespace tavrin::ext {
namespace {

namespace xp = platform::xpress;
using Clock = std::chrono::steady_clock;

// Request block: header, then one 48-byte record per buffer.
constexpr uint64_t kRequestHead = TAVRIN_COMPRESS_REQUEST_SIZE;
constexpr uint64_t kRecordBytes = TAVRIN_COMPRESS_RECORD_SIZE;
constexpr uint32_t kMaxBuffers = TAVRIN_COMPRESS_MAX_BUFFERS;
constexpr uint64_t kRecSource = TAVRIN_COMPRESS_RECORD_SOURCE, kRecSourceBytes = TAVRIN_COMPRESS_RECORD_SOURCE_BYTES,
                   kRecDest = TAVRIN_COMPRESS_RECORD_DEST, kRecCapacity = TAVRIN_COMPRESS_RECORD_CAPACITY,
                   kRecOutput = TAVRIN_COMPRESS_RECORD_OUTPUT, kRecStatus = TAVRIN_COMPRESS_RECORD_STATUS,
                   kRecError = TAVRIN_COMPRESS_RECORD_ERROR;
// Compression inputs must leave room for a raw frame within kMaxBytes.
constexpr uint64_t kMaxCompressInput = frame::kMaxBytes - frame::kHeaderBytes;

constexpr int32_t kReady = TAVRIN_COMPRESS_STATUS_READY, kDone = TAVRIN_COMPRESS_STATUS_DONE,
                  kSizeOnly = TAVRIN_COMPRESS_STATUS_SIZE_ONLY, kTooLong = TAVRIN_COMPRESS_STATUS_TOO_LONG,
                  kTooSmall = TAVRIN_COMPRESS_STATUS_TOO_SMALL, kBadFrame = TAVRIN_COMPRESS_STATUS_BAD_FRAME,
                  kFailed = TAVRIN_COMPRESS_STATUS_FAILED, kNoMemory = TAVRIN_COMPRESS_STATUS_NO_MEMORY;

std::mutex g_compressLock;

// The call's log. Lines made before the file is open are kept in memory, in
// the order they were made, so that the caller opens the file (system calls
// that took a tenth of a short call) once it has taken its share of the
// chunks, while the other workers finish theirs. A call that ends first
// opens it as it ends.
class CallLog {
 public:
  CallLog() = default;
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;
  ~CallLog() { open(); }

  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void open();

 private:
  std::mutex mutex_;
  bool opened_ = false;
  std::string pending_;  // whole lines, each ending in a newline
  OperationDebugLog file_;
};

void CallLog::line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::unique_lock<std::mutex> lock(mutex_);
  if (opened_) {
    lock.unlock();
    file_.vline(format, args);
    va_end(args);
    return;
  }
  va_list again;
  va_copy(again, args);
  char text[512];
  const int n = std::vsnprintf(text, sizeof text, format, args);
  try {
    if (n >= static_cast<int>(sizeof text)) {
      std::string longer(static_cast<std::size_t>(n) + 1, '\0');
      std::vsnprintf(longer.data(), longer.size(), format, again);
      pending_.append(longer.data(), static_cast<std::size_t>(n));
    } else if (n > 0) {
      pending_.append(text, static_cast<std::size_t>(n));
    }
    pending_ += '\n';
  } catch (const std::bad_alloc&) {
    // The log is diagnostic only: the line is lost.
  }
  va_end(again);
  va_end(args);
}

void CallLog::open() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (opened_) return;
  opened_ = true;
  file_.open_append("CompressBuffers.log", "CompressBuffers", OperationDebugLog::Flush::AtClose);
  // The kept lines as one, the line's own newline ending the last.
  if (!pending_.empty()) file_.line("%.*s", static_cast<int>(pending_.size() - 1), pending_.data());
  pending_ = std::string();
}

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Range {
  uint64_t begin;
  uint64_t size;
  bool overlaps(const Range& o) const {
    return size != 0 && o.size != 0 && begin < o.begin + o.size && o.begin < begin + size;
  }
};

struct Chunk {
  uint32_t kind = 0;
  uint32_t stored = 0;
  uint32_t pattern = 0;
  uint32_t crc = 0;
  uint64_t payloadOffset = 0;               // where the payload starts in the frame
  std::unique_ptr<unsigned char[]> payload;  // compress, not in place: the XPRESS bytes of the chunk
  uint64_t streamAt = 0;                     // compress in place: where the codec writes the stream
  bool placed = false;                       // compress in place: the payload is at payloadOffset
};

struct Job {
  uint32_t index = 0;
  const unsigned char* source = nullptr;
  uint64_t sourceBytes = 0;
  unsigned char* dest = nullptr;
  uint64_t capacity = 0;
  uint64_t uncompressed = 0;
  uint32_t chunkSize = frame::kChunkSize;
  std::vector<Chunk> chunks;
  // Compress: the destination can hold the raw frame, so every chunk is
  // compressed straight into it, at its slot (see slot()) or at its place,
  // and the streams are moved to their places as the chunks are done.
  bool inPlace = false;
  bool wholeFrame = false;
  uint32_t codec = 0;
  uint32_t check = 0;
  Clock::time_point start;
  int32_t prepared = kReady;
  uint64_t outputBytes = 0;
  std::atomic<int32_t> status{0};
  std::atomic<uint32_t> windowsError{0};
  // Compress in place: chunks are given their places in order as soon as
  // every chunk before them is done (see place_ready()). Under placeLock:
  // which chunks are done, the first chunk without a place, and whether a
  // worker is placing.
  std::mutex placeLock;
  std::vector<unsigned char> done;
  std::size_t placedCount = 0;
  bool placing = false;
  uint64_t nextPlace = 0;  // where the next chunk's payload starts; the placing worker's alone

  uint64_t chunk_length(std::size_t i) const {
    const uint64_t begin = static_cast<uint64_t>(i) * chunkSize;
    return std::min<uint64_t>(chunkSize, uncompressed - begin);
  }
  // Where chunk i's stream is written during an in-place compression: the
  // place of its bytes in a raw frame. Slots never overlap one another or the
  // frame header, and a kept stream is shorter than its chunk.
  uint64_t slot(std::size_t i) const { return frame::kHeaderBytes + static_cast<uint64_t>(i) * chunkSize; }
  // The first failure of a buffer wins; only its thread records the error.
  void fail(int32_t code, uint32_t error = 0) {
    int32_t expected = 0;
    if (status.compare_exchange_strong(expected, code) && error != 0) windowsError.exchange(error);
  }
};

struct Task {
  uint32_t job;
  int64_t chunk;  // -1: decode of the whole frame
};

// The tasks of a call are taken from `next` in order; `finished` counts
// those done. Each on a cache line of its own: the caller watches the second
// at the end of the call while the workers still take from the first.
struct TaskCounters {
  alignas(64) std::atomic<uint64_t> next{0};
  alignas(64) std::atomic<uint64_t> finished{0};
};

// What a worker keeps across its tasks and across calls. The scratch is only
// ever written before it is read, so it is never cleared.
struct WorkerContext {
  std::unique_ptr<xp::PlainCompressor> compressor;
  std::unique_ptr<unsigned char[]> scratch;  // frame::kChunkSize bytes
};

// The library's workers and their contexts (worker k uses contexts[k]); used
// under g_compressLock only. The pool is declared last so that its threads
// are joined before the contexts go.
struct Workers {
  std::vector<WorkerContext> contexts;
  WorkerPool pool;
};

Workers& workers() {
  static Workers w;
  return w;
}

uint32_t load_u32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Repeats the 4 pattern bytes over n bytes, the last repetition cut short.
void fill_pattern(unsigned char* out, uint64_t n, uint32_t pattern) {
  unsigned char bytes[4];
  std::memcpy(bytes, &pattern, 4);
  if (bytes[0] == bytes[1] && bytes[0] == bytes[2] && bytes[0] == bytes[3]) {
    std::memset(out, bytes[0], n);
    return;
  }
  std::memcpy(out, bytes, std::min<uint64_t>(4, n));
  uint64_t done = std::min<uint64_t>(4, n);
  while (done < n) {
    const uint64_t take = std::min(done, n - done);
    std::memcpy(out + done, out, take);
    done += take;
  }
}

// Readies chunk i of a job for the codec, its stream going in place or into
// the worker's scratch; false for a chunk stored as a fill, which needs none.
bool begin_chunk(Job& job, std::size_t i, WorkerContext& ctx, xp::PlainJob& codec) {
  Chunk& entry = job.chunks[i];
  const unsigned char* p = job.source + static_cast<uint64_t>(i) * job.chunkSize;
  const uint64_t n = job.chunk_length(i);
  // A chunk that is its first 4 bytes over and over is stored as that pattern.
  if (n >= 4 && std::memcmp(p, p + 4, n - 4) == 0) {
    entry.kind = frame::kChunkFill;
    entry.stored = 0;
    entry.pattern = load_u32(p);
    entry.crc = 0;
    return false;
  }
  if (!ctx.compressor) ctx.compressor = std::make_unique<xp::PlainCompressor>();
  unsigned char* out = nullptr;
  if (job.inPlace) {
    // When every chunk before this one is placed and its place is not above
    // its slot, the stream is written at that place and never moved: no
    // other chunk can be placed before this one is done.
    entry.streamAt = job.slot(i);
    {
      const std::lock_guard<std::mutex> lock(job.placeLock);
      if (job.placedCount == i && job.nextPlace <= entry.streamAt) entry.streamAt = job.nextPlace;
    }
    out = job.dest + entry.streamAt;
  } else {
    if (!ctx.scratch) ctx.scratch = std::make_unique_for_overwrite<unsigned char[]>(frame::kChunkSize);
    out = ctx.scratch.get();
  }
  // A stream is kept only when it is shorter than the chunk.
  codec = {p, n, out, n - 1};
  return true;
}

// Records what the codec made of chunk i.
void end_chunk(Job& job, std::size_t i, const xp::PlainJob& codec) {
  Chunk& entry = job.chunks[i];
  if (codec.result == xp::Result::Ok) {
    entry.kind = frame::kChunkXpress;
    entry.stored = static_cast<uint32_t>(codec.written);
    if (!job.inPlace && job.dest != nullptr) {
      entry.payload = std::make_unique_for_overwrite<unsigned char[]>(codec.written);
      std::memcpy(entry.payload.get(), codec.dst, codec.written);
    }
  } else if (codec.result == xp::Result::InsufficientBuffer) {
    entry.kind = frame::kChunkRaw;
    entry.stored = static_cast<uint32_t>(codec.n);
  } else {
    job.fail(kFailed, xp::error_code(codec.result));
    return;
  }
  entry.pattern = 0;
  entry.crc = platform::crc32c(codec.src, codec.n);
}

// Gives chunk k of an in-place compression its place in the frame, after
// that of chunk k - 1, and puts its payload there unless that lies above its
// slot. A place at or below the slot is written while the chunks after it
// may still be compressing into their slots: it ends by the next slot (a
// payload, or the room of a stream written at its place, is no longer than
// its chunk). Nor does it reach the streams still waiting in lower slots: a
// chunk's place minus its slot only falls from chunk to chunk, so the chunks
// going up are the first ones, and the first place going down begins past
// the stream of the last going up. Those going up are moved once every chunk
// is done (place_payloads).
void place_chunk(Job& job, std::size_t k) {
  Chunk& c = job.chunks[k];
  c.payloadOffset = job.nextPlace;
  job.nextPlace += c.stored;
  if (c.payloadOffset > job.slot(k)) return;
  if (c.kind == frame::kChunkXpress && c.payloadOffset < c.streamAt)
    std::memmove(job.dest + c.payloadOffset, job.dest + c.streamAt, c.stored);
  if (c.kind == frame::kChunkRaw) std::memcpy(job.dest + c.payloadOffset, job.source + k * job.chunkSize, c.stored);
  c.placed = true;
}

// Marks chunk i of an in-place compression done and, when every chunk
// before it has its place, places it and the done chunks after it, while
// the stream of the one just made is still in this worker's cache. One
// worker places at a time; the others go on compressing.
void place_ready(Job& job, std::size_t i) {
  std::unique_lock<std::mutex> lock(job.placeLock);
  job.done[i] = 1;
  if (job.placing || i != job.placedCount) return;
  job.placing = true;
  while (job.placedCount < job.chunks.size() && job.done[job.placedCount] != 0) {
    const std::size_t k = job.placedCount;
    lock.unlock();
    place_chunk(job, k);
    lock.lock();
    ++job.placedCount;
  }
  job.placing = false;
}

// Compresses chunk i of a job. A failure counts against its own buffer only.
void compress_chunk(Job& job, std::size_t i, WorkerContext& ctx) {
  try {
    xp::PlainJob codec;
    if (begin_chunk(job, i, ctx, codec)) {
      codec.result = ctx.compressor->compress(codec.src, codec.n, codec.dst, codec.capacity, &codec.written);
      end_chunk(job, i, codec);
    }
    if (job.inPlace && job.status.load() >= 0) place_ready(job, i);
  } catch (const std::bad_alloc&) {
    job.fail(kNoMemory);
  } catch (...) {
    job.fail(kFailed);
  }
}

void decompress_chunk(Job& job, std::size_t i) {
  const Chunk& entry = job.chunks[i];
  unsigned char* out = job.dest + static_cast<uint64_t>(i) * job.chunkSize;
  const uint64_t n = job.chunk_length(i);
  const unsigned char* payload = job.source + entry.payloadOffset;
  switch (entry.kind) {
    case frame::kChunkFill:
      fill_pattern(out, n, entry.pattern);
      return;  // fill chunks carry no check value
    case frame::kChunkRaw:
      std::memcpy(out, payload, n);
      break;
    default: {
      std::size_t produced = 0;
      const xp::Result r = xp::plain_decompress(payload, entry.stored, out, n, &produced);
      if (r != xp::Result::Ok) {
        job.fail(kBadFrame, xp::error_code(r));
        return;
      }
      if (produced != n) {
        job.fail(kBadFrame);
        return;
      }
      break;
    }
  }
  if (platform::crc32c(out, n) != entry.crc) job.fail(kBadFrame);
}

void decode_whole_frame(Job& job, CallLog& log) {
  const unsigned char* body = job.source + frame::kHeaderBytes;
  const uint64_t bodyBytes = job.sourceBytes - frame::kHeaderBytes;
  if (job.codec == frame::kRaw) {
    if (job.uncompressed != 0) std::memcpy(job.dest, body, job.uncompressed);
  } else {
    std::size_t produced = 0;
    const xp::Result r = job.codec == frame::kXpress
                             ? xp::plain_decompress(body, bodyBytes, job.dest, job.uncompressed, &produced)
                             : xp::huffman_decompress(body, bodyBytes, job.dest, job.uncompressed, &produced);
    if (r != xp::Result::Ok || produced != job.uncompressed) {
      const uint32_t error = r == xp::Result::Ok ? 0 : xp::error_code(r);
      log.line("Buffer %u legacy decompress: error=%lu used=%llu expected=%llu", job.index,
               static_cast<unsigned long>(error), static_cast<unsigned long long>(produced),
               static_cast<unsigned long long>(job.uncompressed));
      job.fail(kBadFrame, error);
      return;
    }
  }
  if (platform::crc32(job.dest, job.uncompressed) != job.check) {
    job.fail(kBadFrame);
    return;
  }
  log.line("Buffer %u legacy frame (kind %u) decoded in %.1f ms", job.index, job.codec, ms_since(job.start));
}

void run_task(Job& job, const Task& task, bool compress, CallLog& log, WorkerContext& ctx) {
  if (job.status.load() < 0) return;
  if (compress) {
    compress_chunk(job, static_cast<std::size_t>(task.chunk), ctx);
    return;
  }
  try {
    if (task.chunk < 0) {
      decode_whole_frame(job, log);
    } else {
      decompress_chunk(job, static_cast<std::size_t>(task.chunk));
    }
  } catch (const std::bad_alloc&) {
    job.fail(kNoMemory);
  } catch (...) {
    job.fail(kFailed);
  }
}

void run_worker(std::vector<Job>& jobs, const std::vector<Task>& tasks, TaskCounters& counters, bool compress,
                CallLog& log, WorkerContext& ctx) {
  for (;;) {
    const uint64_t t = counters.next.fetch_add(1);
    if (t >= tasks.size()) break;
    run_task(jobs[tasks[t].job], tasks[t], compress, log, ctx);
    counters.finished.fetch_add(1, std::memory_order_release);
  }
}

// How long the caller, out of tasks, watches the other workers finish theirs
// (see watch_finish()): longer than a chunk takes on a busy core.
constexpr auto kCallerWatch = std::chrono::microseconds(500);

// Returns once every task is finished, or after kCallerWatch. The caller
// watches here rather than in the pool's wait, which sleeps after 20 us: a
// sleeping caller was woken about 30 us after the last worker ended (a
// sixth of a 500 x 500 decompression). A worker the system stops in its
// last chunk is left to the pool's wait.
void watch_finish(const TaskCounters& counters, uint64_t total) {
  const Clock::time_point deadline = Clock::now() + kCallerWatch;
  while (counters.finished.load(std::memory_order_acquire) < total) {
    for (int i = 0; i < 16; ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (Clock::now() >= deadline) return;
  }
}

void reject(CallLog& log, Job& job, const char* reason, int32_t status) {
  log.line("Buffer %u REJECT: %s (status=%d)", job.index, reason, status);
  job.prepared = status;
}

void prepare_compress(Job& job, CallLog& log) {
  if (job.sourceBytes >= kMaxCompressInput) {
    reject(log, job, "Compression input exceeds limit minus frame size", kTooLong);
    return;
  }
  job.uncompressed = job.sourceBytes;
  job.chunkSize = frame::kChunkSize;
  job.chunks.resize((job.sourceBytes + frame::kChunkSize - 1) / frame::kChunkSize);
  // A destination that holds the raw frame holds every frame of this input.
  job.inPlace = job.dest != nullptr && job.capacity >= frame::kHeaderBytes + job.sourceBytes;
  if (job.inPlace) job.done.assign(job.chunks.size(), 0);
  job.nextPlace = frame::kOffEntries + frame::kEntryBytes * job.chunks.size();
}

void prepare_decompress(Job& job, CallLog& log) {
  const unsigned char* f = job.source;
  const uint64_t len = job.sourceBytes;
  if (len < frame::kHeaderBytes) return reject(log, job, "Compressed input shorter than 24-byte frame", kBadFrame);
  if (std::memcmp(f, frame::kMagic, 4) != 0 || block_get<uint32_t>(f, frame::kOffReserved) != 0)
    return reject(log, job, "Invalid KVF1 magic/reserved field: wrong buffer or wrong mode", kBadFrame);
  job.codec = block_get<uint32_t>(f, frame::kOffCodec);
  job.uncompressed = block_get<uint64_t>(f, frame::kOffSize);
  job.check = block_get<uint32_t>(f, frame::kOffCheck);
  if (job.codec > frame::kChunked || job.uncompressed > frame::kMaxBytes)
    return reject(log, job, "Invalid codec or original size", kBadFrame);
  if ((job.codec == frame::kXpressHuffman || job.codec == frame::kXpress) && job.uncompressed == 0)
    return reject(log, job, "Compressed frame with zero original size", kBadFrame);
  if (job.codec == frame::kRaw && len != job.uncompressed + frame::kHeaderBytes)
    return reject(log, job, "Raw frame length mismatch", kBadFrame);
  job.outputBytes = job.uncompressed;
  if (job.dest == nullptr) {
    job.prepared = kSizeOnly;
    return;
  }
  if (job.capacity < job.uncompressed)
    return reject(log, job, "Destination smaller than original byte count", kTooSmall);
  if (job.codec != frame::kChunked) {
    job.wholeFrame = true;
    return;
  }
  if (len < frame::kOffEntries) return reject(log, job, "Chunked frame too short for its table header", kBadFrame);
  job.chunkSize = block_get<uint32_t>(f, frame::kOffChunkSize);
  const uint64_t count = block_get<uint32_t>(f, frame::kOffChunkCount);
  if (job.chunkSize < 1 || job.chunkSize > frame::kMaxChunkSize) return reject(log, job, "Invalid chunk size", kBadFrame);
  if (count != (job.uncompressed + job.chunkSize - 1) / job.chunkSize)
    return reject(log, job, "Chunk count does not match original size", kBadFrame);
  const uint64_t tableBytes = frame::kTableHeadBytes + frame::kEntryBytes * count;
  if (len - frame::kHeaderBytes < tableBytes)
    return reject(log, job, "Chunk table runs past the end of the frame", kBadFrame);
  if (platform::crc32c(f + frame::kOffChunkSize, tableBytes) != job.check)
    return reject(log, job, "Chunk table CRC32C mismatch", kBadFrame);
  job.chunks.resize(count);
  uint64_t offset = frame::kOffEntries + frame::kEntryBytes * count;
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* e = f + frame::kOffEntries + frame::kEntryBytes * i;
    Chunk& c = job.chunks[i];
    c.kind = load_u32(e + TAVRIN_COMPRESS_CHUNK_KIND);
    c.stored = load_u32(e + TAVRIN_COMPRESS_CHUNK_STORED);
    c.pattern = load_u32(e + TAVRIN_COMPRESS_CHUNK_PATTERN);
    c.crc = load_u32(e + TAVRIN_COMPRESS_CHUNK_CRC);
    const uint64_t n = job.chunk_length(i);
    const bool valid = (c.kind == frame::kChunkFill && c.stored == 0) || (c.kind == frame::kChunkRaw && c.stored == n) ||
                       (c.kind == frame::kChunkXpress && c.stored >= 1 && c.stored < n);
    if (!valid) return reject(log, job, "Invalid chunk entry", kBadFrame);
    c.payloadOffset = offset;
    if (c.stored > len - offset) return reject(log, job, "Chunk payload runs past the end of the frame", kBadFrame);
    offset += c.stored;
  }
  if (offset != len) return reject(log, job, "Frame length does not match its chunk table", kBadFrame);
}

// Puts every chunk's payload at its place in the frame, the first after the
// chunk table. In place, the chunks not yet placed are placed in order first
// (see place_chunk()); then those going up are moved in descending order, so
// that none overwrites a stream not yet moved, and raw chunks among them are
// copied from the source last, over whatever slots held.
void place_payloads(Job& job) {
  unsigned char* d = job.dest;
  const std::size_t count = job.chunks.size();
  if (!job.inPlace) {
    uint64_t at = job.nextPlace;
    for (std::size_t i = 0; i < count; ++i) {
      const Chunk& c = job.chunks[i];
      if (c.kind == frame::kChunkXpress) std::memcpy(d + at, c.payload.get(), c.stored);
      if (c.kind == frame::kChunkRaw) std::memcpy(d + at, job.source + i * job.chunkSize, c.stored);
      at += c.stored;
    }
    return;
  }
  for (; job.placedCount < count; ++job.placedCount) place_chunk(job, job.placedCount);
  for (std::size_t i = count; i-- > 0;) {
    const Chunk& c = job.chunks[i];
    if (!c.placed && c.kind == frame::kChunkXpress) std::memmove(d + c.payloadOffset, d + c.streamAt, c.stored);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Chunk& c = job.chunks[i];
    if (!c.placed && c.kind == frame::kChunkRaw) std::memcpy(d + c.payloadOffset, job.source + i * job.chunkSize, c.stored);
  }
}

// Writes the frame of a compressed buffer; returns its status.
int32_t finish_compress(Job& job, CallLog& log) {
  uint64_t stored = 0;
  unsigned fills = 0, xpress = 0, raws = 0;
  for (const Chunk& c : job.chunks) {
    stored += c.stored;
    fills += c.kind == frame::kChunkFill;
    xpress += c.kind == frame::kChunkXpress;
    raws += c.kind == frame::kChunkRaw;
  }
  const uint64_t count = job.chunks.size();
  const uint64_t tableBytes = frame::kTableHeadBytes + frame::kEntryBytes * count;
  const uint64_t chunkedBytes = tableBytes + stored;
  const bool raw = job.sourceBytes == 0 || chunkedBytes >= job.sourceBytes;
  const uint64_t frameBytes = frame::kHeaderBytes + (raw ? job.sourceBytes : chunkedBytes);
  job.outputBytes = frameBytes;
  if (job.dest == nullptr) return kSizeOnly;
  if (job.capacity < frameBytes) {
    log.line("Buffer %u REJECT: Destination smaller than frame (%llu < %llu) (status=-2)", job.index,
             static_cast<unsigned long long>(job.capacity), static_cast<unsigned long long>(frameBytes));
    return kTooSmall;
  }
  unsigned char* d = job.dest;
  std::memcpy(d, frame::kMagic, 4);
  block_put<uint64_t>(d, frame::kOffSize, job.sourceBytes);
  block_put<uint32_t>(d, frame::kOffReserved, 0);
  if (raw) {
    if (job.sourceBytes != 0) std::memcpy(d + frame::kHeaderBytes, job.source, job.sourceBytes);
    block_put<uint32_t>(d, frame::kOffCodec, frame::kRaw);
    block_put<uint32_t>(d, frame::kOffCheck, platform::crc32(job.source, job.sourceBytes));
    log.line("Buffer %u compress: rawBytes=%llu stored raw  %.1f ms", job.index,
             static_cast<unsigned long long>(job.sourceBytes), ms_since(job.start));
    return kDone;
  }
  place_payloads(job);
  block_put<uint32_t>(d, frame::kOffChunkSize, job.chunkSize);
  block_put<uint32_t>(d, frame::kOffChunkCount, static_cast<uint32_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const Chunk& c = job.chunks[i];
    unsigned char* e = d + frame::kOffEntries + frame::kEntryBytes * i;
    block_put<uint32_t>(e, TAVRIN_COMPRESS_CHUNK_KIND, c.kind);
    block_put<uint32_t>(e, TAVRIN_COMPRESS_CHUNK_STORED, c.stored);
    block_put<uint32_t>(e, TAVRIN_COMPRESS_CHUNK_PATTERN, c.pattern);
    block_put<uint32_t>(e, TAVRIN_COMPRESS_CHUNK_CRC, c.crc);
  }
  block_put<uint32_t>(d, frame::kOffCodec, frame::kChunked);
  block_put<uint32_t>(d, frame::kOffCheck, platform::crc32c(d + frame::kOffChunkSize, tableBytes));
  log.line("Buffer %u compress: rawBytes=%llu storedBytes=%llu chunks=%u (fill %u, xpress %u, raw %u)  %.1f ms",
           job.index, static_cast<unsigned long long>(job.sourceBytes), static_cast<unsigned long long>(frameBytes),
           static_cast<unsigned>(count), fills, xpress, raws, ms_since(job.start));
  return kDone;
}

int32_t finish_decompress(Job& job, CallLog& log) {
  if (!job.wholeFrame) {
    unsigned fills = 0, xpress = 0, raws = 0;
    for (const Chunk& c : job.chunks) {
      fills += c.kind == frame::kChunkFill;
      xpress += c.kind == frame::kChunkXpress;
      raws += c.kind == frame::kChunkRaw;
    }
    log.line("Buffer %u decompress: rawBytes=%llu storedBytes=%llu chunks=%u (fill %u, xpress %u, raw %u)  %.1f ms",
             job.index, static_cast<unsigned long long>(job.uncompressed),
             static_cast<unsigned long long>(job.sourceBytes), static_cast<unsigned>(job.chunks.size()), fills, xpress,
             raws, ms_since(job.start));
  }
  return kDone;
}

// Header and per-buffer checks; the reason of the first failure, or nullptr.
const char* validate(const Block& req, uint32_t count, uint64_t headerBytes, CallLog& log) {
  const Range header{reinterpret_cast<uintptr_t>(req.data()), headerBytes};
  std::vector<Range> sources(count), dests(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t rec = kRequestHead + kRecordBytes * i;
    sources[i] = {req.u64(rec + kRecSource), req.u64(rec + kRecSourceBytes)};
    dests[i] = {req.u64(rec + kRecDest), req.u64(rec + kRecCapacity)};
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Range& s = sources[i];
    const Range& d = dests[i];
    log.line("Buffer %u: source=0x%llX bytes=%llu destination=0x%llX capacity=%llu", i,
             static_cast<unsigned long long>(s.begin), static_cast<unsigned long long>(s.size),
             static_cast<unsigned long long>(d.begin), static_cast<unsigned long long>(d.size));
    if (s.size > frame::kMaxBytes || d.size > frame::kMaxBytes)
      return "Source length or destination capacity exceeds 2147483647";
    const bool sourceOk = s.size == 0 || (s.begin != 0 && s.size <= UINT64_MAX - s.begin);
    const bool destOk = d.begin == 0 ? d.size == 0 : d.size <= UINT64_MAX - d.begin;
    if (!sourceOk || !destOk) return "Null pointer with nonzero size, or overflowing address range";
    if (s.overlaps(header) || d.overlaps(header)) return "Buffer overlaps header";
    for (uint32_t j = 0; j < count; ++j) {
      if (d.overlaps(sources[j])) {
        log.line("Conflicting buffers: destination %u / source %u", i, j);
        return "Destination overlaps source";
      }
    }
    for (uint32_t j = 0; j < count; ++j) {
      if (j != i && d.overlaps(dests[j])) {
        log.line("Conflicting outputs: %u / %u", i, j);
        return "Destinations overlap";
      }
    }
  }
  return nullptr;
}

double compress_buffers(void* request) {
  std::lock_guard<std::mutex> lock(g_compressLock);
  const Clock::time_point callStart = Clock::now();
  CallLog log;
  log.line("Build: %s %s; mode 0=decompress, 1=compress", __DATE__, __TIME__);
  log.line("Header pointer=%p", request);
  if (request == nullptr) {
    log.line("RETURN -1: %s", "Null header pointer");
    return -1;
  }
  Block req(request);
  const uint32_t headerBytes = req.u32(TAVRIN_COMPRESS_REQUEST_HEADER_BYTES), version = req.u32(TAVRIN_COMPRESS_REQUEST_VERSION),
                 mode = req.u32(TAVRIN_COMPRESS_REQUEST_MODE), count = req.u32(TAVRIN_COMPRESS_REQUEST_COUNT);
  log.line("Header: bytes=%u version=%u mode=%u count=%u", headerBytes, version, mode, count);
  const char* reason = nullptr;
  if (version != 1) {
    reason = "Version must be 1";
  } else if (mode > 1) {
    reason = "Mode must be 0 (decompress) or 1 (compress)";
  } else if (count < 1 || count > kMaxBuffers) {
    reason = "Buffer count must be 1..64";
  } else if (headerBytes != kRequestHead + kRecordBytes * count) {
    reason = "Header bytes must equal 16 + 48 * count";
  } else {
    reason = validate(req, count, headerBytes, log);
  }
  if (reason != nullptr) {
    log.line("RETURN -1: %s", reason);
    return -1;
  }
  const bool compress = mode == 1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t rec = kRequestHead + kRecordBytes * i;
    req.set_u64(rec + kRecOutput, 0);
    req.set_i32(rec + kRecStatus, 0);
    req.set_u32(rec + kRecError, 0);
  }

  std::vector<Job> jobs;
  std::vector<Task> tasks;
  Workers& shared = workers();
  unsigned wanted = 1;
  try {
    jobs = std::vector<Job>(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t rec = kRequestHead + kRecordBytes * i;
      Job& job = jobs[i];
      job.index = i;
      job.source = req.ptr<const unsigned char>(rec + kRecSource);
      job.sourceBytes = req.u64(rec + kRecSourceBytes);
      job.dest = req.ptr<unsigned char>(rec + kRecDest);
      job.capacity = req.u64(rec + kRecCapacity);
    }
    for (Job& job : jobs) {
      job.start = Clock::now();
      try {
        compress ? prepare_compress(job, log) : prepare_decompress(job, log);
      } catch (const std::bad_alloc&) {
        reject(log, job, "memory allocation failed while preparing", kNoMemory);
      }
    }
    for (const Job& job : jobs)
      if (job.prepared == kReady && job.wholeFrame) tasks.push_back({job.index, -1});
    for (const Job& job : jobs)
      if (job.prepared == kReady && !job.wholeFrame)
        for (std::size_t c = 0; c < job.chunks.size(); ++c) tasks.push_back({job.index, static_cast<int64_t>(c)});
    unsigned hardware = LogicalProcessorCount();
    if (hardware <= 1) hardware = 1;
    wanted = static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(hardware, tasks.size())));
    if (shared.contexts.size() < wanted) shared.contexts.resize(wanted);
  } catch (const std::bad_alloc&) {
    log.line("RETURN -1: memory allocation failed during setup");
    for (uint32_t i = 0; i < count; ++i) req.set_i32(kRequestHead + kRecordBytes * i + kRecStatus, kNoMemory);
    return -1;
  }
  const double setupMs = ms_since(callStart);
  const Clock::time_point workStart = Clock::now();

  // The chunks are shared out through the counter, so the call ends once the
  // caller's share and every worker that came in time are done: a worker the
  // system wakes after the last chunk was taken is not waited for.
  TaskCounters counters;
  const unsigned running = shared.pool.run_helpers(wanted, [&](unsigned k) {
    run_worker(jobs, tasks, counters, compress, log, shared.contexts[k]);
    if (k == 0) {
      log.open();
      watch_finish(counters, tasks.size());
    }
  });
  if (running < wanted) log.line("Could not start all worker threads -- continuing with %u", running);
  const double workMs = ms_since(workStart);
  const Clock::time_point finishStart = Clock::now();

  bool anyFailed = false;
  for (Job& job : jobs) {
    int32_t status = job.prepared;
    if (status == kReady) {
      status = job.status.load();
      if (status < 0) {
        log.line("Buffer %u REJECT: %s (status=%d)", job.index,
                 compress ? "Chunk compression failed" : "Chunk decode or CRC32C check failed", status);
      } else {
        try {
          status = compress ? finish_compress(job, log) : finish_decompress(job, log);
        } catch (...) {
          status = kFailed;
        }
      }
    }
    const uint64_t rec = kRequestHead + kRecordBytes * job.index;
    const uint32_t error = job.windowsError.load();
    req.set_u64(rec + kRecOutput, job.outputBytes);
    req.set_i32(rec + kRecStatus, status);
    if (error != 0) req.set_u32(rec + kRecError, error);
    anyFailed = anyFailed || status < 0;
    log.line("Buffer %u result: status=%d outputBytes=%llu WindowsError=%u", job.index, status,
             static_cast<unsigned long long>(job.outputBytes), error);
  }
  const int result = anyFailed ? -1 : 1;
  log.line("Workers: %u, tasks: %llu  |  setup %.1f ms, work %.1f ms, finish %.1f ms", running,
           static_cast<unsigned long long>(tasks.size()), setupMs, workMs, ms_since(finishStart));
  log.line("RETURN %d  total %.1f ms", result, ms_since(callStart));
  return result;
}

}  // namespace
}  // namespace tavrin::ext

TAVRIN_EXPORT double CompressBuffers(void* request) {
  return tavrin::ext::guarded(-1.0, [&] { return tavrin::ext::compress_buffers(request); });
}
