// Relay mode: libimobiledevice talks through the relay to another usbmuxd (here a simulated phone) and the relay
// logs what passed.
#include <gtest/gtest.h>
#include <libimobiledevice/property_list_service.h>

#include <algorithm>
#include <mutex>

#include "sim_fixture.h"
#include "tools/phone-sim/plist_util.h"

namespace gridloom::sim::testing {
namespace {

class WireRelayTest : public SimTest {
 protected:
  void startRelay() {
    relay = std::make_unique<PhoneSimulator>();
    relay->relayTo(phone->socketPath());
    relay->setLogger([this](const std::string& line) {
      std::lock_guard guard(linesMutex);
      lines.push_back(line);
    });
    relay->start(folder.path() / "relay.sock");
    setenv("USBMUXD_SOCKET_ADDRESS", relay->usbmuxdAddress().c_str(), 1);
  }

  // The first logged line that starts with `prefix` and holds `part`, or nothing.
  std::string logged(const std::string& prefix, const std::string& part) {
    std::lock_guard guard(linesMutex);
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(prefix) && line.find(part) != std::string::npos;
    });
    return it == lines.end() ? std::string() : *it;
  }

  std::mutex linesMutex;
  std::vector<std::string> lines;
  std::unique_ptr<PhoneSimulator> relay;  // stopped first: its threads log into `lines`
};

TEST_F(WireRelayTest, PassesAPhoneThroughAndLogsTheWire) {
  startPhone();
  startRelay();

  // The client sees the phone behind the relay as if it were there.
  EXPECT_EQ(handshake(), 0);
  Session session(udid());
  ASSERT_EQ(session.code, 0);
  EXPECT_EQ(libraryIconState(session), phone->iconStateAnswer());
  {
    // A write, waiting for the phone's acknowledgement.
    lockdownd_service_descriptor_t descriptor = nullptr;
    ASSERT_EQ(lockdownd_start_service(session.lockdown, "com.apple.springboardservices", &descriptor),
              LOCKDOWN_E_SUCCESS);
    property_list_service_client_t writer = nullptr;
    ASSERT_EQ(property_list_service_client_new(session.device, descriptor, &writer), PROPERTY_LIST_SERVICE_E_SUCCESS);
    lockdownd_service_descriptor_free(descriptor);
    Plist request(plist_new_dict());
    plist_dict_set_item(request.get(), "command", plist_new_string("setIconState"));
    plist_dict_set_item(request.get(), "iconState", parsePlist(phone->iconState()).release());
    ASSERT_EQ(property_list_service_send_binary_plist(writer, request.get()), PROPERTY_LIST_SERVICE_E_SUCCESS);
    plist_t reply = nullptr;
    EXPECT_EQ(property_list_service_receive_plist_with_timeout(writer, &reply, 5000),
              PROPERTY_LIST_SERVICE_E_PLIST_ERROR);
    property_list_service_client_free(writer);
  }

  // What passed, in each direction: usbmuxd's messages, lockdown until TLS, and the service in full.
  // The device list: asked with ListDevices, or by listening once the client library has fallen back to that for
  // the rest of the process (it does after a daemon it could not reach, as in another test of this program).
  const bool listed = logged("client -> usbmuxd: ", "<string>ListDevices</string>") != "" &&
                      logged("usbmuxd -> client: ", "<key>DeviceList</key>") != "";
  const bool heard = logged("client -> usbmuxd: ", "<string>Listen</string>") != "" &&
                     logged("usbmuxd -> client: ", "<string>Attached</string>") != "";
  EXPECT_TRUE(listed || heard);
  EXPECT_NE(logged("client -> lockdown: ", "<string>QueryType</string>"), "");
  EXPECT_NE(logged("lockdown -> client: ", "TLS from here on"), "");
  EXPECT_EQ(logged("client -> lockdown: ", "<string>StartService</string>"), "") << "sent inside the TLS session";
  EXPECT_NE(logged("client -> service port ", "<string>getIconState</string>"), "");
  EXPECT_NE(logged("service port ", "<key>displayIdentifier</key>"), "") << "the phone's answer";
  EXPECT_NE(logged("service port ", "-> client: an empty frame"), "") << "the write's acknowledgement";
  // The pair record usbmuxd hands out holds private keys: withheld.
  const std::string pairRecord = logged("usbmuxd -> client: ", "<key>PairRecordData</key>");
  EXPECT_NE(pairRecord.find("<key>PairRecordData</key>\n\t<string>(withheld from the log)</string>"), std::string::npos)
      << pairRecord;
  EXPECT_EQ(pairRecord.find("<data>"), std::string::npos) << pairRecord;
}

TEST_F(WireRelayTest, AnUnreachableDaemonIsNamedAndRelayModeIsSetBeforeStart) {
  startPhone();
  startRelay();
  phone->stop();
  idevice_t device = nullptr;
  EXPECT_NE(idevice_new_with_options(&device, udid().c_str(), IDEVICE_LOOKUP_USBMUX), IDEVICE_E_SUCCESS);
  EXPECT_NE(logged("relay: cannot reach usbmuxd at ", phone->socketPath().string()), "");
  EXPECT_THROW(relay->relayTo("/elsewhere"), std::logic_error);
}

}  // namespace
}  // namespace gridloom::sim::testing
