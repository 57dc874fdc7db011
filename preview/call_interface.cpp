/*
 * Turns a UTF-16 path into a drawing's scene for C callers, running each read on a worker thread.
 * parse_with_loader checks the arguments, hands path, callback and loader over in a WorkerJob, and
 * reads the job's outcome once the thread has ended. Failures come back as negative codes with a
 * last-error text. A returned scene belongs to the caller, who releases it with preview_free.
 */
#include "preview/call_interface.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "preview/last_error.h"
#include "preview/load_input.h"
#include "preview/platform/worker_thread.h"
#include "preview/utf16.h"

namespace orvane::preview {
namespace {

// Where the terminating zero is, or none when the first 32768 units hold none.
std::optional<size_t> path_length(const char16_t* path) {
  // The bound is inclusive: 32767 units with their zero at index 32767 still pass. The scan stops
  // at the first zero, so nothing beyond a shorter path's terminator is read.
  for (size_t i = 0; i <= kMaxPathUnits; ++i) {
    if (path[i] == u'\0') return i;
  }
  return std::nullopt;
}

std::filesystem::path native_path(std::u16string_view units) {
#ifdef _WIN32
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return std::filesystem::path(std::wstring(units.begin(), units.end()));
#else
  return std::filesystem::path(wtf8_from_utf16(units));
#endif
}

// What travels between the caller and its parse worker. The worker fills exactly one outcome; a
// worker that ended through a failure its own guard did not catch leaves none.
struct WorkerJob {
  std::optional<std::filesystem::path> path;
  PreviewProgressFn progress = nullptr;
  InputLoader loader = nullptr;

  enum class Outcome { None, Scene, Message, CaughtFailure };
  Outcome outcome = Outcome::None;
  std::optional<CadTqDocument> scene;
  std::string message;
};

void parse_worker_guarded(WorkerJob& job) {
  // The worker's own copy of the path goes away whatever the read did.
  std::filesystem::path path = std::move(*job.path);
  job.path.reset();
  try {
    TextResult<CadTqDocument> read = job.loader(path, job.progress);
    if (read) {
      // The outcome is set only after the scene is in place, so a throw while storing it ends as
      // CaughtFailure.
      job.scene.emplace(std::move(*read));
      job.outcome = WorkerJob::Outcome::Scene;
    } else {
      job.message = std::move(read.error());
      job.outcome = WorkerJob::Outcome::Message;
    }
  } catch (...) {
    job.scene.reset();
    job.outcome = WorkerJob::Outcome::CaughtFailure;
  }
}

// An exception must not leave a thread's entry function. This outer guard covers what lies outside
// the inner try, such as taking the path, and leaves None, which the caller reports as -5.
void parse_worker_main(void* raw) noexcept {
  auto* job = static_cast<WorkerJob*>(raw);
  try {
    parse_worker_guarded(*job);
  } catch (...) {
    job->outcome = WorkerJob::Outcome::None;
  }
}

}  // namespace

TextResult<std::filesystem::path> path_from_utf16(const char16_t* path) {
  if (path == nullptr) return std::unexpected(std::string("Invalid path"));
  const std::optional<size_t> length = path_length(path);
  if (!length) return std::unexpected(std::string("Path is too long"));
  return native_path(std::u16string_view(path, *length));
}

int32_t parse_with_loader(const char16_t* path, CadTqDocument** out, PreviewProgressFn progress,
                          InputLoader loader) noexcept {
  // The result pointer is written only once both arguments are known to be set: -1 leaves it as it
  // was, while every later failure leaves it null.
  if (path == nullptr || out == nullptr) {
    set_last_error("Invalid argument");
    return -1;
  }
  *out = nullptr;
  try {
    const std::optional<size_t> length = path_length(path);
    if (!length) {
      set_last_error("Path is too long");
      return -2;
    }
    // The worker writes to this local through a raw pointer, so the call below must not return
    // before the worker has finished.
    WorkerJob job;
    job.path = native_path(std::u16string_view(path, *length));
    job.progress = progress;
    job.loader = loader;
    platform::SystemResult<void> ran =
        platform::run_on_named_thread(kWorkerThreadName, kWorkerStackBytes, parse_worker_main, &job);
    if (!ran) {
      set_last_error("Unable to start ZQV preview worker: " + ran.error());
      return -4;
    }
    switch (job.outcome) {
      // If the allocation throws, the outer catch returns -5 and the caller's pointer is still
      // null.
      case WorkerJob::Outcome::Scene:
        *out = new CadTqDocument(std::move(*job.scene));
        set_last_error("");
        return 0;
      case WorkerJob::Outcome::Message:
        set_last_error_owned(std::move(job.message));
        return -3;
      case WorkerJob::Outcome::CaughtFailure:
        set_last_error("ZQV preview parser rejected the drawing unexpectedly");
        return -5;
      case WorkerJob::Outcome::None:
        break;
    }
    set_last_error("ZQV preview worker terminated unexpectedly");
    return -5;
  } catch (...) {
    // Only the caller's own bookkeeping can get here (memory for the path or the result record).
    set_last_error("ZQV preview parser rejected the drawing unexpectedly");
    return -5;
  }
}

}  // namespace orvane::preview

extern "C" {

int32_t preview_parse(const char16_t* path, CadTqDocument** out) { return preview_parse_ex(path, out, nullptr); }

int32_t preview_parse_ex(const char16_t* path, CadTqDocument** out, PreviewProgressFn progress) {
  return orvane::preview::parse_with_loader(path, out, progress, orvane::preview::load_input);
}

// Pairs with the new in parse_with_loader; a null document does nothing.
void preview_free(CadTqDocument* document) { delete document; }

}  // extern "C"
