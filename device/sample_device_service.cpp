/*
 * Simulates a phone entirely in memory. readSnapshot encodes the current layout into list-form
 * icon-state bytes and fingerprints them together with the installed apps. apply recomputes that
 * fingerprint against the caller's baseline, encodes and validates the new layout, stores the
 * pre-write layout as a backup, then replaces phone_. restore looks the backup up through
 * backupLayout, takes a fresh snapshot as its baseline and runs apply, so a restore also records a
 * backup. mutex_ guards all mutable state, and writing_ with writingChanged_ lets only one apply
 * run at a time.
 */
#include "device/sample_device_service.h"

#include <algorithm>

#include "device/backup_store.h"
#include "device/device_error.h"
#include "device/fingerprint.h"
#include "layout/icon_state_codec.h"
#include "layout/layout_validator.h"
#include "layout/plist.h"

namespace gridloom {

namespace {

// Turns a requested stop into OperationCancelled, so an apply stops before the progress of its
// next step is reported.
void stopIfAsked(const std::stop_token& stop) {
  if (stop.stop_requested()) throw OperationCancelled();
}

}  // namespace

// sample_ is declared before phone_, so it has already been moved in when phone_ is built from
// sample_.layout. A null clock falls back to SystemClock.
SampleDeviceService::SampleDeviceService(SampleData sample, DeviceProfile profile, Clock::Duration stepDelay,
                                         std::shared_ptr<Clock> clock)
    : sample_(std::move(sample)),
      profile_(profile),
      stepDelay_(stepDelay),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      phone_(sample_.layout) {}

DeviceProfile SampleDeviceService::defaultProfile() { return DeviceProfile{}; }

DeviceInfo SampleDeviceService::device() const {
  return DeviceInfo{kUDID, sample_.deviceName, "iPhone17,1", "27.2", "iPhone"};
}

// Returns a copy taken under the lock, so callers never see phone_ while apply is replacing it.
Layout SampleDeviceService::phone() const {
  std::lock_guard lock(mutex_);
  return phone_;
}

// The wait is stepDelay_ multiplied by the count, so a delay of 100 ms with times 3 sleeps 300 ms.
void SampleDeviceService::pause(int times, const std::stop_token& stop) { clock_->sleepFor(stepDelay_ * times, stop); }

// The dock always comes first, even when it is empty, and empty pages are skipped. Pages [A], [],
// [B] encode as [dock, [A], [B]]. The bank is not encoded.
Bytes SampleDeviceService::rawIconState(const Layout& layout) {
  const auto encoded = [](const std::vector<HomeItem>& items) {
    PlistArray entries;
    entries.reserve(items.size());
    for (const auto& item : items) entries.push_back(IconStateCodec::encodeItem(item));
    return PlistValue(std::move(entries));
  };
  PlistArray lists;
  lists.push_back(encoded(layout.dock));
  for (const auto& page : layout.pages) {
    if (!page.empty()) lists.push_back(encoded(page));
  }
  return Plist::data(PlistValue(std::move(lists)));
}

std::vector<DeviceInfo> SampleDeviceService::devices() { return {device()}; }

PairingState SampleDeviceService::pairingState(const std::string&) { return PairingState::paired(); }

// The udid is ignored. Fingerprint::layout takes the same inputs that apply recomputes for its
// drift check.
Snapshot SampleDeviceService::readSnapshot(const std::string&, const ReadProgress& progress, std::stop_token stop) {
  if (progress) progress("read.layout");
  pause(1, stop);
  if (progress) progress("read.apps");
  pause(1, stop);
  Bytes raw = rawIconState(phone());
  std::string fingerprint = Fingerprint::layout(raw, sample_.installed);
  return Snapshot{device(), std::move(raw), sample_.installed, profile_, clock_->wallNow(), std::move(fingerprint)};
}

Bytes SampleDeviceService::iconPNG(const std::string&, const std::string&) { return {}; }

std::vector<BackupInfo> SampleDeviceService::backups(const std::string&) {
  std::lock_guard lock(mutex_);
  return backups_;
}

ApplyResult SampleDeviceService::apply(const Layout& layout, const Snapshot& baseline, const StepProgress& progress,
                                       std::stop_token stop) {
  // One write at a time; waiting stays responsive to a stop.
  {
    std::unique_lock lock(mutex_);
    // The wait returns false when a stop is requested before writing_ clears, and that becomes a
    // cancellation.
    if (!writingChanged_.wait(lock, stop, [&] { return !writing_; })) throw OperationCancelled();
    writing_ = true;
  }
  // Clears writing_ and wakes any waiters on every exit, including exceptions from later steps, so
  // a failed apply never blocks the next one.
  struct Release {
    SampleDeviceService& self;
    ~Release() {
      {
        std::lock_guard lock(self.mutex_);
        self.writing_ = false;
      }
      self.writingChanged_.notify_all();
    }
  } release{*this};

  const auto begin = [&](ApplyStep step) {
    stopIfAsked(stop);
    if (progress) progress(step);
  };

  // This single copy is both what the drift check fingerprints and what the backup stores.
  const Layout before = phone();
  const Bytes raw = rawIconState(before);

  begin(ApplyStep::preflight);
  pause(1, stop);
  begin(ApplyStep::freshRead);
  pause(1, stop);

  begin(ApplyStep::driftCheck);
  // Any write since the baseline snapshot changes the fingerprint. The apply then stops here, with
  // no backup and nothing written.
  if (Fingerprint::layout(raw, sample_.installed) != baseline.fingerprint) throw DeviceError::phoneChanged();

  // Encode and validate before the backup, in the order of the real pipeline, so a refused layout leaves no
  // backup behind.
  begin(ApplyStep::encode);
  (void)IconStateCodec::encode(layout, sample_.installed);

  begin(ApplyStep::validate);
  // The baseline's own bytes are decoded and given to the validator as the layout being replaced.
  const Layout previous = IconStateCodec::decode(baseline.rawIconState, baseline.installed);
  std::vector<LayoutValidator::Problem> blocking;
  // Only blocking problems refuse the write; the others are dropped here.
  for (auto& problem : LayoutValidator::validate(layout, profile_, sample_.installed, &previous)) {
    if (isBlocking(problem)) blocking.push_back(std::move(problem));
  }
  if (!blocking.empty()) throw DeviceError::invalidLayout(std::move(blocking));

  begin(ApplyStep::backup);
  BackupInfo backup;
  {
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_->wallNow();
    const std::string base = BackupStore::backupID(now);
    std::string id = base;
    while (stored_.contains(id)) id = BackupStore::suffixedID(base);
    // firstBackup is true only when this service holds no backup yet. itemCount is what
    // backupLayout later checks against the stored layout.
    backup = BackupInfo{id, kUDID, sample_.deviceName, now, backups_.empty(),
                        static_cast<std::int64_t>(before.homeScreenItems().size())};
    backups_.insert(backups_.begin(), backup);
    stored_.emplace(id, before);
  }
  pause(1, stop);

  begin(ApplyStep::write);
  pause(3, stop);
  {
    std::lock_guard lock(mutex_);
    // Empty pages are dropped, matching what rawIconState would read back.
    Layout written;
    written.dock = layout.dock;
    for (const auto& page : layout.pages) {
      if (!page.empty()) written.pages.push_back(page);
    }
    written.bank = layout.bank;
    phone_ = std::move(written);
  }

  begin(ApplyStep::settle);
  pause(2, stop);
  begin(ApplyStep::verify);
  pause(1, stop);
  // The result carries the backup made before the write.
  return apply_result::Applied{backup};
}

ApplyResult SampleDeviceService::restore(const BackupInfo& backup, const StepProgress& progress,
                                         std::stop_token stop) {
  // Looking up the backup first means a damaged backup throws before any read or progress report.
  const Layout target = backupLayout(backup);
  // A fresh snapshot is taken as the baseline, so the drift check fails only if the phone changes
  // between this read and apply's own.
  const Snapshot snapshot = readSnapshot(kUDID, nullptr, stop);
  return apply(target, snapshot, progress, stop);
}

Layout SampleDeviceService::backupLayout(const BackupInfo& backup) {
  // The real phone's refusals, before anything is written: a backup of another phone, one no longer held, or one
  // that holds another number of items than the backup shown says.
  std::lock_guard lock(mutex_);
  using Problem = BackupDamage::Problem;
  const auto found = stored_.find(backup.id);
  std::optional<BackupDamage> damage;
  // The checks run in this order: another device, then a missing backup, then a count mismatch. A
  // backup that shows 12 items but holds 11 reports itemCountDiffers with 12 and 11.
  if (backup.udid != kUDID) {
    damage = BackupDamage{Problem::otherDevice};
  } else if (found == stored_.end()) {
    damage = BackupDamage{Problem::gone};
  } else if (const auto held = static_cast<std::int64_t>(found->second.homeScreenItems().size());
             held != backup.itemCount) {
    damage = BackupDamage{Problem::itemCountDiffers, {}, backup.itemCount, held};
  }
  if (damage) throw DeviceError::backupDamaged(std::move(*damage));
  // found is valid here, because every path that leaves it at end throws above.
  return found->second;
}

}  // namespace gridloom
