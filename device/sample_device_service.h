#pragma once
// The demo phone "SAMPLE-0000", held in memory and seeded from the built-in sample data. It behaves like the real
// service (the same progress steps in the same order, the drift check, validation, a backup before every write,
// restore through apply), paced by a step delay, and changes nothing outside its own memory.
//
// Thread-safe; an apply or restore waits while another one runs.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/device_servicing.h"
#include "layout/device_profile.h"
#include "layout/sample_data.h"

namespace gridloom {

class SampleDeviceService final : public DeviceServicing {
 public:
  static constexpr const char* kUDID = "SAMPLE-0000";

  // `profile` is the Home Screen of the sample model in use: snapshots carry it and writes are validated
  // against it.
  SampleDeviceService(SampleData sample, DeviceProfile profile = defaultProfile(), Clock::Duration stepDelay = {},
                      std::shared_ptr<Clock> clock = nullptr);

  // The 4 × 6 phone with a dynamic island, 402 × 874 points.
  static DeviceProfile defaultProfile();
  DeviceInfo device() const;
  // The phone's current Home Screen.
  Layout phone() const;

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
  // The list form of the icon state: [dock, non-empty pages...] as a binary property list.
  static Bytes rawIconState(const Layout& layout);
  void pause(int times, const std::stop_token& stop);

  const SampleData sample_;
  const DeviceProfile profile_;
  const Clock::Duration stepDelay_;
  std::shared_ptr<Clock> clock_;

  mutable std::mutex mutex_;  // guards the four below
  Layout phone_;
  std::vector<BackupInfo> backups_;  // newest first
  std::map<std::string, Layout> stored_;
  bool writing_ = false;  // an apply or restore runs
  std::condition_variable_any writingChanged_;
};

}  // namespace gridloom
