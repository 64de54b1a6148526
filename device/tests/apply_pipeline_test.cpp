/*
 * These tests drive the service's apply and restore pipeline against a FakeTransport phone and
 * check what each attempt leaves behind. attempt() runs one apply and records every ApplyStep
 * report in steps_. It folds the result or the thrown error into one line of text, with the backup
 * id masked. The outcome table rebuilds the root folder, transport and service for each row, lets
 * the row perturb them, runs one attempt, and then checks five things: the outcome text, the
 * single JSON log line and its keys, the backups on disk, the writes the phone received, and how
 * far along kExecutionOrder the steps got. The remaining tests cover advisory problems, a log path
 * that cannot be written, stop requests, one pipeline per phone, and restores from good, missing
 * or damaged backups.
 */
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "device/device_error.h"
#include "device/fingerprint.h"
#include "service_fixture.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;
using Write = testing::FakeTransport::Write;

// The pipeline's reports in execution order.
const std::vector<ApplyStep> kExecutionOrder = {ApplyStep::preflight, ApplyStep::freshRead, ApplyStep::driftCheck,
                                                ApplyStep::encode,    ApplyStep::validate,  ApplyStep::backup,
                                                ApplyStep::write,     ApplyStep::settle,    ApplyStep::verify};

// Streams the result through its operator<< so tests compare outcomes as text.
std::string describeResult(const ApplyResult& result) {
  std::ostringstream os;
  os << result;
  return os.str();
}

// Points into result at its backup; the pointer is only valid while result lives.
const BackupInfo* backupOf(const ApplyResult& result) {
  return std::visit(
      [](const auto& r) -> const BackupInfo* {
        // Chosen per alternative at compile time: only FailedNeedsAttention holds an optional
        // backup, which may be empty and then yields nullptr; every other alternative holds one
        // directly.
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, apply_result::FailedNeedsAttention>) {
          return r.backup ? &*r.backup : nullptr;
        } else {
          return &r.backup;
        }
      },
      result);
}

// Adds to the service fixture a step recorder, an optional per-step hook and the last result's
// backup.
class ApplyPipelineTest : public ServiceFixture {
 public:
  // Runs one apply; the outcome as text: the result with "<backup>" for the backup id, or the error.
  std::string attempt(const Layout& target, const Snapshot& base, std::stop_token stop = {}) {
    // Cleared per attempt so assertions see only this run's reports.
    steps_.clear();
    try {
      // Each report is recorded before the hook runs, so a hook that requests a stop sees its step
      // already in steps_.
      const ApplyResult result = service_->apply(target, base, [&](ApplyStep s) {
        steps_.push_back(s);
        if (onStep_) onStep_(s);
      }, stop);
      std::string text = describeResult(result);
      // The first occurrence of the generated id is replaced so expected strings need not know it,
      // and the BackupInfo is kept for later comparison.
      if (const BackupInfo* b = backupOf(result)) {
        resultBackup_ = *b;
        text.replace(text.find(b->id), b->id.size(), "<backup>");
      }
      return text;
    } catch (const DeviceError& e) {
      return std::string("DeviceError ") + e.what();
    } catch (const LayoutError& e) {
      return std::string("LayoutError ") + e.what();
    } catch (const OperationCancelled&) {
      return "cancelled";
    }
  }

  // Reports of the latest attempt, in the order the pipeline made them.
  std::vector<ApplyStep> steps_;
  // Optional test hook called with each step after it is recorded; used to request a stop at a
  // chosen step.
  std::function<void(ApplyStep)> onStep_;
  // Not reset by attempt itself; a result without a backup leaves the previous value, so
  // OutcomeTable resets it per row.
  std::optional<BackupInfo> resultBackup_;
};

// One outcome-table case: the setup that perturbs a fresh service, plus everything the attempt
// must produce.
struct Row {
  // Also the SCOPED_TRACE label, and matched by prefix: a name starting with "no reply" expects a
  // "replied" value of "no".
  const char* name;
  std::function<void(ApplyPipelineTest&, testing::FakeTransport&, Layout& target, Snapshot& base)> setUp;
  // An empty string means the exact text is unknown and only the backupFailed prefix is checked.
  std::string outcome;
  const char* logResult;  // nullptr: no "result" key
  // Log keys expected beyond the udid, ios and at keys every line has and the optional result key.
  std::set<std::string> otherKeys;
  // How many writes the fake phone must have received, counting a rollback write.
  int writes;
  std::size_t steps;  // how many of the execution order were reported
};

TEST_F(ApplyPipelineTest, OutcomeTable) {
  const Bytes rollbackWanted = initial_;
  const auto noop = [](ApplyPipelineTest&, testing::FakeTransport&, Layout&, Snapshot&) {};
  // Rows are ordered by how far the pipeline gets, so the steps column climbs from 1 (preflight
  // only) to 9 (through verify).
  const std::vector<Row> rows = {
      {"device list throws",
       [](auto&, auto& t, auto&, auto&) { t.setListError(DeviceError::transport("usbmuxd.-2")); },
       "DeviceError transport(\"usbmuxd.-2\")", "notApplied", {}, 0, 1},
      {"not listed", [](auto&, auto& t, auto&, auto&) { t.removePhone(kUDID); }, "DeviceError noDevice", "noDevice", {}, 0, 1},
      {"not paired", [](auto&, auto& t, auto&, auto&) { t.setPairing(kUDID, PairingState::error("lockdown.-5")); },
       "DeviceError pairing(error(\"lockdown.-5\"))", "pairing", {}, 0, 1},
      {"untested not allowed", [](auto& f, auto&, auto&, auto&) { f.service_->setAllowUntested(false); },
       "DeviceError unsupportedDevice", "untested", {}, 0, 1},
      {"unsupported",
       [](auto& f, auto& t, auto&, Snapshot& base) {
         // The phone is re-added with the changed device, so both the baseline and the listed
         // phone report the older version.
         base.device.osVersion = "16.7";
         t.addPhone({base.device, PairingState::paired(), f.initial_, f.installed_, DeviceProfile{}});
       },
       "DeviceError unsupportedDevice", "unsupported", {}, 0, 1},
      {"fresh read throws", [](auto&, auto& t, auto&, auto&) { t.setIconStateError(DeviceError::timeout(ApplyStep::freshRead)); },
       "DeviceError timeout(freshRead)", "notApplied", {}, 0, 2},
      {"drift", [](auto&, auto& t, auto&, auto&) { t.setIconState(kUDID, testing::appsIconState({"com.a"}, {{"com.c", "com.b"}, {"com.d"}})); },
       "DeviceError phoneChanged", "drift", {}, 0, 3},
      {"encode throws",
       [](auto&, auto&, Layout& target, auto&) {
         // Wraps the second page's app in a folder whose item data is a plist string rather than a
         // dictionary. The encode step then throws LayoutError. Clearing that page keeps the app
         // from appearing twice.
         target.pages[0].push_back(HomeItem{ItemID("folder:x"), kind::Folder{"F", {{target.pages[1][0]}}}, "F",
                                            Plist::data(PlistValue("not a dictionary"))});
         target.pages[1].clear();
       },
       "LayoutError item is not a dictionary", "notApplied", {}, 0, 4},
      {"blocking problem",
       [](auto&, auto&, Layout& target, auto&) {
         // A folder named by a single space produces the blocking EmptyFolderName problem at
         // validate, the fifth step.
         target.pages[0].push_back(IconStateCodec::folderItem(" ", {target.pages[1][0]}));
         target.pages[1].clear();  // an empty page alone would not block
       },
       "DeviceError invalidLayout([" + gridloom::describe(problem::EmptyFolderName{}) + "])", "invalid", {}, 0, 5},
      {"backup fails",
       [](auto& f, auto&, auto&, auto&) {
         // A regular file named devices under the root stops the backup store from creating its
         // folders, so the attempt fails at backup with a filesystem message.
         std::filesystem::create_directories(f.root_);
         std::ofstream(f.root_ / "devices") << "a file where a folder belongs";
       },
       "", "backupFailed", {}, 0, 6},
      {"write throws", [](auto&, auto& t, auto&, auto&) { t.scriptWrites({Write::error("sb.send.-4")}); },
       "DeviceError transport(\"sb.send.-4\")", "notApplied", {"backup"}, 1, 7},
      // Once the phone has the write, a failed read ends the attempt in a result, never in an error.
      {"settle read fails",
       [](auto& f, auto& t, auto&, auto&) { t.scriptReads({f.initial_, DeviceError::transport("sb.recv.-4")}); },
       "failedNeedsAttention(<backup>, \"notVerified: transport(\"sb.recv.-4\")\")", "failedNeedsAttention",
       {"backup", "replied"}, 1, 8},
      {"applied", noop, "applied(<backup>)", "applied", {"backup", "replied"}, 1, 9},
      {"no reply but applied", [](auto&, auto& t, auto&, auto&) { t.scriptWrites({Write::noReply()}); }, "applied(<backup>)",
       "applied", {"backup", "replied"}, 1, 9},
      {"phone ignored the write", [](auto&, auto& t, auto&, auto&) { t.scriptWrites({Write::ignored()}); },
       "failedNeedsAttention(<backup>, \"notApplied\")", "notApplied", {"backup", "replied"}, 1, 9},
      {"app missing, rollback restores", [](auto&, auto& t, auto&, auto&) { t.scriptWrites({Write::dropApp("com.b"), Write::applied()}); },
       "failedAndRestored(<backup>, \"missing apps: 1\")", "failedAndRestored", {"backup", "replied"}, 2, 9},
      {"app missing, rollback ignored", [](auto&, auto& t, auto&, auto&) { t.scriptWrites({Write::dropApp("com.b"), Write::ignored()}); },
       "failedNeedsAttention(<backup>, \"missing apps: 1\")", "failedNeedsAttention", {"backup", "replied"}, 2, 9},
      {"app missing, rollback throws",
       [](auto&, auto& t, auto&, auto&) { t.scriptWrites({Write::dropApp("com.b"), Write::error("sb.send.-1")}); },
       "failedNeedsAttention(<backup>, \"missing apps: 1\")", "failedNeedsAttention", {"backup", "replied"}, 2, 9},
      {"app missing, rollback settle read fails",
       [](auto& f, auto& t, auto&, auto&) {
         // The phone shows com.b dropped through the reads after the first write. The fourth
         // icon-state read fails after the rollback write, so the rollback cannot be confirmed.
         t.scriptWrites({Write::dropApp("com.b"), Write::applied()});
         const Bytes dropped = testing::appsIconState({"com.a"}, {{"com.c"}, {"com.d"}});
         t.scriptReads({f.initial_, dropped, dropped, DeviceError::transport("sb.recv.-4")});
       },
       "failedNeedsAttention(<backup>, \"missing apps: 1\")", "failedNeedsAttention", {"backup", "replied"}, 2, 9},
      {"pages reordered", [](auto&, auto& t, auto&, auto&) { t.scriptWrites({Write::reorderPages()}); },
       "appliedWithDifferences(<backup>, [orderChanged:1, orderChanged:2])", "appliedWithDifferences",
       {"backup", "replied"}, 1, 9},
  };

  // Every row starts from an empty root and a fresh transport and service, so no backup, log line
  // or write carries over.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(root_);
    transport_ = std::make_shared<testing::FakeTransport>();
    transport_->addPhone({testing::iPhone(kUDID), PairingState::paired(), initial_, installed_, DeviceProfile{}});
    // The service is rebuilt after the transport is replaced, so it talks to this row's phone.
    makeService(root_);
    Snapshot base = baseline();
    // The draft: the first page's two apps swapped.
    Layout target = layoutOf({"com.a"}, {{"com.c", "com.b"}, {"com.d"}});
    // setUp runs after the baseline is taken, so rows that change the phone afterwards, such as
    // drift, make the phone differ from base.
    row.setUp(*this, *transport_, target, base);

    // Nothing is written to the phone unless its backup is on disk.
    transport_->setOnWrite([&](const Bytes&) { EXPECT_FALSE(service_->backups(kUDID).empty()); });
    // Cleared so the BackupInfo check below only ever sees a backup this row produced.
    resultBackup_.reset();
    // The "not listed" row removes the phone, so its icon state cannot be read before the attempt;
    // every other row can.
    const bool listed = row.logResult == nullptr || std::string_view(row.logResult) != "noDevice";
    const Bytes phoneBefore = listed ? transport_->iconStateOf(kUDID) : Bytes{};
    const std::string outcome = attempt(target, base);
    // The backupFailed text carries filesystem wording that varies, so only its prefix is fixed.
    if (row.outcome.empty()) {
      EXPECT_TRUE(outcome.starts_with("DeviceError backupFailed(\"filesystem error")) << outcome;
    } else {
      EXPECT_EQ(outcome, row.outcome);
    }

    const auto lines = logLines();
    // Every attempt writes exactly one log line, including those that fail at preflight.
    ASSERT_EQ(lines.size(), 1u);
    const auto line = nlohmann::json::parse(lines[0]);
    std::set<std::string> keys;
    for (const auto& [key, value] : line.items()) keys.insert(key);
    std::set<std::string> expectedKeys = row.otherKeys;
    expectedKeys.insert({"udid", "ios", "at"});
    if (row.logResult) expectedKeys.insert("result");
    EXPECT_EQ(keys, expectedKeys);
    // The log stores the udid as Fingerprint::hex, not in raw form.
    EXPECT_EQ(line["udid"], Fingerprint::hex(kUDID));
    // Taken from base, so the "unsupported" row logs the changed version.
    EXPECT_EQ(line["ios"], base.device.osVersion);
    if (row.logResult) {
      EXPECT_EQ(line["result"], row.logResult);
    }
    if (keys.contains("replied")) {
      // Only the "no reply but applied" row logs "no"; every other row with the key logs "yes".
      EXPECT_EQ(line["replied"], std::string(row.name).starts_with("no reply") ? "no" : "yes");
    }
    if (keys.contains("backup")) {
      // A logged backup means exactly one backup exists and the line names it; rows without the
      // key must leave none at all.
      const auto backups = service_->backups(kUDID);
      ASSERT_EQ(backups.size(), 1u);
      EXPECT_EQ(line["backup"], backups[0].id);
      if (resultBackup_) {
        // Name "Test iPhone", original because it is the first backup, and 4 items: com.a plus the
        // three apps on the pages. createdAt is taken from the result because the fixture does not
        // pin it here.
        EXPECT_EQ(*resultBackup_, (BackupInfo{backups[0].id, kUDID, "Test iPhone", resultBackup_->createdAt, true, 4}));
      }
    } else {
      EXPECT_TRUE(service_->backups(kUDID).empty());
    }

    const auto writes = transport_->writes();
    EXPECT_EQ(static_cast<int>(writes.size()), row.writes);
    // Without a write the phone's icon-state bytes must match those read before the attempt.
    if (row.writes == 0 && listed) {
      EXPECT_EQ(transport_->iconStateOf(kUDID), phoneBefore);  // untouched
    }
    if (row.writes == 2) {
      // The rollback writes the arrangement from before the write, re-encoded.
      EXPECT_EQ(IconStateCodec::outline(decode(writes[1])), IconStateCodec::outline(decode(initial_)));
    }
    // For example, "write throws" expects 7 steps: preflight through write, with settle and verify
    // never reported.
    EXPECT_EQ(steps_, std::vector<ApplyStep>(kExecutionOrder.begin(), kExecutionOrder.begin() + row.steps));
  }
}

TEST_F(ApplyPipelineTest, AdvisoryProblemsDoNotBlock) {
  // A widget removed and an empty page are shown but do not stop the write.
  const Bytes withWidget = testing::iconStateBytes({testing::appEntry("com.a")},
                                                   {{testing::widgetEntry("w.1"), testing::appEntry("com.b")}});
  transport_->setIconState(kUDID, withWidget);
  const Snapshot base = baseline();
  Layout target = decode(withWidget);
  // Removing the first item of the first page drops the widget, and the appended empty page adds a
  // second advisory problem.
  target.pages[0].erase(target.pages[0].begin());
  target.pages.emplace_back();
  EXPECT_EQ(attempt(target, base), "applied(<backup>)");
}

// The apply goes on; why its line was lost is kept for the application to tell, once.
TEST_F(ApplyPipelineTest, AFifoInThePlaceOfTheLogDoesNotHoldTheApply) {
  // With no apply yet, no log failure is recorded.
  std::filesystem::create_directories(root_);
  ASSERT_EQ(::mkfifo((root_ / "apply-log.jsonl").c_str(), 0600), 0);  // nobody ever reads it
  EXPECT_EQ(service_->takeLogFailure(), std::nullopt);
  const Snapshot base = baseline();
  EXPECT_EQ(attempt(layoutOf({"com.a"}, {{"com.c", "com.b"}, {"com.d"}}), base), "applied(<backup>)");
  EXPECT_EQ(service_->backups(kUDID).size(), 1u);
  // takeLogFailure hands back the recorded error and clears it, so the next call yields nullopt.
  EXPECT_EQ(service_->takeLogFailure(), std::make_error_code(std::errc::invalid_argument));
  EXPECT_EQ(service_->takeLogFailure(), std::nullopt);

  // Once the FIFO is gone the next apply logs normally; the file then holds one line because the
  // first apply's line was lost.
  std::filesystem::remove(root_ / "apply-log.jsonl");
  // The target swaps the apps back, against a fresh baseline of the changed phone.
  EXPECT_EQ(attempt(layoutOf({"com.a"}, {{"com.b", "com.c"}, {"com.d"}}), baseline()), "applied(<backup>)");
  EXPECT_EQ(service_->takeLogFailure(), std::nullopt);
  EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(ApplyPipelineTest, BankNotEmptyFailsBeforeAnyBackup) {
  const Snapshot base = baseline();
  Layout target = decode(initial_);
  target.bank.push_back(target.pages[1][0]);
  target.pages[1].clear();
  // BankNotEmpty{1} counts the one item moved to the bank; the refusal comes before any backup is
  // written.
  EXPECT_EQ(attempt(target, base), "DeviceError invalidLayout([" + gridloom::describe(problem::BankNotEmpty{1}) + "])");
  EXPECT_TRUE(service_->backups(kUDID).empty());
}

TEST_F(ApplyPipelineTest, StopEndsTheAttemptAtAStepBoundaryOnlyBeforeTheWrite) {
  const Layout target = layoutOf({"com.a"}, {{"com.c", "com.b"}, {"com.d"}});
  {
    std::stop_source stop;
    onStep_ = [&](ApplyStep s) {
      // Requested inside validate's report; the pipeline stops at the next boundary, before backup
      // and write.
      if (s == ApplyStep::validate) stop.request_stop();
    };
    EXPECT_EQ(attempt(target, baseline(), stop.get_token()), "cancelled");
    EXPECT_EQ(steps_.back(), ApplyStep::validate);
    EXPECT_TRUE(transport_->writes().empty());
    EXPECT_EQ(transport_->iconStateOf(kUDID), initial_);
    EXPECT_TRUE(service_->backups(kUDID).empty());
  }
  {
    // Asked to stop while the write runs: the phone has the write, so settle and verify still run and the result
    // says what the phone shows.
    std::stop_source stop;
    onStep_ = [&](ApplyStep s) {
      // The stop is requested during the write report, yet every step still runs and the result is
      // applied.
      if (s == ApplyStep::write) stop.request_stop();
    };
    EXPECT_EQ(attempt(target, baseline(), stop.get_token()), "applied(<backup>)");
    EXPECT_EQ(steps_, kExecutionOrder);
    EXPECT_EQ(transport_->writes().size(), 1u);
  }
  {
    // The same during the rollback: it is finished and reported.
    std::stop_source stop;
    // The first write loses com.b and the rollback write succeeds; the stop is requested at
    // settle.
    transport_->scriptWrites({Write::dropApp("com.b"), Write::applied()});
    onStep_ = [&](ApplyStep s) {
      if (s == ApplyStep::settle) stop.request_stop();
    };
    // Swaps the apps back, since the previous block left the phone with them swapped.
    EXPECT_EQ(attempt(layoutOf({"com.a"}, {{"com.b", "com.c"}, {"com.d"}}), baseline(), stop.get_token()),
              "failedAndRestored(<backup>, \"missing apps: 1\")");
    // Three writes in total: none in the first block, one in the second, and the write plus its
    // rollback in the third.
    EXPECT_EQ(transport_->writes().size(), 3u);
  }
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 3u);
  // The cancelled attempt still logs a line, marked notApplied and without a backup key.
  EXPECT_EQ(nlohmann::json::parse(lines[0])["result"], "notApplied");
  EXPECT_FALSE(nlohmann::json::parse(lines[0]).contains("backup"));
  EXPECT_EQ(nlohmann::json::parse(lines[1])["result"], "applied");
  EXPECT_EQ(nlohmann::json::parse(lines[1])["replied"], "yes");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["result"], "failedAndRestored");
}

TEST_F(ApplyPipelineTest, OnePipelinePerPhoneAtATime) {
  const Snapshot base = baseline();
  const Layout target = layoutOf({"com.a"}, {{"com.c", "com.b"}, {"com.d"}});
  std::atomic<bool> secondStarted = false;
  std::string second;
  std::jthread other;
  // The hook runs during the first apply's write, while that apply holds the phone.
  transport_->setOnWrite([&](const Bytes&) {
    // Only the first write starts the second apply; any later write finds the thread already set
    // and returns.
    if (other.joinable()) return;
    other = std::jthread([&] {
      try {
        // The second apply reports through secondStarted and has no stop token.
        service_->apply(target, base, [&](ApplyStep) { secondStarted = true; });
        second = "applied";
      } catch (const DeviceError& e) {
        second = e.what();
      }
    });
    // While this write runs, the second apply for the same phone waits for it; were it not held back, it would
    // report its first step instead.
    while (service_->waitingPipelines() == 0 && !secondStarted) std::this_thread::yield();
    // The loop ended because the second apply is counted as waiting, not because it reported a
    // step.
    EXPECT_FALSE(secondStarted);
    EXPECT_EQ(service_->waitingPipelines(), 1u);
  });
  EXPECT_EQ(attempt(target, base), "applied(<backup>)");
  other.join();
  // It ran afterwards, against the phone the first apply changed.
  EXPECT_EQ(second, "phoneChanged");
  // After both finish, no pipeline is counted as waiting.
  EXPECT_EQ(service_->waitingPipelines(), 0u);
  EXPECT_EQ(logLines().size(), 2u);
}

using RestoreTest = ApplyPipelineTest;

TEST_F(RestoreTest, RestoresThroughTheSamePipelineWithoutComparingFingerprints) {
  const Snapshot base = baseline();
  ASSERT_EQ(attempt(layoutOf({"com.a"}, {{"com.c", "com.b"}, {"com.d"}}), base), "applied(<backup>)");
  const BackupInfo before = *resultBackup_;

  steps_.clear();
  // Restore reports the same nine steps as an apply.
  const ApplyResult restored = service_->restore(before, [&](ApplyStep s) { steps_.push_back(s); });
  EXPECT_EQ(steps_, kExecutionOrder);
  ASSERT_TRUE(std::holds_alternative<apply_result::Applied>(restored));
  // Restore takes its own backup before writing, so the id differs and two backups then exist.
  EXPECT_NE(std::get<apply_result::Applied>(restored).backup.id, before.id);
  // Compared by outline, since the restored bytes are re-encoded rather than copied.
  EXPECT_EQ(IconStateCodec::outline(decode(transport_->iconStateOf(kUDID))), IconStateCodec::outline(decode(initial_)));
  EXPECT_EQ(service_->backups(kUDID).size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(logLines().back())["result"], "applied");
}

TEST_F(RestoreTest, FailuresBeforeThePipelineLogNothing) {
  const Snapshot base = baseline();
  ASSERT_EQ(attempt(layoutOf({"com.a"}, {{"com.c", "com.b"}, {"com.d"}}), base), "applied(<backup>)");
  const BackupInfo backup = *resultBackup_;
  transport_->removePhone(kUDID);
  try {
    // With the phone gone, restore throws noDevice instead of returning a result.
    service_->restore(backup, nullptr);
    FAIL();
  } catch (const DeviceError& e) {
    EXPECT_EQ(e, DeviceError::noDevice());
  }
  BackupInfo outside = backup;
  // An id that climbs out of the backups folder throws filesystem_error, not DeviceError.
  outside.id = "../../..";
  EXPECT_THROW(service_->restore(outside, nullptr), std::filesystem::filesystem_error);
  // Only the first apply's line; neither failed restore logged.
  EXPECT_EQ(logLines().size(), 1u);
}

// A backup whose icon state is a sound property list of [[]] while its meta.json counts the phone's items: the
// restore is refused before the phone is read or written, with no log line and no new backup.
TEST_F(RestoreTest, ADamagedBackupIsRefusedBeforeAnythingIsWritten) {
  const Snapshot base = baseline();
  ASSERT_EQ(attempt(layoutOf({"com.a"}, {{"com.c", "com.b"}, {"com.d"}}), base), "applied(<backup>)");
  const BackupInfo backup = *resultBackup_;
  const Bytes onPhone = transport_->iconStateOf(kUDID);
  const Bytes empty = Plist::data(PlistValue(PlistArray{PlistValue(PlistArray{})}));
  {
    // Overwrites the backup's icon state in place with the encoded [[]].
    std::ofstream out(service_->store().backupsFolder(kUDID) / backup.id / "iconstate.bplist", std::ios::binary);
    out.write(reinterpret_cast<const char*>(empty.data()), std::streamsize(empty.size()));
  }
  // Counts taken now so the refusal can be shown to add no write and no read.
  const std::size_t writes = transport_->writes().size();
  const int reads = transport_->iconStateReads();
  steps_.clear();
  try {
    service_->restore(backup, [&](ApplyStep s) { steps_.push_back(s); });
    FAIL() << "restored";
  } catch (const DeviceError& e) {
    // The damage holds meta.json's count of 4 and the decoded count of 0.
    EXPECT_EQ(e, DeviceError::backupDamaged({BackupDamage::Problem::itemCountDiffers, "iconstate.bplist", 4, 0}));
  }
  // The refusal comes before the pipeline reports even preflight.
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(transport_->writes().size(), writes);
  EXPECT_EQ(transport_->iconStateReads(), reads);
  EXPECT_EQ(transport_->iconStateOf(kUDID), onPhone);
  EXPECT_EQ(service_->backups(kUDID).size(), 1u);
  EXPECT_EQ(logLines().size(), 1u);
}

}  // namespace
}  // namespace gridloom
