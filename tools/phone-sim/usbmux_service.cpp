// usbmuxd: the device list, plug events, pair records and Connect, which turns a connection into a stream to one
// of the phone's ports.
#include <sys/socket.h>

#include <algorithm>

#include "tools/phone-sim/phone_simulator_impl.h"

namespace gridloom::sim {
namespace {

// The phone's network entry gets usbID + 1000, so usbID 1 gives 1001. The network-only UDIDs take
// 2000, 2001 and so on, in list order.
constexpr std::uint32_t kNetworkDeviceOffset = 1000;
constexpr std::uint32_t kNetworkOnlyFirstID = 2000;

// These values are sent as the Number of a Result message; the tests compare against them
// directly.
enum MuxResult : std::uint64_t { kOK = 0, kBadCommand = 1, kBadDevice = 2, kRefused = 3 };

// A Result message (usbmuxd's answer to everything but ListDevices, ReadBUID and ReadPairRecord).
Plist muxResult(std::uint64_t number) {
  Plist reply(plist_new_dict());
  plist_dict_set_item(reply.get(), "MessageType", newString("Result"));
  plist_dict_set_item(reply.get(), "Number", plist_new_uint(number));
  return reply;
}

// Builds the Properties dictionary of one device. Network entries get a network address and
// service name; USB entries get speed, location and USB serial. The caller owns the returned node.
plist_t deviceProperties(const MuxDevice& device) {
  plist_t props = plist_new_dict();
  plist_dict_set_item(props, "DeviceID", plist_new_uint(device.id));
  plist_dict_set_item(props, "SerialNumber", newString(device.udid));
  if (device.network) {
    plist_dict_set_item(props, "ConnectionType", newString("Network"));
    // A BSD sockaddr_in: length, family, port, 192.168.1.23.
    Bytes address = {16, 2, 0xF2, 0x7E, 192, 168, 1, 23, 0, 0, 0, 0, 0, 0, 0, 0};
    plist_dict_set_item(props, "NetworkAddress", newData(address));
    plist_dict_set_item(props, "EscapedFullServiceName", newString(device.udid + "._apple-mobdev2._tcp.local."));
  } else {
    plist_dict_set_item(props, "ConnectionType", newString("USB"));
    plist_dict_set_item(props, "ConnectionSpeed", plist_new_uint(480000000));
    // The location is derived from the ID so that each USB entry gets its own value: ID 1 gives
    // 0x01100001.
    plist_dict_set_item(props, "LocationID", plist_new_uint(0x01100000 + device.id));
    plist_dict_set_item(props, "ProductID", plist_new_uint(0x12A8));
    plist_dict_set_item(props, "USBSerialNumber", newString(device.udid));
  }
  return props;
}

// The same message shape serves as a ListDevices array element and as a plug event sent to
// listeners.
plist_t attachedMessage(const MuxDevice& device) {
  plist_t message = plist_new_dict();
  plist_dict_set_item(message, "MessageType", newString("Attached"));
  plist_dict_set_item(message, "DeviceID", plist_new_uint(device.id));
  plist_dict_set_item(message, "Properties", deviceProperties(device));
  return message;
}

}  // namespace

// The order is fixed: the USB entry, then the phone's network entry, then the network-only UDIDs.
// Only the first two have isPhone set, so Connect refuses the rest. With nothing connected and no
// network entries, the result is empty.
std::vector<MuxDevice> muxDevices(const Scenario& scenario, std::uint32_t usbID) {
  std::vector<MuxDevice> devices;
  if (scenario.connected) devices.push_back({usbID, scenario.phone.udid, false, true});
  if (scenario.alsoOnNetwork) devices.push_back({usbID + kNetworkDeviceOffset, scenario.phone.udid, true, true});
  for (std::size_t i = 0; i < scenario.networkOnlyUdids.size(); ++i) {
    devices.push_back({kNetworkOnlyFirstID + static_cast<std::uint32_t>(i), scenario.networkOnlyUdids[i], true, false});
  }
  return devices;
}

// Handles one usbmuxd client, one frame at a time, until the stream closes. Connect and Listen can
// take the connection over for good: Connect when it succeeds or its reply fails, Listen always.
// Every other request gets one tagged reply.
void PhoneSimulator::Impl::serveMux(Stream& stream, Connection& connection) {
  MuxHeader header;
  Bytes payload;
  while (true) {
    ReadResult read = readMuxFrame(stream, header, payload);
    if (read == ReadResult::oversized) {
      say("usbmux: frame of " + std::to_string(header.length) + " bytes refused; closing");
      return;
    }
    if (read != ReadResult::ok) return;
    // Only message 8 is parsed as a property list; any other message type yields null and is
    // answered as a bad command.
    Plist request = header.message == 8 ? parsePlist(payload) : nullptr;
    if (!isDict(request.get())) {
      say("usbmux: not a property-list message; answering bad command");
      Plist reply = muxResult(kBadCommand);
      if (!writeMuxPlist(stream, header.tag, reply.get())) return;
      continue;
    }
    std::string type = commandOf(request.get(), "MessageType");
    // The request is recorded before deliveryFor decides whether it is answered, so even dropped
    // or cut requests are remembered.
    remember("usbmux", type, request.get(), false);
    Delivery delivery = deliveryFor(type);
    // Silent: the request is read but not answered, and the next frame is awaited.
    if (delivery == Delivery::silent) continue;
    if (delivery == Delivery::cut) {
      stream.hangUp();
      return;
    }
    if (type == "Connect") {
      // A true result means the connection was used up, either because the reply failed or a phone
      // service ran on it.
      if (connect(stream, connection, header.tag, request.get())) return;
      continue;
    }
    if (type == "Listen") {
      listen(stream, header.tag);
      return;
    }
    Plist reply = muxAnswer(type, request.get());
    if (!writeMuxPlist(stream, header.tag, reply.get())) return;
  }
}

// Answers the simple requests under mutex, because they read scenario, buid and record. Unknown
// types get bad command.
Plist PhoneSimulator::Impl::muxAnswer(const std::string& type, plist_t request) {
  std::lock_guard lock(mutex);
  if (type == "ListDevices") {
    Plist reply(plist_new_dict());
    plist_t list = plist_new_array();
    for (const auto& device : muxDevices(scenario, usbID)) plist_array_append_item(list, attachedMessage(device));
    plist_dict_set_item(reply.get(), "DeviceList", list);
    return reply;
  }
  if (type == "ReadBUID") {
    Plist reply(plist_new_dict());
    plist_dict_set_item(reply.get(), "BUID", newString(buid));
    return reply;
  }
  if (type == "ReadPairRecord") {
    // A PairRecordID that is missing, or that belongs to another UDID, does not match, and the
    // answer is bad device.
    bool ours = dictString(request, "PairRecordID") == scenario.phone.udid;
    if (!ours || scenario.pairing == PairingMode::noPairRecord) return muxResult(kBadDevice);
    Plist reply(plist_new_dict());
    plist_dict_set_item(reply.get(), "PairRecordData", newData(record.plist()));
    return reply;
  }
  // Both are acknowledged but nothing is stored or removed.
  if (type == "SavePairRecord" || type == "DeletePairRecord") return muxResult(kOK);
  if (type == "ListListeners") {
    Plist reply(plist_new_dict());
    plist_dict_set_item(reply.get(), "ListenerList", plist_new_array());
    return reply;
  }
  return muxResult(kBadCommand);
}

// Sends OK, then one Attached message with tag 0 for each current device, then registers the
// descriptor as a listener. connectionsMutex is taken before mutex here; taking them in the other
// order elsewhere would deadlock.
void PhoneSimulator::Impl::listen(Stream& stream, std::uint32_t tag) {
  Plist ok = muxResult(kOK);
  {
    // Under the lock, so that no plug event slips in between the snapshot and the registration.
    std::lock_guard lock(connectionsMutex);
    std::vector<MuxDevice> devices;
    {
      std::lock_guard state(mutex);
      devices = muxDevices(scenario, usbID);
    }
    // If a write fails, the descriptor is never registered, and the function returns.
    if (!writeMuxPlist(stream, tag, ok.get())) return;
    for (const auto& device : devices) {
      Plist message(attachedMessage(device));
      if (!writeMuxPlist(stream, 0, message.get())) return;
    }
    listeners.push_back(stream.fd());
  }
  // Nothing more is expected from a listener; wait for it to hang up (or for stop()).
  std::uint8_t sink[256];
  // recv blocks until the client hangs up or the socket is shut down, which keeps this thread and
  // its descriptor alive for notifyListeners.
  while (::recv(stream.fd(), sink, sizeof sink, 0) > 0) {
  }
}

// Compares the two lists by device ID. Each ID that disappeared gets a Detached message and each
// new ID gets an Attached message. For example, before {1, 1001} and after {1} gives one Detached
// for 1001. When nothing changed, the function returns without taking the lock.
void PhoneSimulator::Impl::notifyListeners(const std::vector<MuxDevice>& before, const std::vector<MuxDevice>& after) {
  std::vector<Plist> messages;
  for (const auto& old : before) {
    bool still = std::any_of(after.begin(), after.end(), [&](const MuxDevice& d) { return d.id == old.id; });
    if (still) continue;
    Plist message(plist_new_dict());
    plist_dict_set_item(message.get(), "MessageType", newString("Detached"));
    plist_dict_set_item(message.get(), "DeviceID", plist_new_uint(old.id));
    messages.push_back(std::move(message));
  }
  for (const auto& now : after) {
    bool known = std::any_of(before.begin(), before.end(), [&](const MuxDevice& d) { return d.id == now.id; });
    if (!known) messages.emplace_back(attachedMessage(now));
  }
  if (messages.empty()) return;
  std::lock_guard lock(connectionsMutex);
  // A pulled cable ends every conversation with that phone, mid-request or not.
  for (const auto& old : before) {
    bool gone = std::none_of(after.begin(), after.end(), [&](const MuxDevice& d) { return d.id == old.id; });
    if (!gone) continue;
    for (auto& connection : connections) {
      // Shutting down the socket makes the serving thread's blocking read fail, so that thread
      // ends.
      if (connection->deviceID == old.id) ::shutdown(connection->fd, SHUT_RDWR);
    }
  }
  for (int fd : listeners) {
    // Stream's destructor frees only TLS state, so this temporary wrapper leaves the listener's
    // descriptor open. Write failures are ignored.
    Stream stream(fd);
    for (const auto& message : messages) writeMuxPlist(stream, 0, message.get());
  }
  say("plug events sent: " + std::to_string(messages.size()));
}

// Returns false only after a non-OK answer was delivered, so serveMux keeps reading mux requests
// on that connection.
bool PhoneSimulator::Impl::connect(Stream& stream, Connection& connection, std::uint32_t tag, plist_t request) {
  std::uint64_t deviceID = dictUInt(request, "DeviceID").value_or(0);
  std::uint16_t wirePort = static_cast<std::uint16_t>(dictUInt(request, "PortNumber").value_or(0));
  // The port arrives byte-swapped: a wire value of 32498 becomes port 62078.
  std::uint16_t port = static_cast<std::uint16_t>((wirePort >> 8) | (wirePort << 8));
  std::uint64_t result = kOK;
  std::string service;
  {
    std::lock_guard lock(mutex);
    const auto devices = muxDevices(scenario, usbID);
    auto device = std::find_if(devices.begin(), devices.end(), [&](const MuxDevice& d) { return d.id == deviceID; });
    if (device == devices.end()) {
      result = kBadDevice;
    } else if (!device->isPhone) {
      result = kRefused;
    } else if (port == kLockdownPort) {
      if (scenario.lockdownRefused) result = kRefused;
    } else if (auto it = startedServices.find(port); it != startedServices.end()) {
      service = it->second;
      startedServices.erase(it);
    } else {
      result = kRefused;
    }
  }
  Plist reply = muxResult(result);
  // If the reply cannot be written, the connection is unusable, so true ends serveMux.
  if (!writeMuxPlist(stream, tag, reply.get())) return true;
  if (result != kOK) {
    say("usbmux: connect to device " + std::to_string(deviceID) + " port " + std::to_string(port) +
        " answered " + std::to_string(result));
    return false;
  }
  {
    std::lock_guard lock(connectionsMutex);
    // The device ID is recorded under connectionsMutex so that notifyListeners can shut this
    // connection down if the device disappears.
    connection.deviceID = static_cast<std::uint32_t>(deviceID);
  }
  // Only the lockdown branch leaves service empty with an OK result.
  if (service.empty()) {
    serveLockdown(stream);
  } else if (service == kSpringBoard) {
    serveSpringBoard(stream);
  } else {
    serveInstallationProxy(stream);
  }
  return true;
}

}  // namespace gridloom::sim
