#include "base/htinit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "base/htutils_colors.h"

namespace ht {

uint32_t IHtHost::SysColor(int32_t Index) { return DefaultSysColor(Index); }

std::shared_ptr<IHtZipImplementation> IHtHost::Compression() {
  return std::make_shared<TDefZipImplementation>();
}

int64_t IHtHost::ClockNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void IHtHost::DebugOutput(std::string_view Text) {
  // One write per line, so lines of different threads do not interleave.
  std::string line(Text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

namespace {

struct TLifecycle {
  std::recursive_mutex lock;  // a unit's start-up may ask for the host
  std::atomic<IHtHost*> host{nullptr};
  std::vector<const THtUnit*> started;
  bool initialized = false;
};

TLifecycle& Lifecycle() {
  static TLifecycle lifecycle;
  return lifecycle;
}

IHtHost& DefaultHost() {
  static IHtHost host;
  return host;
}

// The resolver installed for a host: the colour comes from the host.
uint32_t HostSysColor(int32_t Index) { return HtHost().SysColor(Index); }

void FinalizeLocked(TLifecycle& l) {
  if (!l.initialized) return;
  // Units stop in reverse order; one that fails does not keep the others
  // from stopping, and shut-down never throws.
  while (!l.started.empty()) {
    const THtUnit* unit = l.started.back();
    l.started.pop_back();
    try {
      if (unit->Finalize) unit->Finalize();
    } catch (...) {
    }
  }
  SetSysColorResolver(nullptr);
  THtZIP::RegisterImplementation(nullptr);
  l.host.store(nullptr);
  l.initialized = false;
}

}  // namespace

IHtHost& HtHost() {
  IHtHost* host = Lifecycle().host.load();
  return host ? *host : DefaultHost();
}

void HtInitialize(IHtHost* Host, std::initializer_list<const THtUnit*> Units) {
  TLifecycle& l = Lifecycle();
  std::lock_guard guard(l.lock);
  FinalizeLocked(l);
  l.host.store(Host);
  l.initialized = true;
  SetSysColorResolver(Host ? &HostSysColor : nullptr);
  THtZIP::RegisterImplementation(HtHost().Compression());
  std::vector<const THtUnit*> units;
  for (const THtUnit* unit : Units)
    if (unit) units.push_back(unit);
  std::stable_sort(units.begin(), units.end(), [](const THtUnit* a, const THtUnit* b) { return a->Order < b->Order; });
  try {
    for (const THtUnit* unit : units) {
      if (unit->Initialize) unit->Initialize(HtHost());
      l.started.push_back(unit);
    }
  } catch (...) {
    FinalizeLocked(l);  // what started is stopped again
    throw;
  }
}

void HtFinalize() {
  TLifecycle& l = Lifecycle();
  std::lock_guard guard(l.lock);
  FinalizeLocked(l);
}

}  // namespace ht
