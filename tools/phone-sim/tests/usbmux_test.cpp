// usbmuxd as the real libusbmuxd sees it, and as a careless client might poke it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "raw_client.h"
#include "sim_fixture.h"

namespace gridloom::sim::testing {
namespace {

using UsbmuxTest = SimTest;

// One entry of libimobiledevice's extended device list. The connection type is kept as an int so
// it compares directly with CONNECTION_USBMUXD and CONNECTION_NETWORK.
struct ListedDevice {
  std::string udid;
  int connectionType;
};

// If the library call fails, the result is an empty vector, so a failure shows up in the tests as
// a wrong size. The UDIDs are copied into std::string before the list is freed.
std::vector<ListedDevice> listDevices() {
  idevice_info_t* list = nullptr;
  int count = 0;
  std::vector<ListedDevice> out;
  if (idevice_get_device_list_extended(&list, &count) != IDEVICE_E_SUCCESS) return out;
  for (int i = 0; i < count; ++i) out.push_back({list[i]->udid, static_cast<int>(list[i]->conn_type)});
  idevice_device_list_extended_free(list);
  return out;
}

TEST_F(UsbmuxTest, ListsThePhoneByItsConnections) {
  const std::string stranger = "00112233445566778899aabbccddeeff00112233";
  Scenario scenario = defaultScenario();
  startPhone(scenario);
  auto usbOnly = listDevices();
  ASSERT_EQ(usbOnly.size(), 1u);
  EXPECT_EQ(usbOnly[0].udid, scenario.phone.udid);
  EXPECT_EQ(usbOnly[0].connectionType, CONNECTION_USBMUXD);

  // The change is made while the phone is running, so the next listing must reflect it without a
  // restart.
  phone->update([&](Scenario& s) {
    s.alsoOnNetwork = true;
    s.networkOnlyUdids = {stranger};
  });
  auto all = listDevices();
  ASSERT_EQ(all.size(), 3u);
  // The order follows muxDevices: the USB entry first, then the same phone on the network, then
  // the network-only UDIDs.
  EXPECT_EQ(all[0].connectionType, CONNECTION_USBMUXD);
  EXPECT_EQ(all[1].udid, scenario.phone.udid);
  EXPECT_EQ(all[1].connectionType, CONNECTION_NETWORK);
  EXPECT_EQ(all[2].udid, stranger);
  EXPECT_EQ(all[2].connectionType, CONNECTION_NETWORK);

  // Taking the phone off USB and clearing both network settings leaves muxDevices with nothing to
  // report.
  phone->setConnected(false);
  phone->update([](Scenario& s) {
    s.alsoOnNetwork = false;
    s.networkOnlyUdids.clear();
  });
  EXPECT_TRUE(listDevices().empty());
  idevice_t device = nullptr;
  // IDEVICE_LOOKUP_USBMUX limits the lookup to usbmuxd, so the lookup fails once the phone is
  // absent from the list.
  EXPECT_EQ(idevice_new_with_options(&device, scenario.phone.udid.c_str(), IDEVICE_LOOKUP_USBMUX), IDEVICE_E_NO_DEVICE);
}

TEST_F(UsbmuxTest, AnswersInXMLWithTheRequestsTag) {
  startPhone();
  RawClient client(phone->socketPath());
  ASSERT_TRUE(client.connected());
  // Tag 41 is arbitrary; the reply must carry the same tag back.
  ASSERT_TRUE(client.sendPlist(muxRequest("ReadBUID").get(), 41));
  auto reply = client.readMux();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->version, 1u);
  // writeMuxPlist writes version 1 and message 8 on every reply.
  EXPECT_EQ(reply->message, 8u);
  EXPECT_EQ(reply->tag, 41u);
  EXPECT_EQ(reply->text.rfind("<?xml", 0), 0u);
  EXPECT_TRUE(dictString(reply->plist.get(), "BUID").has_value());

  // The same connection serves further requests.
  ASSERT_TRUE(client.sendPlist(muxRequest("ListDevices").get(), 42));
  // serveMux loops after an answer, so a second request on the same socket is served.
  reply = client.readMux();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->tag, 42u);
  EXPECT_TRUE(isArray(plist_dict_get_item(reply->plist.get(), "DeviceList")));
}

TEST_F(UsbmuxTest, ResultNumbers) {
  startPhone();
  phone->update([](Scenario& s) { s.networkOnlyUdids = {"00112233445566778899aabbccddeeff00112233"}; });
  // The expected numbers follow MuxResult: 0 OK, 1 bad command, 2 bad device, 3 refused.
  struct Case {
    const char* what;
    std::function<Plist()> request;
    std::uint64_t number;
  };
  auto connect = [](std::uint64_t deviceID, std::uint16_t port) {
    Plist request = muxRequest("Connect");
    plist_dict_set_item(request.get(), "DeviceID", plist_new_uint(deviceID));
    // usbmuxd carries the port in network byte order inside the plist, and connect() swaps it
    // back. For example, 62078 (0xF27E) is sent as 0x7EF2, which is 32498.
    plist_dict_set_item(request.get(), "PortNumber", plist_new_uint(static_cast<std::uint16_t>((port >> 8) | (port << 8))));
    return request;
  };
  // Device 77 matches nothing, so it gets 2. ID 2000 is the first network-only ID, which is not a
  // phone, so it gets 3. Port 49999 was never started, so it gets 3. The cases take the phone's
  // USB device ID to be 1 and 62078 to be lockdown's port.
  std::vector<Case> cases = {
      {"unknown message", [] { return muxRequest("Frobnicate"); }, 1},
      {"pair record of another phone",
       [] {
         Plist request = muxRequest("ReadPairRecord");
         plist_dict_set_item(request.get(), "PairRecordID", plist_new_string("ffffffffffffffffffffffffffffffffffffffff"));
         return request;
       },
       2},
      {"connect to an unknown device", [&] { return connect(77, 62078); }, 2},
      {"connect to a network-only stranger", [&] { return connect(2000, 62078); }, 3},
      {"connect to a port nobody started", [&] { return connect(1, 49999); }, 3},
      {"connect to lockdown", [&] { return connect(1, 62078); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh connection for each case keeps the cases independent. A successful Connect turns its
    // connection into a lockdown stream.
    RawClient client(phone->socketPath());
    ASSERT_TRUE(client.sendPlist(c.request().get(), 7));
    auto reply = client.readMux();
    ASSERT_TRUE(reply);
    EXPECT_EQ(dictString(reply->plist.get(), "MessageType"), "Result");
    EXPECT_EQ(dictUInt(reply->plist.get(), "Number"), c.number);
  }
}

TEST_F(UsbmuxTest, BadFramesGetAnErrorOrAClosedConnection) {
  startPhone();
  {
    SCOPED_TRACE("a header claiming 64 MiB");
    RawClient client(phone->socketPath());
    // 64 << 20 is 67108864 bytes, far over the 1 MiB kMaxMuxFrame, so readMuxFrame reports it as
    // oversized.
    ASSERT_TRUE(client.sendRaw(RawClient::muxFrame(64u << 20, 1, 8, 1, {})));
    EXPECT_TRUE(client.closedByPeer());
  }
  {
    SCOPED_TRACE("a header shorter than itself");
    RawClient client(phone->socketPath());
    // Length 3 is under the 16-byte header, which is also reported as oversized, and serveMux
    // hangs up.
    ASSERT_TRUE(client.sendRaw(RawClient::muxFrame(3, 1, 8, 1, {})));
    EXPECT_TRUE(client.closedByPeer());
  }
  {
    SCOPED_TRACE("not a property list");
    RawClient client(phone->socketPath());
    Bytes junk = {'<', 'p', 'l', 'i', 's', 't', 0xFF, 0x00};
    // The length is 16 + 8 = 24, so the frame is well formed but its payload does not parse, and
    // the reply still echoes tag 5.
    ASSERT_TRUE(client.sendRaw(RawClient::muxFrame(static_cast<std::uint32_t>(16 + junk.size()), 1, 8, 5, junk)));
    auto reply = client.readMux();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->tag, 5u);
    EXPECT_EQ(dictUInt(reply->plist.get(), "Number"), 1u);
  }
  {
    SCOPED_TRACE("the old binary protocol");
    RawClient client(phone->socketPath());
    // Message 3 is not 8, so serveMux never parses the payload and answers bad command.
    ASSERT_TRUE(client.sendRaw(RawClient::muxFrame(16, 0, 3, 6, {})));
    auto reply = client.readMux();
    ASSERT_TRUE(reply);
    EXPECT_EQ(dictUInt(reply->plist.get(), "Number"), 1u);  // never 6: that sends the client to the old protocol
  }
  // The simulator is still serving.
  idevice_info_t* list = nullptr;
  int count = 0;
  ASSERT_EQ(idevice_get_device_list_extended(&list, &count), IDEVICE_E_SUCCESS);
  EXPECT_EQ(count, 1);
  idevice_device_list_extended_free(list);
}

// Collects usbmuxd events delivered on the library's own thread. The mutex guards events, and
// changed wakes waitFor after each append.
struct EventLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<int, std::string>> events;  // event type, UDID

  static void callback(const usbmuxd_event_t* event, void* user) {
    auto* log = static_cast<EventLog*>(user);
    std::lock_guard lock(log->mutex);
    log->events.emplace_back(event->event, event->device.udid);
    log->changed.notify_all();
  }

  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    // Waits at most 10 seconds and returns false on timeout, so the test fails instead of hanging.
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= count; });
  }
};

// The first ADD comes from listen()'s initial snapshot. The REMOVE and the second ADD come from
// notifyListeners as the cable is pulled and plugged back in.
TEST_F(UsbmuxTest, ListenersHearPlugAndUnplug) {
  startPhone();
  EventLog log;
  usbmuxd_subscription_context_t context = nullptr;
  ASSERT_EQ(usbmuxd_events_subscribe(&context, &EventLog::callback, &log), 0);
  ASSERT_TRUE(log.waitFor(1));
  phone->setConnected(false);
  ASSERT_TRUE(log.waitFor(2));
  phone->setConnected(true);
  ASSERT_TRUE(log.waitFor(3));
  std::vector<std::pair<int, std::string>> events;
  {
    std::lock_guard lock(log.mutex);
    // The events are copied under the lock because the callback thread may still append, and
    // unsubscribing adds a removal of its own.
    events = log.events;
  }
  usbmuxd_events_unsubscribe(context);  // reports the phone removed as it goes
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], std::make_pair(static_cast<int>(UE_DEVICE_ADD), udid()));
  // For the removal, only the event type is compared.
  EXPECT_EQ(events[1].first, UE_DEVICE_REMOVE);
  EXPECT_EQ(events[2], std::make_pair(static_cast<int>(UE_DEVICE_ADD), udid()));
}

}  // namespace
}  // namespace gridloom::sim::testing
