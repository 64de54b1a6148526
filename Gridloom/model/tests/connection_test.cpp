// Connecting, the device poll, reading a phone, the sample phone and app icons.
#include <QBuffer>
#include <QImage>

#include "Gridloom/model/tests/model_fixture.h"
#include "device/device_error.h"
#include "device/sample_device_service.h"

namespace gridloom::testing {
namespace {

using Connection = ModelTest;
using std::chrono::milliseconds;

// Solid red image of the given size, encoded as PNG bytes, used as icon data for the fake service.
Bytes png(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(data.begin(), data.end());
}

TEST_F(Connection, ThePollFollowsThePhonesAndKeepsTheFirstDescription) {
  AppModel& m = model();
  // The next pass is scheduled once the current one has its answers.
  auto nextPass = [&] {
    pumpUntil([&] { return scheduler->pendingCount() == 1; });
    scheduler->advance(milliseconds{1000});
  };
  // With two phones listed the first one, A, is selected, and its locked pairing becomes the
  // model's pairing.
  fake->setDevices({phone("A", "Alpha"), phone("B", "Beta")});
  fake->setPairing("A", PairingState::locked());
  m.connect();
  EXPECT_EQ(m.mode(), AppMode::connect);
  pumpUntil([&] { return m.pairing() == PairingState::locked(); });
  EXPECT_EQ(m.selectedDevice()->udid, "A");

  // The device list picks up the new name, but the selected device keeps the description it had
  // when first seen.
  fake->setDevices({phone("A", "Alpha renamed"), phone("B", "Beta")});
  nextPass();
  pumpUntil([&] { return m.devices().front().name == "Alpha renamed"; });
  EXPECT_EQ(m.selectedDevice()->name, "Alpha");  // kept as first seen

  // Once A is gone the selection moves to B, the remaining phone, along with B's pairing.
  fake->setDevices({phone("B", "Beta")});  // A unplugged
  fake->setPairing("B", PairingState::paired());
  nextPass();
  pumpUntil([&] { return m.pairing().isPaired(); });
  EXPECT_EQ(m.selectedDevice()->udid, "B");

  // An empty list clears the selection and reports notConnected.
  fake->setDevices({});
  nextPass();
  pumpUntil([&] { return m.pairing() == PairingState::notConnected(); });
  EXPECT_FALSE(m.selectedDevice());

  // With nothing listed the service still speaks for the bus: a phone there without data is a charge-only cable.
  fake->setPairing("", PairingState::chargeOnlyCable());
  nextPass();
  pumpUntil([&] { return m.pairing() == PairingState::chargeOnlyCable(); });
  EXPECT_FALSE(m.selectedDevice());

  // After leaving connect, the pass that was already scheduled fires, but the device list stays
  // empty, so polling has stopped.
  pumpUntil([&] { return scheduler->pendingCount() == 1; });
  m.leaveConnect();
  EXPECT_EQ(m.mode(), AppMode::welcome);
  fake->setDevices({phone("C")});
  scheduler->advance(milliseconds{1000});
  pump();
  EXPECT_TRUE(m.devices().empty());
}

// With a factory that offers no service, connect starts no poll task and a read ends in the
// no-iPhone message.
TEST_F(Connection, NoServiceMeansNoPoll) {
  context.factory = std::make_shared<UnavailableDeviceServiceFactory>();
  AppModel& m = model();
  m.connect();
  EXPECT_TRUE(m.pollTask().isEmpty());
  QCoro::waitFor(m.readLayout());
  EXPECT_EQ(m.readError(), "No iPhone found. Connect it with a cable and unlock it.");
}

TEST_F(Connection, AReadShowsItsProgressAndReplacesTheDraftAndHistory) {
  AppModel& m = opened({{}, {{app("a"), app("b")}, {app("c")}, {app("d")}}, {}});
  EXPECT_EQ(m.mode(), AppMode::editor);
  EXPECT_EQ(m.ranking(), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Focus, an undo step, a selection and a proposal are set so the read can be seen clearing each
  // of them.
  m.setFocusedPage(2);
  m.applyEdits({edit::Swap{"a", "b"}});
  m.setSelection({ItemID("a")});
  m.receiveProposal(Proposal{"P", Proposal::FromAssistant{"x"}, {}, {}, {}});

  Layout fewer{{}, {{app("a"), app("b")}}, {}};
  fake->setSnapshot({phone(), IconStateCodec::encodedData(fewer, installedFor(fewer)), installedFor(fewer),
                     DeviceProfile::phone("iPhone17,1"), {}, "fp2"});
  // Holding the gate stops the read partway, so its status text can be seen before it finishes.
  fake->readGate.hold();
  const int arrived = fake->readGate.arrivals();
  auto read = m.readLayout();
  fake->readGate.waitForArrivals(arrived + 1);
  pumpUntil([&] { return m.readStatus() == "Reading the app list"; });
  fake->readGate.release();
  QCoro::waitFor(std::move(read));
  // After the read the status is cleared, the draft has the single page of `fewer`, and the focus
  // goes back to page 0.
  EXPECT_FALSE(m.readStatus());
  EXPECT_EQ(m.draft()->pages.size(), 1u);
  EXPECT_TRUE(m.undoStack().empty() && m.undoLabels().empty() && m.selection().empty() && m.proposals().empty());
  EXPECT_EQ(m.focusedPage(), 0);
}

// A failed read leaves the draft and its one undo step in place.
TEST_F(Connection, AFailedReadKeepsTheDraftAndNeverOpensTheEditorOnIt) {
  AppModel& m = opened({{}, {{app("a"), app("b")}}, {}});
  m.applyEdits({edit::Swap{"a", "b"}});
  fake->setReadError(std::make_exception_ptr(DeviceError::phoneChanged()));
  QCoro::waitFor(m.readLayout());
  EXPECT_EQ(m.readError(), "The iPhone’s Home Screen changed since it was read. Read again, then review your changes.");
  EXPECT_EQ(m.undoStack().size(), 1u);

  // Opening the device while the read still fails keeps the mode at connect and restarts the poll,
  // again without touching the history.
  m.connect();
  pumpUntil([&] { return m.pairing().isPaired(); });
  QCoro::waitFor(m.openDevice());
  EXPECT_EQ(m.mode(), AppMode::connect);
  EXPECT_FALSE(m.pollTask().isEmpty());  // polling again
  EXPECT_EQ(m.undoStack().size(), 1u);
}

// Icon-state bytes that do not decode become a read error, and no draft or editor is opened.
TEST_F(Connection, AnUndecodableIconStateIsAReadError) {
  AppModel& m = model();
  fake->setSnapshot({phone(), Bytes{'n', 'o', 'p', 'e'}, {}, DeviceProfile::phone("iPhone17,1"), {}, "fp"});
  fake->setDevices({phone()});
  fake->setPairing(phone().udid, PairingState::paired());
  m.connect();
  pumpUntil([&] { return m.pairing().isPaired(); });
  QCoro::waitFor(m.openDevice());
  EXPECT_EQ(m.readError(), "The Home Screen data wasn’t in a form this app understands.");
  EXPECT_FALSE(m.draft());
  EXPECT_EQ(m.mode(), AppMode::connect);
}

// Sample usage survives connecting and is dropped only when a real phone is opened. The ranking
// then comes from that phone's layout.
TEST_F(Connection, OpeningAPhoneAfterTheSampleDropsTheSampleUsage) {
  AppModel& m = model();
  QCoro::waitFor(m.openSample(milliseconds{0}));
  ASSERT_FALSE(m.usage().weight.empty());
  ASSERT_TRUE(m.sampleActivity());
  m.connect();
  EXPECT_FALSE(m.isSample());
  EXPECT_FALSE(m.usage().weight.empty());  // connecting alone keeps it
  fake->setDevices({phone()});
  fake->setPairing(phone().udid, PairingState::paired());
  opened({{}, {{app("a")}}, {}});
  EXPECT_EQ(m.usage(), Usage::none());
  EXPECT_FALSE(m.sampleActivity());
  EXPECT_EQ(m.ranking(), std::vector<std::string>{"a"});
}

// The phone's read is held while the sample opens. Its late result is dropped, so the sample's
// device and multi-page draft stay.
TEST_F(Connection, ALateReadOfAPhoneNoLongerInUseIsDropped) {
  AppModel& m = model();
  fake->setDevices({phone()});
  fake->setPairing(phone().udid, PairingState::paired());
  const Layout layout{{}, {{app("a")}}, {}};
  fake->setSnapshot({phone(), IconStateCodec::encodedData(layout, installedFor(layout)), installedFor(layout),
                     DeviceProfile::phone("iPhone17,1"), {}, "fp"});
  m.connect();
  pumpUntil([&] { return m.pairing().isPaired(); });
  fake->readGate.hold();
  auto read = m.openDevice();
  fake->readGate.waitForArrivals(1);
  QCoro::waitFor(m.openSample(milliseconds{0}));
  fake->readGate.release();
  QCoro::waitFor(std::move(read));
  EXPECT_TRUE(m.isSample());
  EXPECT_EQ(m.selectedDevice()->udid, SampleDeviceService::kUDID);
  EXPECT_GT(m.draft()->pages.size(), 1u);
}

// The sample's symbols, colours, activity span and device key all come from the bundled file.
TEST_F(Connection, TheSampleOpensFromTheBundledFile) {
  AppModel& m = model();
  QCoro::waitFor(m.openSample(milliseconds{0}));
  EXPECT_TRUE(m.isSample());
  EXPECT_EQ(m.mode(), AppMode::editor);
  EXPECT_EQ(m.pairing(), PairingState::paired());
  EXPECT_EQ(m.sampleSymbols().at("com.apple.mobilephone"), "phone.fill");
  EXPECT_EQ(m.sampleSymbols().at("com.apple.widget.weather"), "cloud.sun.fill");
  EXPECT_EQ(m.sampleColors().at("com.apple.mobilephone"), "#34C759");
  ASSERT_TRUE(m.sampleActivity());
  EXPECT_EQ(m.sampleActivity()->from, std::chrono::sys_days{std::chrono::year{2026} / 11 / 30});
  EXPECT_EQ(m.sampleActivity()->to, std::chrono::sys_days{std::chrono::year{2026} / 12 / 6});
  EXPECT_EQ(m.deviceKey(), "sample");
  // The ranking: heaviest first, equal weights by identifier.
  const auto& w = m.usage().weight;
  ASSERT_EQ(m.ranking().size(), w.size());
  // Checks each adjacent pair of the ranking against the usage weights.
  for (std::size_t i = 1; i < m.ranking().size(); ++i) {
    const double a = w.at(m.ranking()[i - 1]), b = w.at(m.ranking()[i]);
    EXPECT_TRUE(a > b || (a == b && m.ranking()[i - 1] < m.ranking()[i])) << i;
  }
  // Each opening starts from the file again.
  m.applyEdits({edit::AddPage{}});
  QCoro::waitFor(m.openSample(milliseconds{0}));
  EXPECT_TRUE(m.undoStack().empty());
  EXPECT_TRUE(m.backups().empty());
}

// A corrupt sample file only sets the notice: the mode stays welcome and no sample opens. A
// missing file leaves the model without a service.
TEST_F(Connection, ACorruptSampleChangesNothingButTheNotice) {
  context.sampleResource = QString::fromUtf8(GRIDLOOM_TEST_DATA) + QStringLiteral("/corrupt-sample.json");
  AppModel& m = model();
  QCoro::waitFor(m.openSample(milliseconds{0}));
  EXPECT_EQ(m.notice(), "The Home Screen data wasn’t in a form this app understands.");
  EXPECT_FALSE(m.isSample());
  EXPECT_EQ(m.mode(), AppMode::welcome);
  context.sampleResource = QStringLiteral("/no/such/file.json");
  model_.reset();
  QCoro::waitFor(model().openSample(milliseconds{0}));
  EXPECT_FALSE(model().service());
}

// Symbols are empty when the widgets key is absent. Among duplicate ids the first one wins, and an
// entry without "sf" is skipped.
TEST_F(Connection, SampleSymbolsAndActivityDecodeStrictly) {
  EXPECT_TRUE(AppModel::decodeSampleSymbols(R"({"apps": [{"id": "a", "sf": "x"}]})").empty());  // no widgets
  EXPECT_EQ(AppModel::decodeSampleSymbols(
                R"({"apps": [{"id": "a", "sf": "x"}, {"id": "a", "sf": "y"}, {"id": "b"}], "widgets": []})"),
            (std::map<std::string, std::string>{{"a", "x"}}));
  // null is no symbol: that entry is skipped, the others stay.
  EXPECT_EQ(AppModel::decodeSampleSymbols(
                R"({"apps": [{"id": "a", "sf": null}, {"id": "b", "sf": "y"}], "widgets": [{"id": "w", "sf": null}]})"),
            (std::map<std::string, std::string>{{"b", "y"}}));
  // Activity decoding rejects an impossible date (February 30), a missing "to" and text that is
  // not JSON.
  EXPECT_FALSE(AppModel::decodeSampleActivity(R"({"activity": {"from": "2026-02-30", "to": "2026-03-01"}})"));
  EXPECT_FALSE(AppModel::decodeSampleActivity(R"({"activity": {"from": "2026-02-01"}})"));
  EXPECT_FALSE(AppModel::decodeSampleActivity("not json"));
}

TEST_F(Connection, SamplePagesAreSplitForASmallerGrid) {
  AppModel& m = model();
  QCoro::waitFor(m.openSample(milliseconds{0}));
  // The page count before the switch, which the smaller grid must exceed once pages are split.
  const auto fullPages = m.draft()->pages.size();
  m.setSampleDevice(SampleDevice::iPhoneDuo);  // 4 × 5
  // The reopening runs by itself; wait until its pages fit.
  pumpUntil([&] {
    for (int p = 0; p < static_cast<int>(m.draft()->pages.size()); ++p)
      if (m.pageOverflows(p)) return false;
    return m.draft()->pages.size() > fullPages;
  });
  // The split sample is a fresh reading: its baseline equals the draft and the history is empty.
  EXPECT_EQ(m.baselineLayout(), m.draft());
  EXPECT_TRUE(m.undoStack().empty());
}

TEST_F(Connection, IconsAreRequestedOncePerIdentifier) {
  AppModel& m = opened({{}, {{app("a")}}, {}});
  fake->setIcon("good", png(60, 60));
  fake->setIcon("huge", png(4000, 10));
  fake->setIcon("junk", Bytes{1, 2, 3});
  fake->iconGate.hold();
  m.requestIcon("good");
  // A request for an identifier whose fetch is still running starts no second fetch.
  m.requestIcon("good");  // still running: no second fetch
  fake->iconGate.waitForArrivals(1);
  fake->iconGate.release();
  pumpUntil([&] { return m.icons().count("good") == 1; });
  m.requestIcon("good");
  // Each of these fetches once and stores no icon. "empty" has no icon set in the fake.
  for (const char* bad : {"huge", "junk", "empty"}) m.requestIcon(bad);
  pumpUntil([&] { return fake->iconCount("empty") + fake->iconCount("junk") + fake->iconCount("huge") == 3; });
  pump();
  // A failed identifier stays in the requests, so asking again fetches nothing.
  m.requestIcon("junk");  // failed: never asked again
  EXPECT_EQ(fake->iconCount("good"), 1);
  EXPECT_EQ(fake->iconCount("junk"), 1);
  EXPECT_EQ(m.icons().size(), 1u);
  // Four identifiers were requested, and only "good" produced a stored icon.
  EXPECT_EQ(m.iconRequests().size(), 4u);
}

// Asking for an icon while the sample is open records no request at all.
TEST_F(Connection, TheSampleNeverFetchesIcons) {
  AppModel& m = model();
  QCoro::waitFor(m.openSample(milliseconds{0}));
  m.requestIcon("com.apple.mobilephone");
  EXPECT_TRUE(m.iconRequests().empty());
}

}  // namespace
}  // namespace gridloom::testing
