/*
 * Connects the device transport, the backup store and the apply log. Reads list the phone, check
 * pairing and return a Snapshot with a layout fingerprint. Apply and restore share one pipeline: a
 * PhoneLock serialises pipelines per phone, then the steps run preflight, fresh read, drift check,
 * encode, validate, backup, write, settle and verify, each recording its outcome in a log entry
 * appended when the pipeline ends. The busy set and waiting count are shared under busyMutex_; the
 * last log failure is kept under logMutex_ until taken.
 */
#include "device/device_service.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "device/device_error.h"
#include "device/fingerprint.h"
#include "layout/icon_state_codec.h"
#include "layout/layout_validator.h"

namespace gridloom {

namespace {

// The icon-state format requested on every read of the phone's layout, both in read and in settle.
const std::string kIconStateFormat = "2";

void checkStop(const std::stop_token& stop) {
  if (stop.stop_requested()) throw OperationCancelled();
}

// The pointer refers into `devices`, so it is valid only while that vector lives.
const DeviceInfo* findDevice(const std::vector<DeviceInfo>& devices, const std::string& udid) {
  for (const auto& d : devices) {
    if (d.udid == udid) return &d;
  }
  return nullptr;
}

}  // namespace

// Marks one phone busy for the lifetime of a pipeline; waits while another pipeline holds it.
class DeviceService::PhoneLock {
 public:
  // The waiting count is raised before blocking and lowered after, so waitingPipelines sees
  // pipelines queued behind another one on the same phone.
  PhoneLock(DeviceService& service, std::string udid, std::stop_token stop) : service_(service), udid_(std::move(udid)) {
    std::unique_lock lock(service_.busyMutex_);
    ++service_.waiting_;
    // Returns the predicate's value: false only when a stop was requested while the phone was
    // still busy.
    const bool free = service_.busyChanged_.wait(lock, stop, [&] { return !service_.busy_.contains(udid_); });
    --service_.waiting_;
    if (!free) throw OperationCancelled();
    service_.busy_.insert(udid_);
  }
  // The udid is erased under the lock and waiters are woken after it is released; notify_all wakes
  // every waiter because pipelines for all phones share one condition variable.
  ~PhoneLock() {
    {
      std::lock_guard lock(service_.busyMutex_);
      service_.busy_.erase(udid_);
    }
    service_.busyChanged_.notify_all();
  }
  PhoneLock(const PhoneLock&) = delete;
  PhoneLock& operator=(const PhoneLock&) = delete;

 private:
  DeviceService& service_;
  std::string udid_;
};

// Uses default Timing and a null clock, which the other constructor replaces with a SystemClock.
DeviceService::DeviceService(std::shared_ptr<DeviceTransport> transport, BackupStore store)
    : DeviceService(std::move(transport), std::move(store), Timing{}) {}

DeviceService::DeviceService(std::shared_ptr<DeviceTransport> transport, BackupStore store, Timing timing,
                             std::shared_ptr<Clock> clock)
    : transport_(std::move(transport)),
      store_(std::move(store)),
      log_(store_.root() / "apply-log.jsonl"),
      timing_(timing),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {}

DeviceProfile DeviceService::fallbackProfile() { return DeviceProfile{}; }

// Counts pipelines blocked in a PhoneLock constructor at this moment.
std::size_t DeviceService::waitingPipelines() {
  std::lock_guard lock(busyMutex_);
  return waiting_;
}

// Any transport failure is reported as no phones at all.
std::vector<DeviceInfo> DeviceService::devices() {
  try {
    return transport_->devices();
  } catch (...) {
    return {};
  }
}

// A failed listing counts as empty, so the USB probes below decide the state.
PairingState DeviceService::pairingState(const std::string& udid) {
  std::vector<DeviceInfo> listed;
  try {
    listed = transport_->devices();
  } catch (...) {
  }
  if (findDevice(listed, udid)) return transport_->pairingState(udid);
  if (!transport_->usbPhonePresent()) return PairingState::notConnected();
  // A phone on the bus is unreachable either for want of a data connection or for want of the multiplexer daemon.
  return transport_->multiplexerReachable() ? PairingState::chargeOnlyCable() : PairingState::error("usbmuxd");
}

Snapshot DeviceService::readSnapshot(const std::string& udid, const ReadProgress& progress, std::stop_token stop) {
  return read(udid, &progress, stop);
}

Snapshot DeviceService::freshRead(const std::string& udid, std::stop_token stop) { return read(udid, nullptr, stop); }

// Any listing, pairing, icon-state or app-list failure propagates; only a failed profile read
// falls back to the default profile.
Snapshot DeviceService::read(const std::string& udid, const ReadProgress* progress, std::stop_token stop) {
  checkStop(stop);
  const std::vector<DeviceInfo> listed = transport_->devices();
  const DeviceInfo* device = findDevice(listed, udid);
  if (!device) throw DeviceError::noDevice();
  const PairingState pairing = transport_->pairingState(udid);
  if (!pairing.isPaired()) throw DeviceError::pairing(pairing);

  checkStop(stop);
  if (progress && *progress) (*progress)("read.layout");
  Bytes raw = transport_->iconState(udid, kIconStateFormat);
  checkStop(stop);
  if (progress && *progress) (*progress)("read.apps");
  std::vector<InstalledApp> installed = transport_->installedApps(udid);
  DeviceProfile profile;
  try {
    profile = transport_->deviceProfile(udid);
  } catch (...) {
    profile = fallbackProfile();
  }
  // The fingerprint is computed before raw and installed are moved into the Snapshot.
  std::string fingerprint = Fingerprint::layout(raw, installed);
  return Snapshot{*device, std::move(raw), std::move(installed), profile, clock_->wallNow(), std::move(fingerprint)};
}

Bytes DeviceService::iconPNG(const std::string& bundleID, const std::string& udid) {
  return transport_->iconPNG(udid, bundleID);
}

// Any store failure is reported as no backups.
std::vector<BackupInfo> DeviceService::backups(const std::string& udid) {
  try {
    return store_.list(udid);
  } catch (...) {
    return {};
  }
}

ApplyResult DeviceService::apply(const Layout& layout, const Snapshot& baseline, const StepProgress& progress,
                                 std::stop_token stop) {
  // The target ignores the fresh read and returns the caller's layout; drift is checked against
  // the caller's baseline.
  return runPipeline([&layout](const Snapshot&) { return layout; }, baseline, true, progress, stop);
}

ApplyResult DeviceService::restore(const BackupInfo& backup, const StepProgress& progress, std::stop_token stop) {
  // A damaged backup is refused here, before the phone is read or written: restoring what is left of it would
  // replace the phone's Home Screen with less than the backup held.
  const BackupStore::Loaded loaded = store_.loadIntact(backup);
  // This read becomes the baseline, so the drift check is off: the pipeline's own fresh read is
  // compared with nothing.
  const Snapshot fresh = freshRead(backup.udid, stop);
  // The lambda holds `loaded` by reference; it stays alive until runPipeline returns.
  return runPipeline([&loaded](const Snapshot& current) { return restoreTarget(current, loaded); }, fresh, false,
                     progress, stop);
}

Layout DeviceService::backupLayout(const BackupInfo& backup) {
  const BackupStore::Loaded loaded = store_.loadIntact(backup);
  // Decodes against the apps stored with the backup, not the apps now on the phone.
  return IconStateCodec::decode(loaded.iconState, loaded.installed);
}

ApplyResult DeviceService::runPipeline(const TargetFunction& target, const Snapshot& baseline, bool driftCheck,
                                       const StepProgress& progress, std::stop_token stop) {
  // Held until this function returns or throws, covering settle and any rollback.
  PhoneLock phone(*this, baseline.device.udid, stop);
  // The phone's udid goes into the log only in hex form.
  ApplyLog::Entry fields{{"udid", Fingerprint::hex(baseline.device.udid)}, {"ios", baseline.device.osVersion}};
  ApplyResult result;
  try {
    result = pipelineSteps(target, baseline, driftCheck, progress, stop, fields);
  } catch (...) {
    // Failures escape only before the phone answered a write, so it kept its previous layout; only the caller's
    // own progress callback could throw later, when what the phone shows is unknown.
    fields.try_emplace("result", fields.contains("replied") ? "failedNeedsAttention" : "notApplied");
    appendToLog(fields);
    throw;
  }
  appendToLog(fields);
  return result;
}

// Log failures are not thrown: only the latest is kept, and takeLogFailure returns and clears it.
void DeviceService::appendToLog(const ApplyLog::Entry& fields) {
  const std::error_code failure = log_.append(fields, clock_->wallNow());
  if (!failure) return;
  std::lock_guard lock(logMutex_);
  logFailure_ = failure;
}

std::optional<std::error_code> DeviceService::takeLogFailure() {
  std::lock_guard lock(logMutex_);
  return std::exchange(logFailure_, std::nullopt);
}

ApplyResult DeviceService::pipelineSteps(const TargetFunction& target, const Snapshot& baseline, bool driftCheck,
                                         const StepProgress& progress, std::stop_token stop,
                                         ApplyLog::Entry& fields) {
  const std::string& udid = baseline.device.udid;
  // Each step begins at a boundary where a requested stop ends the attempt; before the write, the phone is untouched.
  const auto begin = [&](ApplyStep step) {
    checkStop(stop);
    if (progress) progress(step);
  };

  begin(ApplyStep::preflight);
  const std::vector<DeviceInfo> listed = transport_->devices();
  if (!findDevice(listed, udid)) {
    fields["result"] = "noDevice";
    throw DeviceError::noDevice();
  }
  const PairingState pairing = transport_->pairingState(udid);
  if (!pairing.isPaired()) {
    fields["result"] = "pairing";
    throw DeviceError::pairing(pairing);
  }
  // Untested phones pass only when allowUntested says so; unsupported phones never pass.
  switch (SupportMatrix::level(baseline.device)) {
    case DeviceInfo::SupportLevel::tested: break;
    case DeviceInfo::SupportLevel::untested:
      if (allowUntested()) break;
      fields["result"] = "untested";
      throw DeviceError::unsupportedDevice();
    case DeviceInfo::SupportLevel::unsupported:
      fields["result"] = "unsupported";
      throw DeviceError::unsupportedDevice();
  }

  begin(ApplyStep::freshRead);
  const Snapshot fresh = freshRead(udid, stop);

  begin(ApplyStep::driftCheck);
  // Any change to the layout or installed apps since the caller's baseline alters the fingerprint
  // and refuses the apply.
  if (driftCheck && fresh.fingerprint != baseline.fingerprint) {
    fields["result"] = "drift";
    throw DeviceError::phoneChanged();
  }

  begin(ApplyStep::encode);
  // The current layout is decoded before the target runs, so verification and rollback can compare
  // against what the phone held.
  const Layout current = IconStateCodec::decode(fresh.rawIconState, fresh.installed);
  const Layout wanted = target(fresh);
  const PlistDictionary payload = IconStateCodec::encode(wanted, fresh.installed);

  begin(ApplyStep::validate);
  std::vector<LayoutValidator::Problem> blocking;
  // The current layout is passed for comparison; only problems isBlocking accepts stop the apply,
  // the rest are dropped.
  for (auto& problem : LayoutValidator::validate(wanted, fresh.profile, fresh.installed, &current)) {
    if (isBlocking(problem)) blocking.push_back(std::move(problem));
  }
  if (!blocking.empty()) {
    fields["result"] = "invalid";
    throw DeviceError::invalidLayout(std::move(blocking));
  }
  // Runs before the backup, so a malformed payload leaves no backup behind.
  checkPayloadShape(payload);

  begin(ApplyStep::backup);
  BackupInfo backup;
  try {
    // Saved after validation and before the write, so every write has a backup and refused
    // attempts create none.
    backup = store_.save(fresh);
  } catch (const std::exception& e) {
    fields["result"] = "backupFailed";
    // Every store failure becomes backupFailed carrying the original message.
    throw DeviceError::backupFailed(e.what());
  }
  fields["backup"] = backup.id;

  begin(ApplyStep::write);
  const Bytes bytes = Plist::data(payload);
  // A missing reply still goes on to settle and verify, because the phone may have taken the write
  // anyway.
  const bool replied = transport_->writeIconState(udid, bytes, timing_.replyTimeout);
  fields["replied"] = replied ? "yes" : "no";
  return afterWrite(wanted, current, fresh.installed, backup, progress, fields);
}

ApplyResult DeviceService::afterWrite(const Layout& wanted, const Layout& current,
                                      const std::vector<InstalledApp>& installed, const BackupInfo& backup,
                                      const StepProgress& progress, ApplyLog::Entry& fields) {
  // The phone may already show the new layout: from here on a stop request is not heeded (each wait is bounded
  // by settleTimeout) and no error escapes, so the attempt always ends in what the phone really shows.
  const std::string& udid = backup.udid;
  // Records the outcome as needing attention while keeping the backup so the user can restore it.
  const auto unverified = [&](const std::string& reason) -> ApplyResult {
    fields["result"] = "failedNeedsAttention";
    return apply_result::FailedNeedsAttention{backup, reason};
  };
  if (progress) progress(ApplyStep::settle);
  Layout settled;
  try {
    settled = settle(udid, installed);
  } catch (const std::exception& e) {
    return unverified(std::string("notVerified: ") + e.what());
  }

  if (progress) progress(ApplyStep::verify);
  const LayoutComparison comparison = compareLayouts(wanted, settled);
  if (std::holds_alternative<layout_comparison::Same>(comparison)) {
    fields["result"] = "applied";
    return apply_result::Applied{backup};
  }
  // An outline equal to the one before the write means the phone kept its old layout.
  if (IconStateCodec::outline(settled) == IconStateCodec::outline(current)) {
    fields["result"] = "notApplied";
    return apply_result::FailedNeedsAttention{backup, "notApplied"};
  }
  if (const auto* changed = std::get_if<layout_comparison::AppsChanged>(&comparison)) {
    // Apps went missing or appeared: put back what the phone showed before the write.
    fields["result"] = "rollback";
    try {
      // The rollback writes the pre-write layout with the same installed apps, then waits for it
      // to settle before comparing.
      const Bytes previous = Plist::data(IconStateCodec::encode(current, installed));
      transport_->writeIconState(udid, previous, timing_.replyTimeout);
      const Layout again = settle(udid, installed);
      if (std::holds_alternative<layout_comparison::Same>(compareLayouts(current, again))) {
        fields["result"] = "failedAndRestored";
        return apply_result::FailedAndRestored{backup, changed->reason};
      }
    } catch (const std::exception&) {
      // Whether the rollback reached the phone is unknown: it needs the user's attention all the same.
    }
    return unverified(changed->reason);
  }
  // compareLayouts returns only Same, AppsChanged or Differences, so the remaining case is
  // Differences.
  fields["result"] = "appliedWithDifferences";
  return apply_result::AppliedWithDifferences{backup, std::get<layout_comparison::Differences>(comparison).lines};
}

// Polls until two consecutive reads give the same fingerprint or the deadline passes, always
// sleeping before each read; fingerprints A, B, B end the loop on the third read. The last bytes
// read are decoded and returned.
Layout DeviceService::settle(const std::string& udid, const std::vector<InstalledApp>& installed,
                             std::stop_token stop) {
  const auto deadline = clock_->monotonicNow() + timing_.settleTimeout;
  std::optional<std::string> previous;
  Bytes last;
  for (;;) {
    clock_->sleepFor(timing_.settleInterval, stop);
    last = transport_->iconState(udid, kIconStateFormat);
    std::string fingerprint = Fingerprint::layout(last, installed);
    if (previous && *previous == fingerprint) break;
    // The deadline is checked after a read, so even a timeout returns the latest layout.
    if (clock_->monotonicNow() >= deadline) break;
    previous = std::move(fingerprint);
  }
  return IconStateCodec::decode(last, installed);
}

LayoutComparison DeviceService::compareLayouts(const Layout& expected, const Layout& actual) {
  const auto e = IconStateCodec::outline(expected);
  const auto a = IconStateCodec::outline(actual);
  // Equal outlines need no further detail.
  if (e == a) return layout_comparison::Same{};

  const std::set<std::string> placedExpected = expected.placedBundleIDs();
  const std::set<std::string> placedActual = actual.placedBundleIDs();
  std::vector<std::string> missing, appeared;
  std::set_difference(placedExpected.begin(), placedExpected.end(), placedActual.begin(), placedActual.end(),
                      std::back_inserter(missing));
  // Missing apps are reported before appeared ones; only counts go into the reason.
  if (!missing.empty()) return layout_comparison::AppsChanged{"missing apps: " + std::to_string(missing.size())};
  std::set_difference(placedActual.begin(), placedActual.end(), placedExpected.begin(), placedExpected.end(),
                      std::back_inserter(appeared));
  if (!appeared.empty()) {
    return layout_comparison::AppsChanged{"unexpected apps appeared: " + std::to_string(appeared.size())};
  }

  std::vector<std::string> lines;
  // Page counts are printed as outline sizes minus one: outlines of 4 and 5 entries give
  // "pageCount:3->4".
  if (e.size() != a.size()) {
    lines.push_back("pageCount:" + std::to_string(static_cast<long long>(e.size()) - 1) + "->" +
                    std::to_string(static_cast<long long>(a.size()) - 1));
  }
  // Only indices present in both outlines are compared; extra entries show through the page count
  // line.
  for (std::size_t i = 0; i < std::min(e.size(), a.size()); ++i) {
    if (e[i] != a[i]) lines.push_back("orderChanged:" + std::to_string(i));
  }
  return layout_comparison::Differences{std::move(lines)};
}

void DeviceService::checkPayloadShape(const PlistDictionary& payload) {
  const auto& keys = IconStateCodec::topLevelKeys();
  // The payload's keys must be exactly the codec's top-level keys: same number, none extra; an
  // empty payload fails.
  bool sameKeys = !payload.empty() && payload.size() == keys.size();
  for (const auto& [key, value] : payload) sameKeys = sameKeys && keys.contains(key);
  if (!sameKeys) throw DeviceError::transport("payload is not dictionary form");
  const auto ignored = payload.find("ignored");
  const PlistArray* list = ignored == payload.end() ? nullptr : ignored->second.array();
  if (!list) throw DeviceError::transport("payload is not dictionary form");
  std::unordered_set<std::string> seen;
  // Every entry's type is checked before duplicates, so a non-string entry is reported even when
  // duplicates come earlier.
  for (const auto& entry : *list) {
    if (!entry.isString()) throw DeviceError::transport("payload is not dictionary form");
  }
  for (const auto& entry : *list) {
    if (!seen.insert(*entry.string()).second) throw DeviceError::transport("duplicate ignored");
  }
}

// Recursive: apps in `bundleIDs` are dropped, folder pages left empty are removed, a folder with
// no pages left is removed, and every other item is kept as is.
std::vector<HomeItem> DeviceService::removingApps(const std::set<std::string>& bundleIDs,
                                                  const std::vector<HomeItem>& items) {
  std::vector<HomeItem> kept;
  kept.reserve(items.size());
  for (const auto& item : items) {
    if (const auto* app = std::get_if<kind::App>(&item.kind)) {
      if (bundleIDs.contains(app->bundleID)) continue;
      kept.push_back(item);
    } else if (const auto* folder = item.folder()) {
      HomeItem filtered = item;
      auto& pages = filtered.folder()->pages;
      pages.clear();
      for (const auto& page : folder->pages) {
        std::vector<HomeItem> remaining = removingApps(bundleIDs, page);
        if (!remaining.empty()) pages.push_back(std::move(remaining));
      }
      if (!pages.empty()) kept.push_back(std::move(filtered));
    } else {
      kept.push_back(item);
    }
  }
  return kept;
}

// Builds the layout a restore writes: the backup's layout without apps no longer installed, plus
// the phone's web apps and web clips the backup lacks. The backup is decoded with the current app
// list.
Layout DeviceService::restoreTarget(const Snapshot& current, const BackupStore::Loaded& backup) {
  std::set<std::string> present;
  for (const auto& app : current.installed) present.insert(app.bundleID);
  // Apps the backup knew that the phone no longer has; they are removed so the phone is never
  // asked to place them.
  std::set<std::string> gone;
  for (const auto& app : backup.installed) {
    if (!present.contains(app.bundleID)) gone.insert(app.bundleID);
  }

  Layout decoded = IconStateCodec::decode(backup.iconState, current.installed);
  Layout result;
  result.dock = removingApps(gone, decoded.dock);
  for (const auto& page : decoded.pages) result.pages.push_back(removingApps(gone, page));

  std::set<ItemID> placed;
  // Every item already in the result counts as placed, so a web clip kept in the backup is not
  // added again.
  for (const auto& item : result.homeScreenItems()) placed.insert(item.id);
  std::vector<HomeItem> carried;
  const Layout phone = IconStateCodec::decode(current.rawIconState, current.installed);
  for (const auto& item : phone.homeScreenItems()) {
    if ((item.isWebApp() || item.isWebClip()) && !placed.contains(item.id)) {
      placed.insert(item.id);  // a web clip that stands twice on the phone is carried once
      carried.push_back(item);
    }
  }
  if (carried.empty()) return result;

  // With a last page using 20 cells of 24 and 3 carried items, 23 fits and they are appended; with
  // 5 carried items, 25 does not fit and they start a new page.
  std::int64_t cells = 0;
  if (!result.pages.empty()) {
    for (const auto& item : result.pages.back()) cells += item.cells();
  }
  const std::int64_t capacity = current.profile.cellsPerPage();
  if (!result.pages.empty() && cells + static_cast<std::int64_t>(carried.size()) <= capacity) {
    auto& last = result.pages.back();
    last.insert(last.end(), carried.begin(), carried.end());
  } else {
    // Also taken when the result has no pages, so carried items always land somewhere.
    result.pages.push_back(std::move(carried));
  }
  return result;
}

}  // namespace gridloom
