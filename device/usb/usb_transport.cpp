/*
 * Implements USBTransport on libimobiledevice, reached through phoneLibrary(). Each public
 * operation runs its whole exchange on queue_, opening the device by UDID, then a lockdown client
 * and, for service calls, a started service and a property-list client. Small owner structs free
 * each library handle when it leaves scope, so a throw midway releases whatever was already
 * opened. Requests are built as PlistValue and handed to the library through binary plist bytes;
 * answers come back as binary bytes. Service failures become DeviceError values naming the step
 * and the library's code, while listing, pairing, presence and profile reads fall back to defaults
 * instead.
 */
#include "device/usb/usb_transport.h"

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

#include "device/device_error.h"
#include "device/usb/phone_library.h"
#include "device/usb/usb_presence.h"
#include "layout/brand.h"

namespace gridloom {

namespace {

constexpr const char* kSpringBoard = "com.apple.springboardservices";
constexpr const char* kInstallationProxy = "com.apple.mobile.installation_proxy";

// Built once from Brand::lockdownLabel and kept for the process, so its c_str() stays valid for
// every lockdown call.
const std::string& lockdownLabel() {
  static const std::string label(Brand::lockdownLabel);
  return label;
}

// Owners that free library objects in reverse order of opening.
struct Device {
  // The destructor frees the handle only when it is non-null.
  idevice_t handle = nullptr;
  ~Device() {
    if (handle) phoneLibrary().idevice_free(handle);
  }
};
struct Lockdown {
  lockdownd_client_t client = nullptr;
  ~Lockdown() { reset(); }
  // reset frees early and nulls the pointer, so the destructor does not free it a second time;
  // withService uses it to drop lockdown once the service has started.
  void reset() {
    if (client) phoneLibrary().lockdownd_client_free(client);
    client = nullptr;
  }
};
struct Service {
  lockdownd_service_descriptor_t descriptor = nullptr;
  ~Service() {
    if (descriptor) phoneLibrary().lockdownd_service_descriptor_free(descriptor);
  }
};
struct PlistClient {
  property_list_service_client_t client = nullptr;
  ~PlistClient() {
    if (client) phoneLibrary().property_list_service_client_free(client);
  }
};
struct Node {
  plist_t node = nullptr;
  ~Node() {
    if (node) plist_free(node);
  }
};

// The lookup goes through the multiplexer only (IDEVICE_LOOKUP_USBMUX), so a UDID the multiplexer
// does not report cannot be opened.
bool openDevice(const std::string& udid, Device& device) {
  const auto code = phoneLibrary().idevice_new_with_options(&device.handle, udid.c_str(), IDEVICE_LOOKUP_USBMUX);
  return code == IDEVICE_E_SUCCESS && device.handle;
}

// Reads one value with no domain given. A failed call, a missing value or a non-string value all
// give "", which lockdownInfo treats as unknown.
std::string stringValue(lockdownd_client_t client, const char* key) {
  Node value;
  const auto code = phoneLibrary().lockdownd_get_value(client, nullptr, key, &value.node);
  if (code != LOCKDOWN_E_SUCCESS || !value.node) return {};
  if (plist_get_node_type(value.node) != PLIST_STRING) return {};
  char* text = nullptr;
  plist_get_string_val(value.node, &text);
  // The library's string is copied into out and then released with free; a null text gives "".
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

// Uses a lockdown client without the pairing handshake, which is enough to read these values. It
// returns nullopt when the device or the client cannot be opened, and an empty name or class
// becomes "iPhone".
std::optional<DeviceInfo> lockdownInfo(const std::string& udid) {
  Device device;
  if (!openDevice(udid, device)) return std::nullopt;
  Lockdown lockdown;
  const auto code = phoneLibrary().lockdownd_client_new(device.handle, &lockdown.client, lockdownLabel().c_str());
  if (code != LOCKDOWN_E_SUCCESS || !lockdown.client) return std::nullopt;
  DeviceInfo info;
  info.udid = udid;
  info.name = stringValue(lockdown.client, "DeviceName");
  info.productType = stringValue(lockdown.client, "ProductType");
  info.osVersion = stringValue(lockdown.client, "ProductVersion");
  info.deviceClass = stringValue(lockdown.client, "DeviceClass");
  if (info.name.empty()) info.name = "iPhone";
  if (info.deviceClass.empty()) info.deviceClass = "iPhone";
  return info;
}

// A failed list call gives an empty vector, not an error. A phone whose lockdown read fails is
// still listed as {udid, "iPhone", "", "", "iPhone"}.
std::vector<DeviceInfo> listDevices() {
  std::vector<DeviceInfo> out;
  idevice_info_t* list = nullptr;
  int count = 0;
  if (phoneLibrary().idevice_get_device_list_extended(&list, &count) != IDEVICE_E_SUCCESS || !list) return out;
  for (int i = 0; i < count; ++i) {
    const idevice_info_t entry = list[i];
    // Skips null entries, entries of any other connection type and entries without a UDID.
    if (!entry || entry->conn_type != CONNECTION_USBMUXD || !entry->udid) continue;
    const std::string udid = entry->udid;
    if (auto info = lockdownInfo(udid)) {
      out.push_back(std::move(*info));
    } else {
      out.push_back(DeviceInfo{udid, "iPhone", "", "", "iPhone"});
    }
  }
  // Freed after the loop, since each UDID was copied into a std::string before its lockdown calls.
  phoneLibrary().idevice_device_list_extended_free(list);
  return out;
}

// Opens the device, a paired lockdown client and the named service, then runs body(device, descriptor).
template <typename F>
auto withService(const std::string& udid, const char* name, F&& body) {
  Device device;
  if (!openDevice(udid, device)) throw DeviceError::noDevice();
  // Declared outside the inner block, so the descriptor outlives the lockdown client freed by
  // reset or at the block's end.
  Service service;
  {
    Lockdown lockdown;
    const auto code =
        phoneLibrary().lockdownd_client_new_with_handshake(device.handle, &lockdown.client, lockdownLabel().c_str());
    // The handshake's code is mapped by pairingStateForLockdownCode, e.g. a locked phone becomes
    // pairing(locked).
    if (code != LOCKDOWN_E_SUCCESS || !lockdown.client)
      throw DeviceError::pairing(USBTransport::pairingStateForLockdownCode(code));
    const auto started = phoneLibrary().lockdownd_start_service(lockdown.client, name, &service.descriptor);
    lockdown.reset();  // the service stands on its own once started
    // The text is "service.<name>.<code>", built from the requested service and the start code.
    if (started != LOCKDOWN_E_SUCCESS || !service.descriptor)
      throw DeviceError::transport("service." + std::string(name) + "." + std::to_string(started));
  }
  // Device and service stay owned here while body runs, and both are freed after it returns or
  // throws.
  return body(device.handle, service.descriptor);
}

template <typename F>
auto withPropertyListClient(idevice_t device, lockdownd_service_descriptor_t service, F&& body) {
  PlistClient client;
  const auto code = phoneLibrary().property_list_service_client_new(device, service, &client.client);
  // A failed client is the transport error "sb.client.<code>"; the client is freed when body
  // returns or throws.
  if (code != PROPERTY_LIST_SERVICE_E_SUCCESS || !client.client)
    throw DeviceError::transport("sb.client." + std::to_string(code));
  return body(client.client);
}

// Our values to a library node, through binary bytes.
Node toNode(const PlistValue& value) {
  // The library parses our encoding from bytes; a null node afterwards means plist_from_bin could
  // not parse them.
  const Bytes bytes = Plist::data(value);
  Node node;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &node.node);
  if (!node.node) throw DeviceError::transport("plist.encode");
  return node;
}

// A null buffer or zero length after plist_to_bin is "plist.decode"; the buffer is freed on both
// paths.
Bytes nodeBytes(plist_t node) {
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(node, &bin, &length);
  if (!bin || length == 0) {
    std::free(bin);
    throw DeviceError::transport("plist.decode");
  }
  Bytes out(reinterpret_cast<std::uint8_t*>(bin), reinterpret_cast<std::uint8_t*>(bin) + length);
  std::free(bin);
  return out;
}

void send(property_list_service_client_t client, const PlistValue& request) {
  Node node = toNode(request);
  // A send failure becomes "sb.send.<code>".
  const auto code = phoneLibrary().property_list_service_send_binary_plist(client, node.node);
  if (code != PROPERTY_LIST_SERVICE_E_SUCCESS) throw DeviceError::transport("sb.send." + std::to_string(code));
}

// What a request expects of a frame that holds no property list.
enum class EmptyFrame {
  error,   // the library's error, as for any unreadable answer
  answer,  // an answer of no bytes: how a phone acknowledges a write or says it has no icon
};

// One answer as binary bytes, or nothing when the phone sent nothing in time.
std::optional<Bytes> receive(property_list_service_client_t client, unsigned int timeoutMs,
                             EmptyFrame empty = EmptyFrame::error) {
  Node node;
  const auto code = phoneLibrary().property_list_service_receive_plist_with_timeout(client, &node.node, timeoutMs);
  // A timeout is left to the caller: iconState throws a freshRead timeout, iconPNG the icon error,
  // deviceProfile keeps the built-in profile and writeIconState returns false.
  if (code == PROPERTY_LIST_SERVICE_E_RECEIVE_TIMEOUT) return std::nullopt;
  // The library reports a whole frame without a property list (a zero length among them) this way; a connection
  // that closes, even mid-frame, gives another code.
  if (code == PROPERTY_LIST_SERVICE_E_PLIST_ERROR && empty == EmptyFrame::answer) return Bytes{};
  // Any other code, or success without a node, becomes "sb.receive.<code>".
  if (code != PROPERTY_LIST_SERVICE_E_SUCCESS || !node.node)
    throw DeviceError::transport("sb.receive." + std::to_string(code));
  return nodeBytes(node.node);
}

// Builds a request dictionary from key/value pairs, e.g. {command: getIconState, formatVersion:
// "2"}.
PlistValue request(std::initializer_list<std::pair<const char*, PlistValue>> fields) {
  PlistDictionary d;
  for (const auto& [k, v] : fields) d.emplace(k, v);
  return d;
}

}  // namespace

// The queue is named from the bundle identifier plus ".usb"; every library call in this class runs
// on it.
USBTransport::USBTransport(std::filesystem::path usbDevicesRoot, AnswerTimeouts timeouts)
    : usbDevicesRoot_(std::move(usbDevicesRoot)), timeouts_(timeouts), queue_(std::string(Brand::bundleIdentifier) + ".usb") {}

USBTransport::~USBTransport() = default;

// Success and three named refusals get their own states; any other code becomes
// error("lockdown.<code>"), e.g. -5 gives "lockdown.-5".
PairingState USBTransport::pairingStateForLockdownCode(int code) {
  switch (code) {
    case LOCKDOWN_E_SUCCESS: return PairingState::paired();
    case LOCKDOWN_E_PASSWORD_PROTECTED: return PairingState::locked();
    case LOCKDOWN_E_USER_DENIED_PAIRING: return PairingState::userDenied();
    case LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING: return PairingState::trustPending();
    default: return PairingState::error("lockdown." + std::to_string(code));
  }
}

// Truncates to milliseconds, then clamps to 1..UINT_MAX: 1.9999 s becomes 1999, and a zero or
// negative wait becomes 1.
unsigned int USBTransport::replyTimeoutMs(std::chrono::nanoseconds timeout) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();  // truncates toward zero
  if (ms < 1) return 1;
  if (ms > std::numeric_limits<unsigned int>::max()) return std::numeric_limits<unsigned int>::max();
  return static_cast<unsigned int>(ms);
}

// Maps one browse entry. The text helper gives null for a key that is absent or one whose string()
// is null, and an entry without a CFBundleIdentifier is dropped.
std::optional<InstalledApp> USBTransport::installedApp(const PlistDictionary& entry) {
  auto text = [&](const char* key) -> const std::string* {
    auto it = entry.find(key);
    return it == entry.end() ? nullptr : it->second.string();
  };
  const std::string* bundleID = text("CFBundleIdentifier");
  if (!bundleID) return std::nullopt;
  InstalledApp app;
  app.bundleID = *bundleID;
  if (const auto* n = text("CFBundleDisplayName"))
    app.name = *n;
  else if (const auto* n2 = text("CFBundleName"))
    app.name = *n2;
  else
    app.name = *bundleID;
  const std::string* type = text("ApplicationType");
  // Only exact "User" and "System" match; "user", a null type or no type all become other.
  app.type = type && *type == "User" ? InstalledApp::AppType::user
             : type && *type == "System" ? InstalledApp::AppType::system
                                         : InstalledApp::AppType::other;
  // Hidden only when SBAppTags is an array holding the exact string "hidden"; "Hidden" does not
  // count.
  if (auto it = entry.find("SBAppTags"); it != entry.end())
    if (const auto* tags = it->second.array())
      app.isHiddenService = std::any_of(tags->begin(), tags->end(), [](const PlistValue& tag) {
        return tag.string() && *tag.string() == "hidden";
      });
  if (const auto* v = text("CFBundleShortVersionString")) app.version = *v;
  return app;
}

// Chooses a profile without asking the phone. No info gives phone(""), and class "iPad" is checked
// before isFoldable. Otherwise the phone profile keeps the product type.
DeviceProfile USBTransport::builtInProfile(const std::optional<DeviceInfo>& info) {
  if (!info) return DeviceProfile::phone("");
  if (info->deviceClass == "iPad") return DeviceProfile::tablet();
  if (info->isFoldable()) return DeviceProfile::foldable();
  return DeviceProfile::phone(info->productType);
}

std::vector<DeviceInfo> USBTransport::devices() {
  return queue_.run([] { return listDevices(); });
}

bool USBTransport::usbPhonePresent() {
  // A phone on a charge-only cable is present beside any number of listed ones: compare by UDID.
  std::vector<std::string> listed;
  // A listing that throws leaves listed empty, and then any phone on the bus, even one without a
  // readable serial, counts as unlisted.
  try {
    for (const DeviceInfo& device : queue_.run([] { return listDevices(); })) listed.push_back(device.udid);
  } catch (...) {
    // Unlisted: every phone on the bus counts.
  }
  // The sysfs scan makes no library call, so it runs off the queue.
  return unlistedUSBPhoneAttached(listed, usbDevicesRoot_);
}

bool USBTransport::multiplexerReachable() {
  return queue_.run([] {
    usbmuxd_device_info_t* list = nullptr;
    // The list is freed whenever one is returned, whatever the count; only a negative count
    // reports the multiplexer as unreachable, so an empty list still counts as reachable.
    const int count = phoneLibrary().usbmuxd_get_device_list(&list);
    if (list) phoneLibrary().usbmuxd_device_list_free(&list);
    return count >= 0;
  });
}

// Uses the handshake, so an unpaired phone reports its refusal state. A device that cannot be
// opened, or any exception, gives notConnected.
PairingState USBTransport::pairingState(const std::string& udid) {
  try {
    return queue_.run([&] {
      Device device;
      if (!openDevice(udid, device)) return PairingState::notConnected();
      Lockdown lockdown;
      const auto code =
        phoneLibrary().lockdownd_client_new_with_handshake(device.handle, &lockdown.client, lockdownLabel().c_str());
      return pairingStateForLockdownCode(code);
    });
  } catch (...) {
    return PairingState::notConnected();
  }
}

// Returns the answer's bytes undecoded. No answer within timeouts_.iconState becomes a freshRead
// timeout, and a closed connection becomes an sb.receive error.
Bytes USBTransport::iconState(const std::string& udid, const std::string& formatVersion) {
  return queue_.run([&] {
    return withService(udid, kSpringBoard, [&](idevice_t device, lockdownd_service_descriptor_t service) {
      return withPropertyListClient(device, service, [&](property_list_service_client_t client) {
        send(client, request({{"command", "getIconState"}, {"formatVersion", formatVersion}}));
        auto answer = receive(client, timeouts_.iconState);
        if (!answer) throw DeviceError::timeout(ApplyStep::freshRead);
        return std::move(*answer);
      });
    });
  });
}

Bytes USBTransport::iconPNG(const std::string& udid, const std::string& bundleID) {
  return queue_.run([&] {
    return withService(udid, kSpringBoard, [&](idevice_t device, lockdownd_service_descriptor_t service) {
      return withPropertyListClient(device, service, [&](property_list_service_client_t client) {
        send(client, request({{"command", "getIconPNGData"}, {"bundleId", bundleID}}));
        auto answer = receive(client, timeouts_.icon, EmptyFrame::answer);
        // An empty frame passes receive as an answer but, like a timeout, becomes the icon error.
        // So does any answer that is not a dictionary holding pngData as data.
        if (!answer || answer->empty()) throw DeviceError::transport("icon");
        const PlistValue value = Plist::object(*answer);
        if (const auto* d = value.dictionary())
          if (auto it = d->find("pngData"); it != d->end())
            if (const auto* data = it->second.data()) return *data;
        throw DeviceError::transport("icon");
      });
    });
  });
}

DeviceProfile USBTransport::deviceProfile(const std::string& udid) {
  // The information read runs on the queue too: the library may write to a vanished phone, and only the queue's
  // thread is shielded from the broken-pipe signal.
  DeviceProfile profile = builtInProfile(queue_.run([&] { return lockdownInfo(udid); }));
  // Any failure in the metrics exchange returns the built-in profile unchanged. A timeout leaves
  // bytes empty, which skips apply.
  Bytes bytes;
  try {
    bytes = queue_.run([&] {
      return withService(udid, kSpringBoard, [&](idevice_t device, lockdownd_service_descriptor_t service) {
        return withPropertyListClient(device, service, [&](property_list_service_client_t client) {
          send(client, request({{"command", "getHomeScreenIconMetrics"}}));
          return receive(client, timeouts_.metrics).value_or(Bytes{});
        });
      });
    });
  } catch (...) {
    return profile;
  }
  if (!bytes.empty()) {
    try {
      const PlistValue value = Plist::object(bytes);
      // apply overlays the answered metrics on the built-in profile; in the tests,
      // homeScreenIconRows 7 sets rows to 7.
      if (const auto* metrics = value.dictionary()) profile.apply(*metrics);
    } catch (...) {
      // An unreadable answer leaves the built-in profile.
    }
  }
  return profile;
}

bool USBTransport::writeIconState(const std::string& udid, const Bytes& state,
                                  std::chrono::milliseconds replyTimeout) {
  // Converted before entering the queue, so a 0 ms wait becomes 1 ms.
  const unsigned int timeoutMs = replyTimeoutMs(replyTimeout);
  return queue_.run([&] {
    return withService(udid, kSpringBoard, [&](idevice_t device, lockdownd_service_descriptor_t service) {
      return withPropertyListClient(device, service, [&](property_list_service_client_t client) {
        // Decoded first, so a list-form state is refused before anything reaches the phone.
        PlistValue value = Plist::object(state);
        if (!value.isDictionary()) throw DeviceError::transport("refusing list-form write");
        send(client, request({{"command", "setIconState"}, {"iconState", std::move(value)}}));
        try {
          // true means some answer, an empty frame included, arrived in time. A timeout gives
          // false even though the phone already has the request.
          return receive(client, timeoutMs, EmptyFrame::answer).has_value();
        } catch (const DeviceError&) {
          return false;  // a broken reply is no reply
        }
      });
    });
  });
}

std::vector<InstalledApp> USBTransport::installedApps(const std::string& udid) {
  return queue_.run([&] {
    return withService(udid, kInstallationProxy, [&](idevice_t device, lockdownd_service_descriptor_t service) {
      // Browses every application type, asking only for the attributes that installedApp reads.
      instproxy_client_t client = nullptr;
      const auto code = phoneLibrary().instproxy_client_new(device, service, &client);
      if (code != INSTPROXY_E_SUCCESS || !client) throw DeviceError::transport("instproxy." + std::to_string(code));
      // Frees the proxy client on every exit from this lambda, including a throw from toNode or
      // from a failed browse.
      struct ClientOwner {
        instproxy_client_t c;
        ~ClientOwner() { phoneLibrary().instproxy_client_free(c); }
      } owner{client};

      PlistArray attributes;
      for (const char* a : {"CFBundleIdentifier", "CFBundleDisplayName", "CFBundleName", "ApplicationType",
                            "SBAppTags", "CFBundleShortVersionString"})
        attributes.emplace_back(a);
      PlistDictionary options;
      options.emplace("ApplicationType", "Any");
      options.emplace("ReturnAttributes", std::move(attributes));
      Node optionsNode = toNode(options);

      Node result;
      const auto browsed = phoneLibrary().instproxy_browse(client, optionsNode.node, &result.node);
      // A failed browse is "instproxy.browse.<code>".
      if (browsed != INSTPROXY_E_SUCCESS || !result.node)
        throw DeviceError::transport("instproxy.browse." + std::to_string(browsed));
      // The result is turned into bytes and decoded to a PlistValue; its node is freed by the Node
      // owner.
      const PlistValue value = Plist::object(nodeBytes(result.node));
      std::vector<InstalledApp> apps;
      const auto* entries = value.array();
      // all_of rejects the whole answer if even one element is not a dictionary, giving an empty
      // list rather than an error.
      if (!entries || !std::all_of(entries->begin(), entries->end(), [](const PlistValue& e) { return e.isDictionary(); }))
        return apps;  // not the list of app dictionaries the proxy promises
      // Entries without a bundle ID are skipped, and the rest keep the browse order.
      for (const auto& e : *entries)
        if (auto app = installedApp(*e.dictionary())) apps.push_back(std::move(*app));
      return apps;
    });
  });
}

}  // namespace gridloom
