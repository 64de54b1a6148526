// Lockdown through the real libimobiledevice: values, the pairing handshake with TLS, and service start.
#include <gtest/gtest.h>

#include <thread>

#include "raw_client.h"
#include "sim_fixture.h"
#include "tools/phone-sim/plist_util.h"

namespace gridloom::sim::testing {
namespace {

using LockdownTest = SimTest;

// Returns the key's value as text, and passes the raw lockdownd result through `code` when given,
// so callers can tell a missing value from other failures. `owned` takes the node so it is freed
// when the helper returns, after `stringValue` has read it; a null node is also handed to it.
std::optional<std::string> lockdownValue(lockdownd_client_t client, const char* key, int* code = nullptr) {
  plist_t node = nullptr;
  int result = lockdownd_get_value(client, nullptr, key, &node);
  if (code) *code = result;
  Plist owned(node);
  return gridloom::sim::stringValue(node);
}

TEST_F(LockdownTest, ReadsValuesWithoutAHandshake) {
  Scenario scenario = defaultScenario();
  scenario.phone.name = "Ada's iPhone";
  scenario.phone.productType = "iPhone14,7";
  scenario.phone.productVersion = "17.5.1";
  // An empty device class makes the simulated phone lack the value, which is why the DeviceClass
  // read below expects no text and LOCKDOWN_E_MISSING_VALUE.
  scenario.phone.deviceClass = "";
  startPhone(scenario);

  idevice_t device = nullptr;
  ASSERT_EQ(idevice_new_with_options(&device, udid().c_str(), IDEVICE_LOOKUP_USBMUX), IDEVICE_E_SUCCESS);
  lockdownd_client_t client = nullptr;
  ASSERT_EQ(lockdownd_client_new(device, &client, kLabel), LOCKDOWN_E_SUCCESS);
  EXPECT_EQ(lockdownValue(client, "DeviceName"), "Ada's iPhone");
  EXPECT_EQ(lockdownValue(client, "ProductType"), "iPhone14,7");
  EXPECT_EQ(lockdownValue(client, "ProductVersion"), "17.5.1");
  int code = 0;
  EXPECT_EQ(lockdownValue(client, "DeviceClass", &code), std::nullopt);  // a phone without the value
  EXPECT_EQ(code, LOCKDOWN_E_MISSING_VALUE);
  lockdownd_client_free(client);
  idevice_free(device);

  // Only lockdown-channel requests are inspected. The first one must be the plain GetValue
  // carrying the client label, since no session was started and so nothing ran over TLS.
  auto requests = phone->requests("lockdown");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().command, "GetValue");
  EXPECT_EQ(requests.front().label, kLabel);
  EXPECT_FALSE(requests.front().overTLS);
}

TEST_F(LockdownTest, RefusedLockdownFailsTheClient) {
  Scenario scenario = defaultScenario();
  scenario.lockdownRefused = true;
  startPhone(scenario);
  idevice_t device = nullptr;
  ASSERT_EQ(idevice_new_with_options(&device, udid().c_str(), IDEVICE_LOOKUP_USBMUX), IDEVICE_E_SUCCESS);
  lockdownd_client_t client = nullptr;
  // A refused lockdown connection must fail and leave `client` null, so only the device is freed
  // here.
  EXPECT_NE(lockdownd_client_new(device, &client, kLabel), LOCKDOWN_E_SUCCESS);
  EXPECT_EQ(client, nullptr);
  idevice_free(device);
}

TEST_F(LockdownTest, HandshakeRunsTheSessionOverTLS) {
  startPhone();
  {
    Session session(udid());
    ASSERT_EQ(session.code, LOCKDOWN_E_SUCCESS);
    EXPECT_EQ(lockdownValue(session.lockdown, "DeviceName"), "Simulated iPhone");
  }
  std::vector<std::string> order;
  bool valueOverTLS = false;
  // Flattens the log into "channel:command" strings. It also records whether any lockdown GetValue
  // went over TLS, which only happens inside the session.
  for (const auto& r : phone->requests()) {
    order.push_back(r.channel + ":" + r.command);
    if (r.channel == "lockdown" && r.command == "GetValue" && r.overTLS) valueOverTLS = true;
  }
  // Gives the index of the first matching entry, or order.size() when it is absent. For example,
  // with order {"lockdown:QueryType", "usbmux:ReadPairRecord"}, at("usbmux:ReadPairRecord") is 1
  // and a missing entry is 2.
  auto at = [&](const std::string& what) { return std::find(order.begin(), order.end(), what) - order.begin(); };
  EXPECT_LT(at("lockdown:QueryType"), at("usbmux:ReadPairRecord"));
  EXPECT_LT(at("usbmux:ReadPairRecord"), at("lockdown:StartSession"));
  EXPECT_LT(at("lockdown:StartSession"), at("lockdown:StopSession"));
  // Because an absent entry maps to order.size(), this fails when StopSession was never sent.
  EXPECT_LT(at("lockdown:StopSession"), static_cast<long>(order.size()));
  EXPECT_TRUE(valueOverTLS);

  // Freeing the client (StopSession, then a TLS close) leaves the phone ready for the next one.
  EXPECT_EQ(handshake(), LOCKDOWN_E_SUCCESS);
}

TEST_F(LockdownTest, HandshakeWithoutTLSWhenThePhoneSaysSo) {
  Scenario scenario = defaultScenario();
  scenario.sessionTLS = false;
  startPhone(scenario);
  Session session(udid());
  ASSERT_EQ(session.code, LOCKDOWN_E_SUCCESS);
  // The default scenario's product type is iPhone17,1, and it is read here through a session that
  // never switched to TLS.
  EXPECT_EQ(lockdownValue(session.lockdown, "ProductType"), "iPhone17,1");
  for (const auto& r : phone->requests("lockdown")) EXPECT_FALSE(r.overTLS) << r.command;
}

TEST_F(LockdownTest, EveryPairingStateGivesItsCode) {
  struct Case {
    PairingMode mode;
    int code;
  };
  // Each pairing mode paired with the lockdownd code a handshake must end with. trustPending and
  // noPairRecord both end in a pending trust dialog.
  const Case cases[] = {
      {PairingMode::paired, LOCKDOWN_E_SUCCESS},
      {PairingMode::locked, LOCKDOWN_E_PASSWORD_PROTECTED},
      {PairingMode::denied, LOCKDOWN_E_USER_DENIED_PAIRING},
      {PairingMode::trustPending, LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING},
      {PairingMode::noPairRecord, LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING},
      {PairingMode::invalidHostID, LOCKDOWN_E_INVALID_HOST_ID},
  };
  startPhone();
  // All modes run on one phone in sequence. setPairing changes the running phone between
  // handshakes, so each case also checks that the previous one left it usable.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(pairingModeName(c.mode)));
    phone->setPairing(c.mode);
    EXPECT_EQ(handshake(), c.code);
  }
  // Without a pair record the client asks to pair, and the phone shows its trust prompt.
  auto lockdown = phone->requests("lockdown");
  EXPECT_TRUE(std::any_of(lockdown.begin(), lockdown.end(), [](auto& r) { return r.command == "Pair"; }));

  // Once disconnected, the phone vanishes from usbmux and device lookup itself fails.
  phone->setConnected(false);
  idevice_t device = nullptr;
  EXPECT_EQ(idevice_new_with_options(&device, udid().c_str(), IDEVICE_LOOKUP_USBMUX), IDEVICE_E_NO_DEVICE);
}

TEST_F(LockdownTest, StartsBothServicesAndRefusesOthers) {
  Scenario scenario = defaultScenario();
  // Only installation_proxy is refused at first; the refusal is lifted mid-test to show that the
  // same session can start it afterwards.
  scenario.faults.refuseServices = {"com.apple.mobile.installation_proxy"};
  startPhone(scenario);
  Session session(udid());
  ASSERT_EQ(session.code, LOCKDOWN_E_SUCCESS);

  lockdownd_service_descriptor_t service = nullptr;
  ASSERT_EQ(lockdownd_start_service(session.lockdown, "com.apple.springboardservices", &service), LOCKDOWN_E_SUCCESS);
  ASSERT_NE(service, nullptr);
  // The port must lie in the dynamic range that starts at 49152, and springboardservices runs
  // without SSL.
  EXPECT_GE(service->port, 49152);
  EXPECT_FALSE(service->ssl_enabled);
  lockdownd_service_descriptor_free(service);
  // Reset so the refused starts below begin from a null descriptor.
  service = nullptr;

  EXPECT_EQ(lockdownd_start_service(session.lockdown, "com.apple.mobile.installation_proxy", &service),
            LOCKDOWN_E_INVALID_SERVICE);
  // AFC is not in the refusal list, yet it is still refused. Only springboardservices and
  // installation_proxy are expected to start.
  EXPECT_EQ(lockdownd_start_service(session.lockdown, "com.apple.afc", &service), LOCKDOWN_E_INVALID_SERVICE);

  // `update` edits the running phone's scenario, so the same session sees the refusal cleared.
  phone->update([](Scenario& s) { s.faults.refuseServices.clear(); });
  ASSERT_EQ(lockdownd_start_service(session.lockdown, "com.apple.mobile.installation_proxy", &service),
            LOCKDOWN_E_SUCCESS);
  lockdownd_service_descriptor_free(service);
}

TEST_F(LockdownTest, ServicesNeedASession) {
  startPhone();
  idevice_t device = nullptr;
  ASSERT_EQ(idevice_new_with_options(&device, udid().c_str(), IDEVICE_LOOKUP_USBMUX), IDEVICE_E_SUCCESS);
  lockdownd_client_t client = nullptr;
  ASSERT_EQ(lockdownd_client_new(device, &client, kLabel), LOCKDOWN_E_SUCCESS);
  lockdownd_service_descriptor_t service = nullptr;
  // Without StartSession the phone refuses the service, and the descriptor stays null.
  EXPECT_NE(lockdownd_start_service(client, "com.apple.springboardservices", &service), LOCKDOWN_E_SUCCESS);
  EXPECT_EQ(service, nullptr);
  lockdownd_client_free(client);
  idevice_free(device);
}

// Lockdown frames: a 4-byte big-endian length, then the property list.
Bytes lockdownFrame(const std::string& body) {
  Bytes frame(4 + body.size());
  // Writes the body size most significant byte first. A 300-byte body gives 00 00 01 2C.
  for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(body.size() >> (24 - 8 * i));
  std::copy(body.begin(), body.end(), frame.begin() + 4);
  return frame;
}

// Builds a dictionary with "Request" set to `request`, adds each field as a string, and returns
// its XML text for lockdownFrame.
std::string lockdownRequest(const char* request, std::initializer_list<std::pair<const char*, std::string>> fields) {
  Plist dict(plist_new_dict());
  plist_dict_set_item(dict.get(), "Request", plist_new_string(request));
  for (const auto& [key, value] : fields) plist_dict_set_item(dict.get(), key, plist_new_string(value.c_str()));
  return toXML(dict.get());
}

TEST_F(LockdownTest, BadInputClosesTheConnectionAndNothingElse) {
  startPhone();
  const std::string hostID = phone->pairRecord().hostID;
  struct Case {
    const char* what;
    std::vector<Bytes> frames;
  };
  // Each case is a series of raw frames sent after a successful usbmux Connect. The first declares
  // a 4294967295-byte body and sends none of it.
  const std::vector<Case> cases = {
      {"a length of 4 GiB", {{0xFF, 0xFF, 0xFF, 0xFF}}},
      {"not a property list", {lockdownFrame("<plist><dict><key>Request")}},
      {"an array", {lockdownFrame("<plist version=\"1.0\"><array/></plist>")}},
      {"junk where the TLS handshake belongs",
       {lockdownFrame(lockdownRequest("StartSession", {{"HostID", hostID}})), Bytes(64, 'x')}},
  };
  // Each case uses a fresh raw connection, so one hung-up connection cannot affect the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(phone->socketPath());
    Plist connect = muxRequest("Connect");
    plist_dict_set_item(connect.get(), "DeviceID", plist_new_uint(1));
    plist_dict_set_item(connect.get(), "PortNumber", plist_new_uint(32498));  // 62078, byte-swapped
    ASSERT_TRUE(client.sendPlist(connect.get(), 1));
    auto result = client.readMux();
    ASSERT_TRUE(result);
    // Number 0 means the Connect succeeded; from here the socket carries lockdown frames directly.
    ASSERT_EQ(dictUInt(result->plist.get(), "Number"), 0u);
    for (const auto& frame : c.frames) client.sendRaw(frame);
    // Whatever answers came first, the phone hangs up within the limit.
    bool closed = false;
    // Drains up to four answers, each header and body waiting at most 5 s. A failed read means the
    // phone hung up. Four complete answers with no close leave `closed` false and fail the case.
    for (int i = 0; i < 4 && !closed; ++i) {
      auto header = client.readExact(4, 5000);
      if (!header) {
        closed = true;
        break;
      }
      // Rebuilds the big-endian length. Header bytes 00 00 01 00 give 256.
      std::size_t length = (std::size_t{(*header)[0]} << 24) | ((*header)[1] << 16) | ((*header)[2] << 8) | (*header)[3];
      if (!client.readExact(length, 5000)) closed = true;
    }
    EXPECT_TRUE(closed);
  }
  // A normal handshake after all the bad input shows the phone still serves new clients.
  EXPECT_EQ(handshake(), LOCKDOWN_E_SUCCESS);
}

TEST_F(LockdownTest, ServesClientsSideBySide) {
  startPhone();
  // Four threads times three sessions gives 12 slots. They start at -1 so that a slot never
  // written fails the comparison.
  std::vector<int> codes(12, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        Session session(udid());
        lockdownd_service_descriptor_t service = nullptr;
        int code = session.code;
        // Zero is LOCKDOWN_E_SUCCESS, so a service is only started when the session handshake
        // succeeded; otherwise the handshake code is recorded.
        if (code == 0) code = lockdownd_start_service(session.lockdown, "com.apple.springboardservices", &service);
        if (service) lockdownd_service_descriptor_free(service);
        // Each thread writes only its own three slots, so no lock is needed. Thread 2's second
        // session lands at index 7.
        codes[static_cast<std::size_t>(t * 3 + i)] = code;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(codes, std::vector<int>(12, 0));
}

}  // namespace
}  // namespace gridloom::sim::testing
