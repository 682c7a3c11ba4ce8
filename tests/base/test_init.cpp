#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/htinit.h"
#include "base/htutils_colors.h"
#include "base/htutils_zip.h"

using namespace ht;

namespace {

struct TIdentityZip : IHtZipImplementation {
  THtBytes Compress(std::span<const uint8_t> d, bool) override { return THtBytes(d.begin(), d.end()); }
  THtBytes Decompress(std::span<const uint8_t> d) override { return THtBytes(d.begin(), d.end()); }
};

struct TTestHost : IHtHost {
  std::shared_ptr<IHtZipImplementation> zip = std::make_shared<TIdentityZip>();
  uint32_t SysColor(int32_t Index) override { return 0xFF000000u | uint32_t(Index); }
  std::shared_ptr<IHtZipImplementation> Compression() override { return zip; }
};

// Records the order in which units start and stop.
std::string gLog;

}  // namespace

TEST(Lifecycle, HostServicesAndUnitOrder) {
  ASSERT_EQ(&HtHost(), &HtHost());  // a default host outside the lifecycle
  IHtHost* defaultHost = &HtHost();
  TTestHost host;
  const THtUnit late{"late", 5, [](IHtHost&) { gLog += "+late"; }, [] { gLog += "-late"; }};
  const THtUnit early{"early", 2, [](IHtHost& h) { gLog += dynamic_cast<TTestHost*>(&h) ? "+early" : "?"; },
                      [] { gLog += "-early"; }};
  gLog.clear();
  HtInitialize(&host, {&late, &early});
  EXPECT_EQ(gLog, "+early+late");  // by their place in the subsystem order
  EXPECT_EQ(&HtHost(), &host);
  EXPECT_EQ(GetSysColorResolver()(7), 0xFF000007u);
  EXPECT_EQ(THtZIP::Implementation(), host.zip);

  HtFinalize();
  EXPECT_EQ(gLog, "+early+late-late-early");
  EXPECT_EQ(&HtHost(), defaultHost);
  EXPECT_EQ(GetSysColorResolver(), &DefaultSysColor);
  EXPECT_NE(dynamic_cast<TDefZipImplementation*>(THtZIP::Implementation().get()), nullptr);
  HtFinalize();  // a second shut-down does nothing
  EXPECT_EQ(gLog, "+early+late-late-early");
}

TEST(Lifecycle, DefaultHostAndFailedStart) {
  HtInitialize();
  EXPECT_EQ(GetSysColorResolver(), &DefaultSysColor);
  EXPECT_NE(dynamic_cast<TDefZipImplementation*>(THtZIP::Implementation().get()), nullptr);

  // Initializing again stops what the first start began; a unit that fails
  // to start stops the units started before it, and the error comes through.
  const THtUnit first{"first", 1, [](IHtHost&) { gLog += "+first"; }, [] { gLog += "-first"; }};
  const THtUnit broken{"broken", 2, [](IHtHost&) { throw std::runtime_error("no fonts"); }, [] { gLog += "-broken"; }};
  TTestHost host;
  gLog.clear();
  EXPECT_THROW(HtInitialize(&host, {&broken, &first}), std::runtime_error);
  EXPECT_EQ(gLog, "+first-first");
  EXPECT_NE(&HtHost(), &host);
  EXPECT_EQ(GetSysColorResolver(), &DefaultSysColor);
  HtFinalize();
}

TEST(Lifecycle, DefaultClockAndDebugOutput) {
  IHtHost& host = HtHost();
  const int64_t first = host.ClockNanoseconds();
  EXPECT_GE(host.ClockNanoseconds(), first);  // monotonic
  testing::internal::CaptureStderr();
  host.DebugOutput("HtAnimationThread: boom");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "HtAnimationThread: boom\n");
}
