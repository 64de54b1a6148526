#pragma once
// The device service the application drives: list phones, report pairing, read a phone, fetch an icon, write a
// layout through the guarded pipeline, list backups and restore one.
//
// Every operation blocks and is safe to call from worker threads (the application calls them off its GUI thread).
// Progress callbacks are called synchronously on the calling thread and must return quickly. A stop token ends
// an operation at its next sleep or step boundary with OperationCancelled; nothing is half-written to the phone.
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_model.h"
#include "layout/model.h"

namespace gridloom {

class DeviceServicing {
 public:
  // Text-catalogue keys while reading a snapshot ("read.layout", "read.apps").
  using ReadProgress = std::function<void(std::string_view key)>;
  // The pipeline step about to run.
  using StepProgress = std::function<void(ApplyStep step)>;

  virtual ~DeviceServicing() = default;

  // The phones currently reachable. Never fails: an unreachable device library gives an empty list.
  virtual std::vector<DeviceInfo> devices() = 0;
  // Never fails.
  virtual PairingState pairingState(const std::string& udid) = 0;
  // Throws DeviceError (or an error of a lower layer).
  virtual Snapshot readSnapshot(const std::string& udid, const ReadProgress& progress, std::stop_token stop = {}) = 0;
  // PNG data of an app's icon. Note the argument order: bundle identifier first. Throws.
  virtual Bytes iconPNG(const std::string& bundleID, const std::string& udid) = 0;
  // Writes `layout` to the phone `baseline` was read from. Throws.
  virtual ApplyResult apply(const Layout& layout, const Snapshot& baseline, const StepProgress& progress,
                            std::stop_token stop = {}) = 0;
  // Newest first. Never fails: a store failure gives an empty list.
  virtual std::vector<BackupInfo> backups(const std::string& udid) = 0;
  // Writes a stored backup back. Throws.
  virtual ApplyResult restore(const BackupInfo& backup, const StepProgress& progress, std::stop_token stop = {}) = 0;
  // The Home Screen a stored backup holds: what restoring it writes back, before it is fitted to the apps the phone
  // has then. Throws.
  virtual Layout backupLayout(const BackupInfo& backup) = 0;
};

}  // namespace gridloom
