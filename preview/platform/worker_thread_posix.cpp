/*
 * Runs a job on a new pthread with the requested stack size and joins it before returning. The
 * name, body and context reach the thread through a Start on the caller's stack, which stays valid
 * because of that join.
 */
#include "preview/platform/worker_thread.h"

#include <pthread.h>

#include <cstring>

namespace orvane::preview::platform {
namespace {

struct Start {
  const char* name;
  ThreadBody body;
  void* context;
};

void* thread_main(void* raw) {
  const auto* start = static_cast<const Start*>(raw);
  // Linux keeps at most 15 characters of a thread name; a longer one is refused, not cut.
  char name[16] = {};
  // Copies at most 15 bytes, so the last byte of the zeroed array stays as the terminator.
  std::strncpy(name, start->name, sizeof name - 1);
  pthread_setname_np(pthread_self(), name);
  start->body(start->context);
  return nullptr;
}

std::string error_text(int code) {
  char buffer[256] = {};
  // This strerror_r returns the text's address, which need not be buffer.
  return strerror_r(code, buffer, sizeof buffer);
}

}  // namespace

SystemResult<void> run_on_named_thread(const char* name, size_t stack_bytes, ThreadBody body, void* context) {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(error_text(rc));
  if (const int rc = pthread_attr_setstacksize(&attr, stack_bytes); rc != 0) {
    pthread_attr_destroy(&attr);
    return std::unexpected(error_text(rc));
  }
  Start start{name, body, context};
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, thread_main, &start);
  // The attributes matter only while the thread is created, so they are released before the result
  // is checked, on both paths.
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(error_text(rc));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace orvane::preview::platform
