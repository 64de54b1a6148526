/*
 * Implements the scriptable device service and its gates. Setters store canned answers under one
 * mutex. Each service call counts itself, reports its progress, passes its gate, and only then
 * reads the stored outcome, so a test can change the answer or error while a call is held. Apply
 * and restore share write.
 */
#include "Gridloom/model/fake_device_service.h"

#include "device/device_error.h"

namespace gridloom {

// Affects only calls that reach pass afterwards; a call already through is not stopped.
void FakeGate::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

// The scope drops the lock before notify_all, so woken waiters can take the mutex at once.
void FakeGate::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  changed_.notify_all();
}

// Counts total arrivals since construction: waiting for 2 when two calls already arrived returns
// at once.
void FakeGate::waitForArrivals(int count) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return arrivals_ >= count; });
}

int FakeGate::arrivals() const {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

void FakeGate::pass() {
  std::unique_lock lock(mutex_);
  // Counts and notifies before blocking, so waitForArrivals wakes even while the gate stays held;
  // the wait releases the mutex meanwhile.
  ++arrivals_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !held_; });
}

void FakeDeviceService::setDevices(std::vector<DeviceInfo> devices) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
}
void FakeDeviceService::setPairing(const std::string& udid, PairingState state) {
  std::lock_guard lock(mutex_);
  pairing_[udid] = std::move(state);
}
void FakeDeviceService::setSnapshot(Snapshot snapshot) {
  std::lock_guard lock(mutex_);
  snapshot_ = std::move(snapshot);
  // Clears the read error, which readSnapshot checks before the snapshot and would otherwise keep
  // throwing.
  readError_ = nullptr;
}
void FakeDeviceService::setReadError(std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  readError_ = std::move(error);
}
void FakeDeviceService::setBackups(std::vector<BackupInfo> backups) {
  std::lock_guard lock(mutex_);
  backups_ = std::move(backups);
}
void FakeDeviceService::setBackupLayout(const std::string& backupID, Layout layout) {
  std::lock_guard lock(mutex_);
  backupLayouts_[backupID] = std::move(layout);
}
void FakeDeviceService::setIcon(const std::string& bundleID, Bytes png) {
  std::lock_guard lock(mutex_);
  icons_[bundleID] = std::move(png);
}
void FakeDeviceService::setIconError(std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  iconError_ = std::move(error);
}
void FakeDeviceService::setWriteSteps(std::vector<ApplyStep> steps) {
  std::lock_guard lock(mutex_);
  writeSteps_ = std::move(steps);
}
void FakeDeviceService::setWriteResult(ApplyResult result) {
  std::lock_guard lock(mutex_);
  writeResult_ = std::move(result);
  // Clears the write error for the same reason: write checks the error before the result.
  writeError_ = nullptr;
}
void FakeDeviceService::setWriteError(std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  writeError_ = std::move(error);
}

int FakeDeviceService::readCount() const {
  std::lock_guard lock(mutex_);
  return reads_;
}
int FakeDeviceService::iconCount(const std::string& bundleID) const {
  std::lock_guard lock(mutex_);
  auto it = iconCalls_.find(bundleID);
  return it == iconCalls_.end() ? 0 : it->second;
}
int FakeDeviceService::applyCount() const {
  std::lock_guard lock(mutex_);
  return applies_;
}
int FakeDeviceService::restoreCount() const {
  std::lock_guard lock(mutex_);
  return restores_;
}
std::optional<Layout> FakeDeviceService::lastAppliedLayout() const {
  std::lock_guard lock(mutex_);
  return lastApplied_;
}

std::vector<DeviceInfo> FakeDeviceService::devices() {
  std::lock_guard lock(mutex_);
  return devices_;
}

PairingState FakeDeviceService::pairingState(const std::string& udid) {
  std::lock_guard lock(mutex_);
  auto it = pairing_.find(udid);
  // A udid never set answers notConnected.
  return it == pairing_.end() ? PairingState::notConnected() : it->second;
}

Snapshot FakeDeviceService::readSnapshot(const std::string& udid, const ReadProgress& progress, std::stop_token) {
  {
    std::lock_guard lock(mutex_);
    ++reads_;
  }
  if (progress) progress("read.layout");
  if (progress) progress("read.apps");
  readGate.pass();
  // Relocked after the gate, so a held read answers whatever the test set while it waited; with no
  // snapshot set it throws noDevice.
  std::lock_guard lock(mutex_);
  if (readError_) std::rethrow_exception(readError_);
  if (!snapshot_) throw DeviceError::noDevice();
  return *snapshot_;
}

Bytes FakeDeviceService::iconPNG(const std::string& bundleID, const std::string&) {
  {
    std::lock_guard lock(mutex_);
    ++iconCalls_[bundleID];
  }
  iconGate.pass();
  std::lock_guard lock(mutex_);
  if (iconError_) std::rethrow_exception(iconError_);
  auto it = icons_.find(bundleID);
  // An icon never set gives empty bytes; only setIconError makes the call throw.
  return it == icons_.end() ? Bytes{} : it->second;
}

// Copies the handler under the lock and calls it outside, so a handler reaching back into the
// service cannot deadlock on the non-recursive mutex.
void FakeDeviceService::reportLate(ApplyStep step) {
  StepProgress progress;
  {
    std::lock_guard lock(mutex_);
    progress = lastProgress_;
  }
  if (progress) progress(step);
}

ApplyResult FakeDeviceService::write(const StepProgress& progress) {
  std::vector<ApplyStep> steps;
  {
    std::lock_guard lock(mutex_);
    steps = writeSteps_;
    lastProgress_ = progress;
  }
  // Steps are reported without the lock held, for the same reason as in reportLate.
  for (ApplyStep step : steps)
    if (progress) progress(step);
  writeGate.pass();
  std::lock_guard lock(mutex_);
  if (writeError_) std::rethrow_exception(writeError_);
  if (!writeResult_) throw DeviceError::noDevice();
  return *writeResult_;
}

// Records the layout before writing, so lastAppliedLayout shows it even when the write throws.
ApplyResult FakeDeviceService::apply(const Layout& layout, const Snapshot&, const StepProgress& progress,
                                     std::stop_token) {
  {
    std::lock_guard lock(mutex_);
    ++applies_;
    lastApplied_ = layout;
  }
  return write(progress);
}

std::vector<BackupInfo> FakeDeviceService::backups(const std::string&) {
  std::lock_guard lock(mutex_);
  return backups_;
}

ApplyResult FakeDeviceService::restore(const BackupInfo&, const StepProgress& progress, std::stop_token) {
  {
    std::lock_guard lock(mutex_);
    ++restores_;
  }
  return write(progress);
}

Layout FakeDeviceService::backupLayout(const BackupInfo& backup) {
  std::lock_guard lock(mutex_);
  const auto found = backupLayouts_.find(backup.id);
  // A backup without a layout set throws backupFailed rather than answering an empty layout.
  if (found == backupLayouts_.end()) throw DeviceError::backupFailed("missing");
  return found->second;
}

}  // namespace gridloom
