// The heap a piece of a test takes: every block handed out or taken back
// (on any thread, Qt's included) between Start and Stop, counted through
// the address sanitizer's hooks. The test tree has them; other builds have
// no counts (Available is false) and the tests that need them skip.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's run-time library (its header is not installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);
#endif

namespace ht::test {

class THeapPeak {
 public:
  // Whether this build counts at all (tests skip where it does not).
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kCounted = true;
#else
  static constexpr bool kCounted = false;
#endif
  // Whether the counting hooks are in place (false where nothing counts).
  static bool Available() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
#else
    return false;
#endif
  }
  // Counts from nothing in use.
  static void Start() {
    LiveBytes = 0;
    PeakBytes = 0;
    On = true;
  }
  // The most in use at once since Start.
  static int64_t Stop() {
    On = false;
    return PeakBytes;
  }
  // What of it was still in use at Stop.
  static int64_t Live() { return LiveBytes; }
  static int64_t Peak() { return PeakBytes; }

 private:
#if defined(__SANITIZE_ADDRESS__)
  static void OnMalloc(const volatile void*, size_t Size) {
    if (!On.load(std::memory_order_relaxed)) return;
    const int64_t live = LiveBytes.fetch_add(int64_t(Size), std::memory_order_relaxed) + int64_t(Size);
    int64_t peak = PeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !PeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
  }
  static void OnFree(const volatile void* P) {
    if (!On.load(std::memory_order_relaxed) || !P) return;
    LiveBytes.fetch_sub(int64_t(__sanitizer_get_allocated_size(P)), std::memory_order_relaxed);
  }
#endif
  static inline std::atomic<bool> On{false};
  static inline std::atomic<int64_t> LiveBytes{0}, PeakBytes{0};
};

}  // namespace ht::test
