// The USB transport through the real libimobiledevice, against the simulated phone.
#include "device/usb/usb_transport.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <usbmuxd.h>

#include <algorithm>
#include <memory>

#include "device/device_error.h"
#include "device/usb/usb_presence.h"
#include "layout/icon_state_codec.h"
#include "tools/phone-sim/fake_sysfs.h"
#include "tools/phone-sim/phone_simulator.h"

using namespace gridloom;
using sim::PairingMode;

namespace {

// The fixture puts the simulator's socket and the fake sysfs tree inside one temporary folder.
// Each test calls start before touching phone or transport, which stay null until then.
class USBTransportTest : public ::testing::Test {
 protected:
  void start(sim::Scenario scenario = sim::defaultScenario()) {
    phone = std::make_unique<sim::PhoneSimulator>(std::move(scenario));
    phone->start(folder.path() / "usbmuxd.sock");
    // Set before the transport is built, so the multiplexer client library connects to the
    // simulator's socket rather than the system's.
    setenv("USBMUXD_SOCKET_ADDRESS", phone->usbmuxdAddress().c_str(), 1);
    // Stops libusbmuxd from using inotify to watch for the socket.
    libusbmuxd_set_use_inotify(0);
    // The transport reads sysfs under folder/sys, where FakeSysfsTree writes in the presence test.
    // Each answer timeout is 300 ms, so fault cases that never reply fail quickly.
    transport = std::make_unique<USBTransport>(folder.path() / "sys", USBTransport::AnswerTimeouts{300, 300, 300});
  }
  std::string udid() const { return phone->scenario().phone.udid; }

  // The DeviceError a call throws, or a failure.
  template <typename F>
  DeviceError errorOf(F&& f) {
    try {
      f();
    } catch (const DeviceError& e) {
      return e;
    }
    // The test has already failed here; the returned noDevice only gives the caller a value to
    // compare.
    ADD_FAILURE() << "no DeviceError";
    return DeviceError::noDevice();
  }

  // Declared before phone and transport, so it is destroyed after both and its paths outlive their
  // users.
  sim::TempFolder folder;
  std::unique_ptr<sim::PhoneSimulator> phone;
  std::unique_ptr<USBTransport> transport;
};

// The same checks against the phone as iOS 17 and 18 answer (list form, empty frames) and against the scenario
// that answers the dictionary form with dictionaries.
class USBTransportAnswersTest : public USBTransportTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // For "default" this is the built-in scenario; any other parameter loads <param>.json from the
  // GRIDLOOM_PHONE_SIM_SCENARIOS folder, e.g. dictionary-form.json.
  sim::Scenario base() const {
    if (GetParam() == "default") return sim::defaultScenario();
    return sim::loadScenario(std::filesystem::path(GRIDLOOM_PHONE_SIM_SCENARIOS) / (GetParam() + ".json"));
  }
};

INSTANTIATE_TEST_SUITE_P(Scenarios, USBTransportAnswersTest, ::testing::Values("default", "dictionary-form"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names must be alphanumeric, so "dictionary-form" is shown as
                           // DictionaryForm.
                           return info.param == "default" ? std::string("Default") : std::string("DictionaryForm");
                         });

}  // namespace

// The phone also appears on the network, and one UDID is network-only, yet listDevices keeps only
// multiplexer USB entries, so exactly one device is listed. Disconnecting it empties the list.
TEST_F(USBTransportTest, ListsUSBPhonesWithTheirLockdownValues) {
  sim::Scenario s = sim::defaultScenario();
  s.alsoOnNetwork = true;
  s.networkOnlyUdids = {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
  start(s);
  const auto devices = transport->devices();
  ASSERT_EQ(devices.size(), 1u);
  // The fields are udid, name, product type, OS version and class, all read from lockdown.
  EXPECT_EQ(devices[0], (DeviceInfo{udid(), "Simulated iPhone", "iPhone17,1", "18.2", "iPhone"}));

  phone->setConnected(false);
  EXPECT_TRUE(transport->devices().empty());
}

// When lockdown refuses the client, the phone is still listed with name and class "iPhone" and
// empty product type and version. When lockdown answers with an empty name and class, lockdownInfo
// fills in the same defaults.
TEST_F(USBTransportTest, FallbackEntryAndEmptyValues) {
  sim::Scenario s = sim::defaultScenario();
  s.lockdownRefused = true;
  start(s);
  EXPECT_EQ(transport->devices(), (std::vector<DeviceInfo>{{udid(), "iPhone", "", "", "iPhone"}}));

  phone->update([](sim::Scenario& sc) {
    sc.lockdownRefused = false;
    sc.phone.name = "";
    sc.phone.deviceClass = "";
  });
  const auto devices = transport->devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].name, "iPhone");
  EXPECT_EQ(devices[0].deviceClass, "iPhone");
}

// Each simulated pairing mode reaches pairingStateForLockdownCode through the handshake. A code
// without a named state becomes error("lockdown.<code>"), as in the invalid host ID row.
TEST_F(USBTransportTest, PairingStates) {
  start();
  const std::pair<PairingMode, PairingState> rows[] = {
      {PairingMode::paired, PairingState::paired()},
      {PairingMode::locked, PairingState::locked()},
      {PairingMode::denied, PairingState::userDenied()},
      {PairingMode::trustPending, PairingState::trustPending()},
      {PairingMode::invalidHostID, PairingState::error("lockdown.-21")},
  };
  for (const auto& [mode, state] : rows) {
    phone->setPairing(mode);
    EXPECT_EQ(transport->pairingState(udid()), state) << sim::pairingModeName(mode);
  }
  // An unknown UDID fails openDevice, which pairingState reports as notConnected rather than as an
  // error.
  EXPECT_EQ(transport->pairingState("0000000000000000000000000000000000000000"), PairingState::notConnected());
  // A code outside the four named cases keeps its number in the error text.
  EXPECT_EQ(USBTransport::pairingStateForLockdownCode(-5), PairingState::error("lockdown.-5"));
}

// withService fails in three ways: no device to open gives noDevice, a refused handshake gives a
// pairing error, and a refused service gives a transport error carrying the service name and the
// start code.
TEST_F(USBTransportTest, ServiceOperationsReportNoDeviceAndPairing) {
  start();
  EXPECT_EQ(errorOf([&] { transport->iconState("0000000000000000000000000000000000000000", "2"); }),
            DeviceError::noDevice());
  phone->setPairing(PairingMode::locked);
  EXPECT_EQ(errorOf([&] { transport->iconState(udid(), "2"); }), DeviceError::pairing(PairingState::locked()));
  phone->setPairing(PairingMode::paired);
  phone->update([](sim::Scenario& sc) { sc.faults.refuseServices = {"com.apple.springboardservices"}; });
  EXPECT_EQ(errorOf([&] { transport->iconState(udid(), "2"); }),
            DeviceError::transport("service.com.apple.springboardservices.-27"));
}

// The bytes are returned as the phone sent them: a list from the default scenario, a dictionary
// from the dictionary-form one. Both decode to the same layout.
TEST_P(USBTransportAnswersTest, ReadsTheIconStateAndTimesOut) {
  start(base());
  const Bytes state = transport->iconState(udid(), "2");
  EXPECT_EQ(Plist::object(state), Plist::object(phone->iconStateAnswer()));
  EXPECT_EQ(Plist::object(state).isArray(), GetParam() == "default") << "iOS 17 and later answer the list form";
  // Either form decodes to the phone's layout.
  EXPECT_EQ(IconStateCodec::outline(IconStateCodec::decode(state, {})),
            IconStateCodec::outline(IconStateCodec::decode(phone->iconState(), {})));
  // The last request the service received must hold the command and the requested format version,
  // both as strings.
  const auto reads = phone->requests("com.apple.springboardservices");
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(Plist::object(reads.back().plist),
            PlistValue(PlistDictionary{{"command", "getIconState"}, {"formatVersion", "2"}}));

  // With no reply, receive waits out the 300 ms timeout and iconState reports a freshRead timeout.
  // A connection closed mid-reply is a transport error with the sb.receive. prefix instead.
  phone->update([](sim::Scenario& sc) { sc.faults.noReply = {"getIconState"}; });
  EXPECT_EQ(errorOf([&] { transport->iconState(udid(), "2"); }), DeviceError::timeout(ApplyStep::freshRead));
  phone->update([](sim::Scenario& sc) {
    sc.faults.noReply.clear();
    sc.faults.closeMidReply = {"getIconState"};
  });
  const DeviceError e = errorOf([&] { transport->iconState(udid(), "2"); });
  EXPECT_EQ(e.errorCase(), DeviceError::Case::transport);
  EXPECT_TRUE(std::string(e.what()).find("sb.receive.") != std::string::npos) << e.what();
}

TEST_P(USBTransportAnswersTest, IconsAndProfile) {
  sim::Scenario s = base();
  ASSERT_FALSE(s.apps.empty());
  // The first app gets four bytes and the second none, so iconPNG must return the first app's
  // bytes unchanged and report the empty one as the icon error.
  s.apps[0].png = {0x89, 'P', 'N', 'G'};
  s.apps[1].png.clear();
  // These metrics describe a 430 by 932 screen with 7 icon rows. The profile applies them over the
  // phone profile built from the default scenario's product type, iPhone17,1.
  s.metrics = sim::phoneMetrics(430, 932);
  s.metrics["homeScreenIconRows"] = std::int64_t{7};
  start(s);
  EXPECT_EQ(transport->iconPNG(udid(), s.apps[0].bundleID), (Bytes{0x89, 'P', 'N', 'G'}));
  // No icon (an empty frame from a phone, an empty dictionary from the older scenario): the icon error.
  EXPECT_EQ(errorOf([&] { transport->iconPNG(udid(), s.apps[1].bundleID); }), DeviceError::transport("icon"));
  // An unknown bundle ID gets the same icon error as an app that has no icon.
  EXPECT_EQ(errorOf([&] { transport->iconPNG(udid(), "com.example.absent"); }), DeviceError::transport("icon"));
  // A connection closed instead of an answer stays a receive error.
  phone->update([](sim::Scenario& sc) { sc.faults.closeMidReply = {"getIconPNGData"}; });
  // A mid-reply close is a receive error for both apps: EmptyFrame::answer only accepts a whole
  // empty frame, never a dropped connection.
  for (const auto& bundleID : {s.apps[0].bundleID, s.apps[1].bundleID}) {
    const DeviceError e = errorOf([&] { transport->iconPNG(udid(), bundleID); });
    EXPECT_EQ(e.errorCase(), DeviceError::Case::transport);
    EXPECT_TRUE(std::string(e.what()).find("sb.receive.") != std::string::npos) << bundleID << ": " << e.what();
  }
  phone->update([](sim::Scenario& sc) { sc.faults.closeMidReply.clear(); });

  DeviceProfile expected = DeviceProfile::phone("iPhone17,1");
  expected.rows = 7;
  expected.screenWidth = 430;
  expected.screenHeight = 932;
  EXPECT_EQ(transport->deviceProfile(udid()), expected);

  // No answer leaves the built-in profile; the class and the name choose it.
  phone->update([](sim::Scenario& sc) {
    // With no metrics answer, deviceProfile keeps the built-in profile. Class "iPad" chooses the
    // tablet even when the name contains Duo.
    sc.faults.noReply = {"getHomeScreenIconMetrics"};
    sc.phone.deviceClass = "iPad";
    sc.phone.name = "Duo";
  });
  EXPECT_EQ(transport->deviceProfile(udid()), DeviceProfile::tablet());
  // Under class "iPhone", the test expects the name "my dUo" to choose the foldable profile,
  // whatever its case.
  phone->update([](sim::Scenario& sc) { sc.phone.deviceClass = "iPhone"; sc.phone.name = "my dUo"; });
  EXPECT_EQ(transport->deviceProfile(udid()), DeviceProfile::foldable());
  // Once the phone is disconnected, lockdownInfo gives nothing and withService throws, so the
  // result is phone("").
  phone->setConnected(false);
  EXPECT_EQ(transport->deviceProfile(udid()), DeviceProfile::phone(""));
}

// Only a dictionary-form state is ever sent, and any reply in time, an empty frame included,
// counts as acknowledged.
TEST_P(USBTransportAnswersTest, WritesOnlyTheDictionaryForm) {
  start(base());
  const Bytes current = phone->iconState();
  const Layout layout = IconStateCodec::decode(current, {});
  Layout changed = layout;
  ASSERT_GE(changed.pages.size(), 1u);
  ASSERT_GE(changed.pages[0].size(), 2u);
  // Swapping the first two icons of page one makes the layout differ, so the phone's decoded state
  // shows whether the write arrived.
  std::swap(changed.pages[0][0], changed.pages[0][1]);
  const Bytes next = IconStateCodec::encodedData(changed, {});
  EXPECT_TRUE(transport->writeIconState(udid(), next, std::chrono::seconds(2))) << "the acknowledgement is a reply";
  EXPECT_EQ(phone->iconStateWrites(), 1);
  EXPECT_EQ(IconStateCodec::outline(IconStateCodec::decode(phone->iconState(), {})), IconStateCodec::outline(changed));

  // A list-form state, here two empty lists, is refused before send, so the write count stays at
  // 1.
  const Bytes listForm = Plist::data(PlistArray{PlistArray{}, PlistArray{}});
  EXPECT_EQ(errorOf([&] { transport->writeIconState(udid(), listForm, std::chrono::seconds(1)); }),
            DeviceError::transport("refusing list-form write"));
  EXPECT_EQ(phone->iconStateWrites(), 1) << "nothing was sent";

  phone->update([](sim::Scenario& sc) { sc.faults.noReply = {"setIconState"}; });
  // replyTimeoutMs raises the zero timeout to 1 ms. With noReply the wait ends in false, but the
  // request has already been sent.
  EXPECT_FALSE(transport->writeIconState(udid(), next, std::chrono::milliseconds(0)));
  // The phone may read the write only after the transport gave up waiting for its answer.
  EXPECT_TRUE(phone->waitForRequests(
      [](const std::vector<sim::ReceivedRequest>& requests) {
        // The simulator may handle the request after writeIconState returned, so the test waits
        // for the second setIconState before reading the count.
        return std::count_if(requests.begin(), requests.end(),
                             [](const auto& r) { return r.command == "setIconState"; }) == 2;
      },
      std::chrono::seconds(5)));
  EXPECT_EQ(phone->iconStateWrites(), 2);

  // A connection closed instead of the acknowledgement is no reply.
  phone->update([](sim::Scenario& sc) {
    sc.faults.noReply.clear();
    sc.faults.closeMidReply = {"setIconState"};
  });
  // The receive error from the closed connection is caught inside writeIconState and becomes
  // false, even though the phone counted the write.
  EXPECT_FALSE(transport->writeIconState(udid(), next, std::chrono::seconds(2)));
  EXPECT_EQ(phone->iconStateWrites(), 3);
}

TEST_F(USBTransportTest, InstalledAppsMapping) {
  // Covers the name fallback: display name, then bundle name, then bundle ID. "User" and "System"
  // must match exactly, and hidden needs the exact tag "hidden". The entry without an identifier
  // is dropped. With browsePageSize 2 the six apps still come back as one list.
  sim::Scenario s = sim::parseScenario(R"({
    "apps": [
      {"bundleID": "u.full", "name": "Full", "bundleName": "FullBundle", "type": "User", "version": "2.0"},
      {"bundleID": "u.bundlename", "bundleName": "Only Bundle Name"},
      {"bundleID": "s.hidden", "name": "Hidden", "type": "System", "tags": ["hidden", "x"]},
      {"bundleID": "o.lower", "type": "other", "tags": ["Hidden"]},
      {"bundleID": "o.odd", "type": "user"},
      {"bundleID": "o.none", "type": null},
      {"name": "No Identifier"}
    ],
    "browsePageSize": 2
  })", ".");
  start(s);
  using T = InstalledApp::AppType;
  EXPECT_EQ(transport->installedApps(udid()),
            (std::vector<InstalledApp>{{"u.full", "Full", T::user, false, std::nullopt, "2.0"},
                                       {"u.bundlename", "Only Bundle Name", T::user, false, std::nullopt, std::nullopt},
                                       {"s.hidden", "Hidden", T::system, true, std::nullopt, std::nullopt},
                                       {"o.lower", "o.lower", T::other, false, std::nullopt, std::nullopt},
                                       {"o.odd", "o.odd", T::other, false, std::nullopt, std::nullopt},
                                       {"o.none", "o.none", T::other, false, std::nullopt, std::nullopt}}));
  // A failed browse surfaces as a transport error that starts with instproxy.browse. followed by
  // the library's code.
  phone->update([](sim::Scenario& sc) { sc.faults.browseError = "NoApps"; });
  const DeviceError e = errorOf([&] { transport->installedApps(udid()); });
  EXPECT_TRUE(std::string(e.what()).find("instproxy.browse.") != std::string::npos) << e.what();
}

// usbPhonePresent is true only for a phone on the bus that the multiplexer does not list.
// multiplexerReachable follows whether the simulator's socket still answers.
TEST_F(USBTransportTest, PresenceNeedsAnEmptyListAndAnIPhoneOnTheBus) {
  start();
  sim::FakeSysfsTree sys(folder.path() / "sys");
  sys.addTypicalBus();
  EXPECT_FALSE(transport->usbPhonePresent()) << "listed phones are not 'present only'";
  phone->setConnected(false);
  EXPECT_TRUE(transport->usbPhonePresent());
  sys.remove("1-1");  // only the iPad is left
  EXPECT_FALSE(transport->usbPhonePresent());
  EXPECT_TRUE(transport->multiplexerReachable());
  phone->stop();
  EXPECT_FALSE(transport->multiplexerReachable());
}

// A missing root, a keyboard without the vendor ID and a bare interface entry all give false. A
// linked device with vendor 05ac and product "iPhone" gives true, but "iphone" in lower case does
// not match.
TEST(USBPresenceTest, ScansTheDeviceTree) {
  sim::TempFolder folder;
  sim::FakeSysfsTree sys(folder.path() / "devices");
  EXPECT_FALSE(appleUSBPhoneAttached(folder.path() / "missing"));
  sys.addDevice("1-3", "046d", std::string("Keyboard"));
  sys.addInterface("1-1:1.0");
  EXPECT_FALSE(appleUSBPhoneAttached(sys.root()));
  sys.addLinkedDevice("1-1", "05ac", std::string("iPhone"));
  EXPECT_TRUE(appleUSBPhoneAttached(sys.root()));
  sys.remove("1-1");
  sys.addDevice("1-2", "05ac", std::string("iphone"));  // case-sensitive
  EXPECT_FALSE(appleUSBPhoneAttached(sys.root()));
}

// Durations truncate to whole milliseconds and clamp to at least 1: 0 ns and -3 s give 1, and
// 1,999,900,000 ns gives 1999. Class "iPad" wins over the name, and a plain phone profile keeps
// its product type.
TEST(USBTransportUnitTest, ReplyTimeoutsAndProfiles) {
  using namespace std::chrono;
  EXPECT_EQ(USBTransport::replyTimeoutMs(nanoseconds(0)), 1u);
  EXPECT_EQ(USBTransport::replyTimeoutMs(-seconds(3)), 1u);
  EXPECT_EQ(USBTransport::replyTimeoutMs(nanoseconds(1'999'900'000)), 1999u);
  EXPECT_EQ(USBTransport::replyTimeoutMs(seconds(10)), 10000u);
  EXPECT_EQ(USBTransport::builtInProfile(std::nullopt), DeviceProfile::phone(""));
  EXPECT_EQ(USBTransport::builtInProfile(DeviceInfo{"u", "x", "iPhone19,1", "26.0", "iPhone"}), DeviceProfile::foldable());
  EXPECT_EQ(USBTransport::builtInProfile(DeviceInfo{"u", "Duo", "iPhone14,7", "26.0", "iPad"}), DeviceProfile::tablet());
  EXPECT_EQ(USBTransport::builtInProfile(DeviceInfo{"u", "x", "iPhone14,7", "26.0", "iPhone"}),
            DeviceProfile::phone("iPhone14,7"));
}
