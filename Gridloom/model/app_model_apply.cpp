// AppModel: writing the draft to the phone, restoring a backup, and the review that leads to both.
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/app_model_internal.h"

#include <QFile>

#include <qcoro/qcorofuture.h>

#include "Gridloom/model/text_catalogue.h"
#include "device/device_service.h"

namespace gridloom {

using namespace app_model_detail;

QCoro::Task<> AppModel::apply() {
  // Writes never overlap.
  if (isRunning(applyPhase_)) co_return;
  if (!service_ || !baseline_ || !draft_ || !canApply()) co_return;
  // An untested real phone is written to only after the user confirmed it in the review.
  const bool untested = !isSample_ && selectedDevice_ &&
                        SupportMatrix::level(*selectedDevice_) == DeviceInfo::SupportLevel::untested;
  if (untested && !untestedConfirmed_) co_return;
  if (auto* real = dynamic_cast<DeviceService*>(service_.get())) real->setAllowUntested(untestedConfirmed_);
  reportedSteps_.clear();
  setApplyPhase(apply_phase::Running{std::nullopt, false});
  setLastWriteWasRestore(false);
  setLastWrittenLayout(draft_);
  const Layout layout = *draft_;
  const Snapshot baseline = *baseline_;
  // Named: GCC 12 destroys a temporary passed by value to a coroutine twice.
  const Write write = [layout, baseline](DeviceServicing& s, const DeviceServicing::StepProgress& progress) {
    return s.apply(layout, baseline, progress);
  };
  const auto service = service_;
  co_await runWrite(service, write, false);
}

QCoro::Task<> AppModel::restore(const BackupInfo& backupToRestore) {
  if (isRunning(applyPhase_)) co_return;
  if (!service_) co_return;
  // A copy: the caller's value may be gone once this waits.
  const BackupInfo backup = backupToRestore;
  setShowReview(true);
  setLastWriteWasRestore(true);
  setLastWrittenLayout(std::nullopt);
  reportedSteps_.clear();
  setApplyPhase(apply_phase::Running{std::nullopt, true});
  // A restore puts back a layout this phone had: an untested phone takes it without a new confirmation, whatever
  // this service allowed before (a new service after a relaunch or reconnect allows nothing). Applies keep their
  // own gate: apply() sets the allowance from the review's confirmation each time.
  if (auto* real = dynamic_cast<DeviceService*>(service_.get())) real->setAllowUntested(true);
  const auto service = service_;
  // What the restore writes, for the result's phone while the phone is read again (and when that read fails). An
  // unreadable backup is the restore's to report; the result then shows no phone until the read.
  QPointer<AppModel> self(this);
  auto layoutFuture = onWorker([service, backup]() -> std::optional<Layout> {
    try {
      return service->backupLayout(backup);
    } catch (...) {
      return std::nullopt;
    }
  });
  std::optional<Layout> written = take(co_await layoutFuture);
  if (!self) co_return;
  setLastWrittenLayout(std::move(written));
  const Write write = [backup](DeviceServicing& s, const DeviceServicing::StepProgress& progress) {
    return s.restore(backup, progress);
  };
  co_await runWrite(service, write, true);
}

QCoro::Task<> AppModel::runWrite(std::shared_ptr<DeviceServicing> service, Write write, bool restoring) {
  QPointer<AppModel> self(this);
  ApplyResult result;
  auto writeFuture = onWorker([service, write, self] {
      return write(*service, [self](ApplyStep step) {
        // One queued call per report; a report that arrives after the outcome is dropped.
        onGuiThread(self, [step](AppModel& m) {
          if (const auto* running = std::get_if<apply_phase::Running>(&m.applyPhase_)) {
            m.reportedSteps_.push_back(step);
            // Always announced: a repeated step is news to the progress track.
            if (running->step == step) emit m.applyPhaseChanged();
            else m.setApplyPhase(apply_phase::Running{step, running->restoring});
          }
        });
      });
    });
  try {
    result = take(co_await writeFuture);
  } catch (...) {
    if (!self) co_return;
    setApplyPhase(apply_phase::Failed{catalogue::errorText(std::current_exception()).toStdString()});
    tellApplyLogProblem(*service);
    co_return;
  }
  if (!self) co_return;
  setApplyPhase(apply_phase::Finished{result});
  tellApplyLogProblem(*service);
  const Usage kept = usage_;
  // A write that did not go through leaves the person's work as it was: the read refreshes only what the phone
  // holds, so the same changes can be reviewed and applied again.
  co_await readPhone(!wentThrough(result));
  if (!self) co_return;
  setUsage(kept);
}

void AppModel::tellApplyLogProblem(DeviceServicing& service) {
  auto* real = dynamic_cast<DeviceService*>(&service);
  if (!real) return;  // the sample phone keeps no log
  const auto failure = real->takeLogFailure();
  if (!failure || applyLogProblemTold_) return;
  applyLogProblemTold_ = true;
  emit fileNotice(catalogue::text("app.applyLogUnwritable", {QFile::decodeName(real->log().path().c_str()),
                                                             catalogue::fileProblemText(*failure)}));
}

void AppModel::openReview() {
  if (!isRunning(applyPhase_)) setApplyPhase(apply_phase::Idle{});
  setShowReview(true);
}

void AppModel::closeReview() {
  setShowReview(false);
  // A running write keeps its phase: the sheet shows it again when it reopens.
  if (!isRunning(applyPhase_)) setApplyPhase(apply_phase::Idle{});
  setUntestedConfirmed(false);
}

}  // namespace gridloom
