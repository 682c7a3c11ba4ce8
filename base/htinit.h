// Start-up and shut-down of the engine, and the host interface through which
// an application replaces process-wide services.
//
// HtInitialize installs, in this order: the host (or the headless default
// host), the system-colour resolver and the compression service of markup/,
// then the start-up function of every unit the caller links (canvas/ and the
// subsystems above it), sorted by their place in the subsystem order.
// HtFinalize runs the units' shut-down functions in reverse order and puts
// the defaults back. Code that runs without HtInitialize (tests, tools) sees
// the headless defaults.
//
// A later subsystem that needs services of the host declares its own small
// interface and looks for it on the host (dynamic_cast of HtHost()), so this
// interface never names a type of a higher subsystem.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "base/htutils_zip.h"

namespace ht {

class IHtHost {
 public:
  virtual ~IHtHost() = default;
  // The colour of a system-colour index (see DefaultSysColor).
  virtual uint32_t SysColor(int32_t Index);
  // The compression service; a TDefZipImplementation here.
  virtual std::shared_ptr<IHtZipImplementation> Compression();
  // A monotonic clock in nanoseconds (std::chrono::steady_clock here). Called
  // from background threads: an override must be thread-safe.
  virtual int64_t ClockNanoseconds();
  // Diagnostic output of background work, one line per call (stderr here).
  // Called from background threads: an override must be thread-safe.
  virtual void DebugOutput(std::string_view Text);
};

// One subsystem's part of the lifecycle. Order is its place in the subsystem
// order (markup 1, css 2, canvas 3, ...); the functions may be null.
struct THtUnit {
  const char* Name;
  int Order;
  void (*Initialize)(IHtHost& Host);
  void (*Finalize)();
};

// Installs Host (null: the headless default host, which stays owned by the
// engine) and starts Units in their order. The host must live until
// HtFinalize. Calling it again finalizes the previous start first.
void HtInitialize(IHtHost* Host = nullptr, std::initializer_list<const THtUnit*> Units = {});
// Stops the started units in reverse order and restores the defaults.
// Without a preceding HtInitialize it does nothing.
void HtFinalize();
// The installed host; the headless default host outside HtInitialize /
// HtFinalize. Never null.
IHtHost& HtHost();

}  // namespace ht
