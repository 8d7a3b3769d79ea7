#pragma once
// Stretches of code that the thread checker (ThreadSanitizer) neither checks nor learns an order
// of threads from. The station clock's own lock would otherwise order every two threads that
// read the time or sleep, and so hide the races between them that only their timing keeps
// apart. Outside a thread-checker build these are empty. Internal to platform/.

#if defined(__SANITIZE_THREAD__)
#define STATION_THREAD_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define STATION_THREAD_CHECKER 1
#endif
#endif

#ifdef STATION_THREAD_CHECKER
// The checker's run-time library provides these.
extern "C" {
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
void AnnotateIgnoreSyncBegin(const char* file, int line);
void AnnotateIgnoreSyncEnd(const char* file, int line);
}
#endif

namespace platform::clock_detail {

// The calling thread's reads, writes, locks and unlocks are hidden from the checker from Begin
// to End; stretches nest.
inline void BeginUnseenStretch() {
#ifdef STATION_THREAD_CHECKER
  AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
  AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
  AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
#endif
}
inline void EndUnseenStretch() {
#ifdef STATION_THREAD_CHECKER
  AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
  AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
  AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}

// An unseen stretch from construction to destruction.
class UnseenByThreadChecker {
 public:
  UnseenByThreadChecker() { BeginUnseenStretch(); }
  ~UnseenByThreadChecker() { EndUnseenStretch(); }
  UnseenByThreadChecker(const UnseenByThreadChecker&) = delete;
  UnseenByThreadChecker& operator=(const UnseenByThreadChecker&) = delete;
};

// Inside an unseen stretch: what the checker must see after all (a caller's own lock).
class SeenByThreadChecker {
 public:
  SeenByThreadChecker() { EndUnseenStretch(); }
  ~SeenByThreadChecker() { BeginUnseenStretch(); }
  SeenByThreadChecker(const SeenByThreadChecker&) = delete;
  SeenByThreadChecker& operator=(const SeenByThreadChecker&) = delete;
};

}  // namespace platform::clock_detail
