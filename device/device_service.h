#pragma once
// The real device service: reads phones through a DeviceTransport and writes layouts through the guarded pipeline
// (preflight, fresh read, drift check, encode, validate, payload shape, backup, write, settle, verify, rollback),
// keeping backups in a BackupStore and one apply-log line per attempt.
//
// Thread-safe: any operation may run on any thread, several at once. Writes to one phone never overlap: a second
// apply or restore for a phone waits until the first has ended (or its stop token is requested).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "device/apply_log.h"
#include "device/backup_store.h"
#include "device/clock.h"
#include "device/device_servicing.h"
#include "device/device_transport.h"
#include "layout/plist.h"

namespace gridloom {

// How the layout a phone shows compares with the one written.
namespace layout_comparison {
struct Same {
  bool operator==(const Same&) const = default;
};
// Apps went missing or appeared: "missing apps: <n>" or "unexpected apps appeared: <n>".
struct AppsChanged {
  std::string reason;
  bool operator==(const AppsChanged&) const = default;
};
// Same apps, another arrangement: "pageCount:<e>-><a>" and "orderChanged:<i>" lines.
struct Differences {
  std::vector<std::string> lines;
  bool operator==(const Differences&) const = default;
};
}  // namespace layout_comparison
using LayoutComparison = std::variant<layout_comparison::Same, layout_comparison::AppsChanged, layout_comparison::Differences>;

class DeviceService final : public DeviceServicing {
 public:
  struct Timing {
    std::chrono::milliseconds replyTimeout{10'000};
    std::chrono::milliseconds settleInterval{2'000};
    std::chrono::milliseconds settleTimeout{20'000};
  };

  // Computes the layout to write from the fresh snapshot of the phone.
  using TargetFunction = std::function<Layout(const Snapshot& fresh)>;

  DeviceService(std::shared_ptr<DeviceTransport> transport, BackupStore store);
  DeviceService(std::shared_ptr<DeviceTransport> transport, BackupStore store, Timing timing,
                std::shared_ptr<Clock> clock = nullptr);

  const BackupStore& store() const noexcept { return store_; }
  const ApplyLog& log() const noexcept { return log_; }
  const Timing& timing() const noexcept { return timing_; }
  bool allowUntested() const noexcept { return allowUntested_.load(); }
  void setAllowUntested(bool allow) noexcept { allowUntested_.store(allow); }

  std::vector<DeviceInfo> devices() override;
  PairingState pairingState(const std::string& udid) override;
  Snapshot readSnapshot(const std::string& udid, const ReadProgress& progress, std::stop_token stop = {}) override;
  Bytes iconPNG(const std::string& bundleID, const std::string& udid) override;
  std::vector<BackupInfo> backups(const std::string& udid) override;
  ApplyResult apply(const Layout& layout, const Snapshot& baseline, const StepProgress& progress,
                    std::stop_token stop = {}) override;
  ApplyResult restore(const BackupInfo& backup, const StepProgress& progress, std::stop_token stop = {}) override;
  Layout backupLayout(const BackupInfo& backup) override;

  // How many applies and restores wait for another one on the same phone to end.
  std::size_t waitingPipelines();
  // Why the last apply-log line that could not be written was lost, once: the failure is cleared as it is taken.
  // None while every line since the last take was written.
  std::optional<std::error_code> takeLogFailure();

  // The read without progress reports.
  Snapshot freshRead(const std::string& udid, std::stop_token stop = {});
  ApplyResult runPipeline(const TargetFunction& target, const Snapshot& baseline, bool driftCheck,
                          const StepProgress& progress, std::stop_token stop = {});
  // Re-reads the icon state every settleInterval until two reads in a row agree or settleTimeout has passed;
  // returns the last read, decoded.
  Layout settle(const std::string& udid, const std::vector<InstalledApp>& installed, std::stop_token stop = {});

  static LayoutComparison compareLayouts(const Layout& expected, const Layout& actual);
  // Throws DeviceError::transport when an encoded payload is not in the phone's dictionary form.
  static void checkPayloadShape(const PlistDictionary& payload);
  // The layout a restore writes: the backup, without apps deleted since, with web apps and web clips added since.
  static Layout restoreTarget(const Snapshot& current, const BackupStore::Loaded& backup);
  static std::vector<HomeItem> removingApps(const std::set<std::string>& bundleIDs, const std::vector<HomeItem>& items);

  // The fallback profile of a phone whose profile cannot be read.
  static DeviceProfile fallbackProfile();

 private:
  class PhoneLock;
  Snapshot read(const std::string& udid, const ReadProgress* progress, std::stop_token stop);
  ApplyResult pipelineSteps(const TargetFunction& target, const Snapshot& baseline, bool driftCheck,
                            const StepProgress& progress, std::stop_token stop, ApplyLog::Entry& fields);
  // Settle, verify and, where apps changed, roll back; never throws and never stops early.
  ApplyResult afterWrite(const Layout& wanted, const Layout& current, const std::vector<InstalledApp>& installed,
                         const BackupInfo& backup, const StepProgress& progress, ApplyLog::Entry& fields);

  std::shared_ptr<DeviceTransport> transport_;
  BackupStore store_;
  ApplyLog log_;
  Timing timing_;
  std::shared_ptr<Clock> clock_;
  std::atomic<bool> allowUntested_{false};

  // Phones with a pipeline running.
  std::mutex busyMutex_;
  std::condition_variable_any busyChanged_;
  std::set<std::string> busy_;
  std::size_t waiting_ = 0;

  std::mutex logMutex_;
  std::optional<std::error_code> logFailure_;
  void appendToLog(const ApplyLog::Entry& fields);
};

}  // namespace gridloom
