/*
 * Drives DeviceService against the fixture's fake transport and fake clock. It covers device
 * listing and pairing, snapshot reads with progress keys, and settle's polling of the icon state.
 * The rest calls static helpers directly: layout comparison, the payload shape check, building a
 * restore target from a backup, and removing apps from items. Each fixture test starts from the
 * paired phone kUDID with the fixture's initial icon state and installed apps.
 */
#include "device/device_service.h"

#include <gtest/gtest.h>

#include "device/device_error.h"
#include "device/fingerprint.h"
#include "service_fixture.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;
using testing::appEntry;
using testing::iconStateBytes;
using testing::webClipEntry;
using testing::widgetEntry;
using Comparison = LayoutComparison;
namespace lc = layout_comparison;

using DeviceServiceReadTest = ServiceFixture;

// Listing and pairingState never throw. Problems show up as states or as an empty list, and only
// readSnapshot throws.
TEST_F(DeviceServiceReadTest, ListingAndPairingNeverFail) {
  EXPECT_EQ(service_->devices(), std::vector<DeviceInfo>{testing::iPhone(kUDID)});
  EXPECT_EQ(service_->pairingState(kUDID), PairingState::paired());
  EXPECT_EQ(service_->pairingState("other"), PairingState::notConnected());
  transport_->setUsbPhonePresent(true);
  // For an unknown udid, a phone seen on USB reads as chargeOnlyCable, and an unreachable
  // multiplexer reads as error("usbmuxd").
  EXPECT_EQ(service_->pairingState("other"), PairingState::chargeOnlyCable());
  transport_->setMultiplexerReachable(false);
  EXPECT_EQ(service_->pairingState("other"), PairingState::error("usbmuxd"));
  transport_->setMultiplexerReachable(true);

  // With listing broken, devices() is empty and even the known phone reads as chargeOnlyCable.
  // readSnapshot passes the same transport error on unchanged.
  transport_->setListError(DeviceError::transport("usbmuxd.-1"));
  EXPECT_TRUE(service_->devices().empty());
  EXPECT_EQ(service_->pairingState(kUDID), PairingState::chargeOnlyCable());
  try {
    service_->readSnapshot(kUDID, nullptr);
    FAIL();
  } catch (const DeviceError& e) {
    EXPECT_EQ(e, DeviceError::transport("usbmuxd.-1"));
  }
}

TEST_F(DeviceServiceReadTest, ReadReportsTwoKeysAndFingerprintsTheArrangement) {
  std::vector<std::string> keys;
  const Snapshot first = service_->readSnapshot(kUDID, [&](std::string_view key) { keys.emplace_back(key); });
  // Progress gets "read.layout" and then "read.apps". The fingerprint comes from the raw icon
  // state and the installed apps.
  EXPECT_EQ(keys, (std::vector<std::string>{"read.layout", "read.apps"}));
  EXPECT_EQ(first.device, testing::iPhone(kUDID));
  EXPECT_EQ(first.rawIconState, initial_);
  EXPECT_EQ(first.installed, installed_);
  EXPECT_EQ(first.fingerprint, Fingerprint::layout(initial_, installed_));
  const Snapshot second = service_->freshRead(kUDID);
  EXPECT_EQ(second.fingerprint, first.fingerprint);
  EXPECT_NE(second.takenAt, first.takenAt);
  // The apply log is kept at apply-log.jsonl under the fixture's root.
  EXPECT_EQ(service_->log().url(), root_ / "apply-log.jsonl");
}

TEST_F(DeviceServiceReadTest, ReadFailures) {
  std::vector<std::string> keys;
  const auto progress = [&](std::string_view key) { keys.emplace_back(key); };
  // A locked phone fails with a pairing error before any progress key is reported.
  transport_->setPairing(kUDID, PairingState::locked());
  EXPECT_THROW(
      {
        try {
          service_->readSnapshot(kUDID, progress);
        } catch (const DeviceError& e) {
          EXPECT_EQ(e, DeviceError::pairing(PairingState::locked()));
          throw;
        }
      },
      DeviceError);
  EXPECT_TRUE(keys.empty());
  transport_->setPairing(kUDID, PairingState::paired());

  EXPECT_THROW(service_->readSnapshot("missing", progress), DeviceError);
  // The icon state read fails after "read.layout" was reported. Both earlier failures reported no
  // key, so only that key is left.
  transport_->setIconStateError(DeviceError::timeout(ApplyStep::freshRead));
  try {
    service_->readSnapshot(kUDID, progress);
    FAIL();
  } catch (const DeviceError& e) {
    EXPECT_EQ(e, DeviceError::timeout(ApplyStep::freshRead));
  }
  EXPECT_EQ(keys, std::vector<std::string>{"read.layout"});
}

TEST_F(DeviceServiceReadTest, UnreadableProfileFallsBackToTheDefaultPhone) {
  // A phone added with no profile still reads. Its snapshot has the default profile: 24 cells on a
  // 402-wide screen.
  transport_->addPhone({testing::iPhone(kUDID), PairingState::paired(), initial_, installed_, std::nullopt});
  const Snapshot s = service_->freshRead(kUDID);
  EXPECT_EQ(s.profile, DeviceProfile{});
  EXPECT_EQ(s.profile.columns * s.profile.rows, 24);
  EXPECT_EQ(s.profile.screenWidth, 402);
}

TEST_F(DeviceServiceReadTest, IconsAndBackupsPassThrough) {
  const Bytes png = service_->iconPNG("com.a", kUDID);
  // The fake transport returns "png:" followed by the bundle id as the icon bytes.
  EXPECT_EQ(std::string(png.begin(), png.end()), "png:com.a");
  EXPECT_THROW(service_->iconPNG("com.a", "missing"), DeviceError);
  EXPECT_TRUE(service_->backups(kUDID).empty());
}

using SettleTest = ServiceFixture;

// The state never changes, so settle sleeps 2 s before each read and stops when the second read
// equals the first.
TEST_F(SettleTest, StopsAtTwoEqualReads) {
  const Layout settled = service_->settle(kUDID, installed_);
  EXPECT_EQ(settled, decode(initial_));
  EXPECT_EQ(transport_->iconStateReads(), 2);
  EXPECT_EQ(clock_->sleeps(), (std::vector<Clock::Duration>{2s, 2s}));
}

TEST_F(SettleTest, AcceptsTheLastReadAtTheDeadline) {
  std::vector<testing::FakeTransport::Read> reads;
  // Twelve distinct states, so no two reads in a row are ever equal and only the deadline ends the
  // wait.
  for (int i = 0; i < 12; ++i) reads.push_back(testing::appsIconState({"com.a"}, {{std::string("x") + char('a' + i)}}));
  transport_->scriptReads(reads);
  const Layout settled = service_->settle(kUDID, installed_);
  // Reads at 2 s, 4 s … 20 s: the tenth is the first at the deadline.
  EXPECT_EQ(transport_->iconStateReads(), 10);
  EXPECT_EQ(settled, decode(std::get<Bytes>(reads[9])));
}

// The garbage bytes match on the second read, so settle stops there and then fails to decode them
// with LayoutError.
TEST_F(SettleTest, UndecodableStateSettlesByRawBytesThenFails) {
  const Bytes garbage = {'n', 'o', 'p', 'e'};
  transport_->setIconState(kUDID, garbage);
  EXPECT_THROW(service_->settle(kUDID, installed_), LayoutError);
  EXPECT_EQ(transport_->iconStateReads(), 2);
}

// The hook stops the token during the second sleep. That sleep throws before a second read is
// made, leaving one read.
TEST_F(SettleTest, StopEndsTheWaitAtTheNextSleep) {
  std::stop_source stop;
  int sleeps = 0;
  clock_->setOnSleep([&](Clock::Duration) {
    if (++sleeps == 2) stop.request_stop();
  });
  transport_->scriptReads({testing::appsIconState({}, {{"com.a"}})});
  EXPECT_THROW(service_->settle(kUDID, installed_, stop.get_token()), OperationCancelled);
  EXPECT_EQ(transport_->iconStateReads(), 1);
}

using CompareTest = ServiceFixture;

// The rows show the ranking. Banks are ignored. Missing apps are reported before anything else,
// and unexpected apps are reported as a count. Otherwise each difference is listed: a page count
// change first, then orderChanged with index 0 for the dock and 1 onward for pages.
TEST_F(CompareTest, Cases) {
  Layout withBank = layoutOf({"com.a"}, {{"com.b"}});
  withBank.bank = layoutOf({"com.e"}, {}).dock;
  struct Row {
    const char* name;
    Layout expected;
    Layout actual;
    Comparison result;
  };
  const Row rows[] = {
      {"banks do not count", layoutOf({"com.a"}, {{"com.b"}}), withBank, lc::Same{}},
      {"missing app wins over other differences", layoutOf({"com.a"}, {{"com.b", "com.c"}}),
       layoutOf({}, {{"com.c"}, {"com.a"}}), lc::AppsChanged{"missing apps: 1"}},
      {"unexpected app", layoutOf({"com.a"}, {{"com.b"}}), layoutOf({"com.a"}, {{"com.b", "com.e", "com.d"}}),
       lc::AppsChanged{"unexpected apps appeared: 2"}},
      {"order on the first page", layoutOf({"com.a"}, {{"com.b", "com.c"}}), layoutOf({"com.a"}, {{"com.c", "com.b"}}),
       lc::Differences{{"orderChanged:1"}}},
      {"three pages against two", layoutOf({"com.a"}, {{"com.b"}, {"com.c"}, {"com.d"}}),
       layoutOf({"com.a"}, {{"com.b", "com.c"}, {"com.d"}}), lc::Differences{{"pageCount:3->2", "orderChanged:1", "orderChanged:2"}}},
      {"dock order", layoutOf({"com.a", "com.b"}, {}), layoutOf({"com.b", "com.a"}, {}), lc::Differences{{"orderChanged:0"}}},
  };
  for (const auto& row : rows) EXPECT_EQ(DeviceService::compareLayouts(row.expected, row.actual), row.result) << row.name;
}

// checkPayloadShape needs exactly the keys buttonBar, iconLists and ignored, with ignored an array
// of distinct strings. Each failure is a transport-case DeviceError, and duplicates get their own
// text.
TEST(PayloadShapeTest, DictionaryFormWithDistinctIgnoredApps) {
  const PlistDictionary good{{"buttonBar", PlistArray{}}, {"iconLists", PlistArray{}}, {"ignored", PlistArray{"a", "b"}}};
  EXPECT_NO_THROW(DeviceService::checkPayloadShape(good));
  const auto failure = [](PlistDictionary payload) -> std::string {
    try {
      DeviceService::checkPayloadShape(payload);
      return "passed";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e.errorCase(), DeviceError::Case::transport);
      return e.text();
    }
  };
  PlistDictionary noIgnored = good;
  noIgnored.erase("ignored");
  PlistDictionary noPages = good;
  noPages.erase("iconLists");
  PlistDictionary extra = good;
  extra["other"] = 1;
  PlistDictionary notStrings = good;
  notStrings["ignored"] = PlistArray{"a", 1};
  PlistDictionary notArray = good;
  notArray["ignored"] = "a";
  PlistDictionary twice = good;
  twice["ignored"] = PlistArray{"a", "b", "a"};
  EXPECT_EQ(failure({}), "payload is not dictionary form");
  EXPECT_EQ(failure(noIgnored), "payload is not dictionary form");
  EXPECT_EQ(failure(noPages), "payload is not dictionary form");
  EXPECT_EQ(failure(extra), "payload is not dictionary form");
  EXPECT_EQ(failure(notStrings), "payload is not dictionary form");
  EXPECT_EQ(failure(notArray), "payload is not dictionary form");
  EXPECT_EQ(failure(twice), "duplicate ignored");
}

using RestoreTargetTest = ServiceFixture;

TEST_F(RestoreTargetTest, BackupLayoutWithEmptyBankWhenNothingChanged) {
  const Snapshot current = baseline();
  // The backup is given as icon state bytes, the apps installed then, and the device. With nothing
  // changed, the target is the decoded backup with an empty bank.
  const Layout target = DeviceService::restoreTarget(current, {initial_, installed_, current.device});
  EXPECT_EQ(target, decode(initial_));
  EXPECT_TRUE(target.bank.empty());
}

TEST_F(RestoreTargetTest, DeletedAppsAreLeftOutAndEmptiedFoldersGo) {
  // com.gone is installed at backup time but not now. It is dropped everywhere, the folder holding
  // only it disappears, and the page it emptied remains.
  const Bytes backup = iconStateBytes({appEntry("com.a"), appEntry("com.gone")},
                                      {{testing::folderEntry("Only", {{appEntry("com.gone")}}), appEntry("com.b")},
                                       {appEntry("com.gone")}});
  std::vector<InstalledApp> then = installed_;
  then.push_back(testing::userApp("com.gone"));
  const Snapshot current = baseline();
  const Layout target = DeviceService::restoreTarget(current, {backup, then, current.device});
  ASSERT_EQ(target.pages.size(), 2u);  // an emptied page stays
  EXPECT_EQ(IconStateCodec::outline(target), (std::vector<std::vector<std::string>>{{"com.a"}, {"com.b"}}));
  EXPECT_TRUE(target.pages[1].empty());
}

TEST_F(RestoreTargetTest, WebClipsAddedSinceGoToTheLastPageOrANewOne) {
  const Snapshot withClip = [&] {
    // The current layout holds clip.1, which the backup does not have, so the restore must place
    // it.
    transport_->setIconState(kUDID, iconStateBytes({appEntry("com.a")}, {{appEntry("com.b"), webClipEntry("clip.1")}}));
    return baseline();
  }();
  const Bytes roomy = testing::appsIconState({"com.a"}, {{"com.b"}, {"com.c"}});
  Layout target = DeviceService::restoreTarget(withClip, {roomy, installed_, withClip.device});
  // There is room on the backup's last page, so the clip is appended there.
  EXPECT_EQ(IconStateCodec::outline(target), (std::vector<std::vector<std::string>>{{"com.a"}, {"com.b"}, {"com.c", "clip.1"}}));

  // A last page of 24 cells: five widgets of 4 cells and four apps.
  std::vector<PlistValue> full;
  // 5 widgets × 4 cells + 4 apps = 24 cells, which fills the page, so the clip gets a new page of
  // its own.
  for (int i = 0; i < 5; ++i) full.push_back(widgetEntry("w" + std::to_string(i)));
  for (const char* app : {"com.b", "com.c", "com.d", "com.e"}) full.push_back(appEntry(app));
  const Bytes crowded = iconStateBytes({appEntry("com.a")}, {full});
  target = DeviceService::restoreTarget(withClip, {crowded, installed_, withClip.device});
  ASSERT_EQ(target.pages.size(), 2u);
  EXPECT_EQ(target.pages[1].size(), 1u);
  EXPECT_EQ(target.pages[1][0].id, ItemID("clip.1"));

  // A last page of 23 cells: the clip fills it exactly and joins it.
  full.pop_back();
  const Bytes oneFree = iconStateBytes({appEntry("com.a")}, {full});
  target = DeviceService::restoreTarget(withClip, {oneFree, installed_, withClip.device});
  ASSERT_EQ(target.pages.size(), 1u);
  // Eight remaining items plus the clip make 9 on the only page.
  EXPECT_EQ(target.pages[0].size(), 9u);
  EXPECT_EQ(target.pages[0].back().id, ItemID("clip.1"));
}

// Only app entries with the given ids are removed, including inside folders. Folder pages left
// empty are dropped while the folder's raw entry is kept. A web clip with the same id stays, and
// an empty id set returns the items unchanged.
TEST(RemovingAppsTest, FiltersFoldersRecursively) {
  const std::vector<InstalledApp> none;
  const Layout layout = IconStateCodec::decode(
      iconStateBytes({}, {{appEntry("x"), testing::folderEntry("F", {{appEntry("x"), appEntry("y")}, {appEntry("x")}}),
                           webClipEntry("x")}}),
      none);
  const auto kept = DeviceService::removingApps({"x"}, layout.pages[0]);
  ASSERT_EQ(kept.size(), 2u);
  ASSERT_TRUE(kept[0].isFolder());
  EXPECT_EQ(kept[0].folderPages().size(), 1u);
  EXPECT_EQ(kept[0].raw, layout.pages[0][1].raw);
  EXPECT_TRUE(kept[1].isWebClip());
  EXPECT_EQ(DeviceService::removingApps({}, layout.pages[0]), layout.pages[0]);
}

}  // namespace
}  // namespace gridloom
