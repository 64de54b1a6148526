#pragma once
// A device service for tests and developer runs whose answers the caller sets, and whose slow calls (read, icon,
// apply, restore) can be held open until the caller completes them. Thread-safe: the model calls it on worker
// threads while the test drives it from the GUI thread.
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/device_servicing.h"

namespace gridloom {

// A barrier a worker call waits at while it is held.
class FakeGate {
 public:
  void hold();
  // Lets waiting and later calls through.
  void release();
  // Blocks the caller until `count` calls in total have arrived at the gate.
  void waitForArrivals(int count);
  int arrivals() const;
  // Called by the service: waits while held.
  void pass();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int arrivals_ = 0;
};

class FakeDeviceService final : public DeviceServicing {
 public:
  FakeGate readGate;
  FakeGate iconGate;
  FakeGate writeGate;  // apply and restore

  void setDevices(std::vector<DeviceInfo> devices);
  void setPairing(const std::string& udid, PairingState state);
  // The snapshot the next reads answer (its raw icon state is what the model decodes).
  void setSnapshot(Snapshot snapshot);
  void setReadError(std::exception_ptr error);
  void setBackups(std::vector<BackupInfo> backups);
  // What backupLayout answers for a backup; one without a layout set cannot be read.
  void setBackupLayout(const std::string& backupID, Layout layout);
  void setIcon(const std::string& bundleID, Bytes png);
  void setIconError(std::exception_ptr error);
  // The steps apply and restore report (before waiting at the write gate), then their outcome.
  void setWriteSteps(std::vector<ApplyStep> steps);
  void setWriteResult(ApplyResult result);
  void setWriteError(std::exception_ptr error);

  int readCount() const;
  int iconCount(const std::string& bundleID) const;
  int applyCount() const;
  int restoreCount() const;
  std::optional<Layout> lastAppliedLayout() const;
  // Calls the progress handler of the last apply or restore again, as a service might after it returned.
  void reportLate(ApplyStep step);

  std::vector<DeviceInfo> devices() override;
  PairingState pairingState(const std::string& udid) override;
  Snapshot readSnapshot(const std::string& udid, const ReadProgress& progress, std::stop_token stop = {}) override;
  Bytes iconPNG(const std::string& bundleID, const std::string& udid) override;
  ApplyResult apply(const Layout& layout, const Snapshot& baseline, const StepProgress& progress,
                    std::stop_token stop = {}) override;
  std::vector<BackupInfo> backups(const std::string& udid) override;
  ApplyResult restore(const BackupInfo& backup, const StepProgress& progress, std::stop_token stop = {}) override;
  Layout backupLayout(const BackupInfo& backup) override;

 private:
  ApplyResult write(const StepProgress& progress);

  mutable std::mutex mutex_;
  std::vector<DeviceInfo> devices_;
  std::map<std::string, PairingState> pairing_;
  std::optional<Snapshot> snapshot_;
  std::exception_ptr readError_;
  std::vector<BackupInfo> backups_;
  std::map<std::string, Layout> backupLayouts_;
  std::map<std::string, Bytes> icons_;
  std::exception_ptr iconError_;
  std::vector<ApplyStep> writeSteps_;
  std::optional<ApplyResult> writeResult_;
  std::exception_ptr writeError_;
  int reads_ = 0;
  std::map<std::string, int> iconCalls_;
  int applies_ = 0;
  int restores_ = 0;
  std::optional<Layout> lastApplied_;
  StepProgress lastProgress_;
};

}  // namespace gridloom
