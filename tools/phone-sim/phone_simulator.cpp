#include "tools/phone-sim/phone_simulator.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "tools/phone-sim/icon_state_edits.h"
#include "tools/phone-sim/plist_util.h"
#include "tools/phone-sim/wire.h"

namespace gridloom::sim {
namespace {

constexpr std::uint16_t kLockdownPort = 62078;
constexpr std::uint16_t kFirstServicePort = 49152;
constexpr const char* kSpringBoard = "com.apple.springboardservices";
constexpr const char* kInstallationProxy = "com.apple.mobile.installation_proxy";
constexpr std::uint32_t kNetworkDeviceOffset = 1000;
constexpr std::uint32_t kNetworkOnlyFirstID = 2000;

enum MuxResult : std::uint64_t { kOK = 0, kBadCommand = 1, kBadDevice = 2, kRefused = 3 };

struct MuxDevice {
  std::uint32_t id;
  std::string udid;
  bool network;
  bool isPhone;  // the simulated phone itself, reachable; network-only strangers are not
};

// A Result message (usbmuxd's answer to everything but ListDevices, ReadBUID and ReadPairRecord).
Plist muxResult(std::uint64_t number) {
  Plist reply(plist_new_dict());
  plist_dict_set_item(reply.get(), "MessageType", newString("Result"));
  plist_dict_set_item(reply.get(), "Number", plist_new_uint(number));
  return reply;
}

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
    plist_dict_set_item(props, "LocationID", plist_new_uint(0x01100000 + device.id));
    plist_dict_set_item(props, "ProductID", plist_new_uint(0x12A8));
    plist_dict_set_item(props, "USBSerialNumber", newString(device.udid));
  }
  return props;
}

plist_t attachedMessage(const MuxDevice& device) {
  plist_t message = plist_new_dict();
  plist_dict_set_item(message, "MessageType", newString("Attached"));
  plist_dict_set_item(message, "DeviceID", plist_new_uint(device.id));
  plist_dict_set_item(message, "Properties", deviceProperties(device));
  return message;
}

std::vector<MuxDevice> muxDevices(const Scenario& scenario, std::uint32_t usbID) {
  std::vector<MuxDevice> devices;
  if (scenario.connected) devices.push_back({usbID, scenario.phone.udid, false, true});
  if (scenario.alsoOnNetwork) devices.push_back({usbID + kNetworkDeviceOffset, scenario.phone.udid, true, true});
  for (std::size_t i = 0; i < scenario.networkOnlyUdids.size(); ++i) {
    devices.push_back({kNetworkOnlyFirstID + static_cast<std::uint32_t>(i), scenario.networkOnlyUdids[i], true, false});
  }
  return devices;
}

// Our threads take SIGPIPE as an error code: a client that hangs up must not end the test process.
void blockSigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SSL_CTX* makeTLSContext(const PairRecord& record) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) throw std::runtime_error("TLS context unavailable");
  auto fail = [&](const char* what) {
    SSL_CTX_free(context);
    throw std::runtime_error(std::string("TLS setup: ") + what);
  };
  BIO* certBio = BIO_new_mem_buf(record.deviceCertificate.data(), static_cast<int>(record.deviceCertificate.size()));
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  BIO_free(certBio);
  BIO* keyBio = BIO_new_mem_buf(record.devicePrivateKey.data(), static_cast<int>(record.devicePrivateKey.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  BIO_free(keyBio);
  bool ok = cert && key && SSL_CTX_use_certificate(context, cert) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) fail("device certificate or key rejected");
  SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  // No tickets: after StopSession the client goes back to plain text and must find no TLS records waiting.
  SSL_CTX_set_num_tickets(context, 0);
  SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
  return context;
}

std::string commandOf(plist_t request, const char* key) { return dictString(request, key).value_or(""); }

}  // namespace

struct PhoneSimulator::Impl {
  // Phone state, guarded by `mutex`.
  mutable std::mutex mutex;
  mutable std::condition_variable requestsChanged;
  Scenario scenario;
  int reads = 0;
  std::vector<Bytes> written;
  std::vector<ReceivedRequest> log;
  std::map<std::uint16_t, std::string> startedServices;
  std::uint16_t nextPort = kFirstServicePort;
  std::set<std::string> knownHosts;
  std::uint32_t usbID = 1;
  std::function<void(const std::string&)> logger;

  const PairRecord& record = sharedPairRecord();
  const std::string buid = randomUUID();
  SSL_CTX* tls = nullptr;

  // Server.
  std::filesystem::path path;
  int listenFd = -1;
  std::atomic<bool> serving{false};
  int wake[2] = {-1, -1};
  std::thread acceptThread;
  struct Connection {
    int fd = -1;
    std::uint32_t deviceID = 0;  // the device this became a stream to; guarded by connectionsMutex
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::mutex connectionsMutex;
  std::list<std::unique_ptr<Connection>> connections;
  std::mutex stopMutex;
  std::condition_variable stopSignal;
  bool stopping = false;  // guarded by stopMutex
  std::vector<int> listeners;  // connections that sent Listen, guarded by connectionsMutex

  explicit Impl(Scenario s) : scenario(std::move(s)) { knownHosts.insert(record.hostID); }

  ~Impl() {
    if (tls) SSL_CTX_free(tls);
  }

  void say(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
      std::lock_guard lock(mutex);
      sink = logger;
    }
    if (sink) sink(line);
  }

  void remember(const std::string& channel, const std::string& command, plist_t request, bool overTLS) {
    ReceivedRequest entry{channel, command, channel == "lockdown" ? commandOf(request, "Label") : "", overTLS,
                          toBinary(request)};
    {
      std::lock_guard lock(mutex);
      log.push_back(std::move(entry));
    }
    requestsChanged.notify_all();
    say(channel + " " + command + (overTLS ? " (TLS)" : ""));
  }

  enum class Delivery { answer, silent, cut };
  Delivery deliveryFor(const std::string& command) {
    int delay = 0;
    Delivery delivery = Delivery::answer;
    {
      std::lock_guard lock(mutex);
      if (scenario.faults.noReply.count(command)) delivery = Delivery::silent;
      else if (scenario.faults.closeMidReply.count(command)) delivery = Delivery::cut;
      if (auto it = scenario.faults.replyDelayMs.find(command); it != scenario.faults.replyDelayMs.end()) {
        delay = it->second;
      }
    }
    if (delay > 0) pause(std::chrono::milliseconds(delay));
    return delivery;
  }

  // Waits, but not past stop().
  void pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(stopMutex);
    stopSignal.wait_for(lock, duration, [&] { return stopping; });
  }

  // ---- server -------------------------------------------------------------------------------------------------

  void start(const std::filesystem::path& socketPath) {
    if (listenFd >= 0) throw std::logic_error("phone simulator already running");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string text = socketPath.string();
    if (text.empty() || text.size() >= sizeof address.sun_path) {
      throw std::invalid_argument("socket path too long for a Unix socket: " + text);
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

    // A socket file nobody answers on is left over from a crash; a live one belongs to someone else.
    struct stat info {};
    if (::lstat(text.c_str(), &info) == 0) {
      if (!S_ISSOCK(info.st_mode)) throw std::invalid_argument(text + " exists and is not a socket");
      int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      if (probe >= 0) ::close(probe);
      if (live) throw std::system_error(EADDRINUSE, std::generic_category(), text);
      ::unlink(text.c_str());
    }

    if (!tls) tls = makeTLSContext(record);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
      int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "bind " + text);
    }
    if (::pipe2(wake, O_CLOEXEC) != 0) {
      int error = errno;
      ::close(fd);
      ::unlink(text.c_str());
      throw std::system_error(error, std::generic_category(), "pipe");
    }
    listenFd = fd;
    path = socketPath;
    {
      std::lock_guard lock(stopMutex);
      stopping = false;
    }
    acceptThread = std::thread([this] { acceptLoop(); });
    serving = true;
    say("listening on " + text);
  }

  void stop() {
    if (listenFd < 0) return;
    serving = false;
    {
      std::lock_guard lock(stopMutex);
      stopping = true;
    }
    stopSignal.notify_all();
    char byte = 1;
    (void)!::write(wake[1], &byte, 1);
    acceptThread.join();
    std::list<std::unique_ptr<Connection>> all;
    {
      std::lock_guard lock(connectionsMutex);
      for (auto& connection : connections) ::shutdown(connection->fd, SHUT_RDWR);
      all.swap(connections);
      listeners.clear();
    }
    for (auto& connection : all) {
      connection->thread.join();
      ::close(connection->fd);
    }
    ::close(listenFd);
    ::close(wake[0]);
    ::close(wake[1]);
    listenFd = wake[0] = wake[1] = -1;
    ::unlink(path.c_str());
    say("stopped");
  }

  void reap() {
    std::lock_guard lock(connectionsMutex);
    for (auto it = connections.begin(); it != connections.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        ::close((*it)->fd);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  void acceptLoop() {
    blockSigpipe();
    while (true) {
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, 1000) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      reap();
      if (!(fds[0].revents & POLLIN)) continue;
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      auto connection = std::make_unique<Connection>();
      connection->fd = fd;
      Connection* raw = connection.get();
      std::lock_guard lock(connectionsMutex);
      connections.push_back(std::move(connection));
      raw->thread = std::thread([this, raw] {
        blockSigpipe();
        {
          Stream stream(raw->fd);
          serveMux(stream, *raw);
          stream.hangUp();
        }
        unregisterListener(raw->fd);
        raw->done = true;
      });
    }
  }

  void unregisterListener(int fd) {
    std::lock_guard lock(connectionsMutex);
    std::erase(listeners, fd);
  }

  // ---- usbmuxd ------------------------------------------------------------------------------------------------

  void serveMux(Stream& stream, Connection& connection) {
    MuxHeader header;
    Bytes payload;
    while (true) {
      ReadResult read = readMuxFrame(stream, header, payload);
      if (read == ReadResult::oversized) {
        say("usbmux: frame of " + std::to_string(header.length) + " bytes refused; closing");
        return;
      }
      if (read != ReadResult::ok) return;
      Plist request = header.message == 8 ? parsePlist(payload) : nullptr;
      if (!isDict(request.get())) {
        say("usbmux: not a property-list message; answering bad command");
        Plist reply = muxResult(kBadCommand);
        if (!writeMuxPlist(stream, header.tag, reply.get())) return;
        continue;
      }
      std::string type = commandOf(request.get(), "MessageType");
      remember("usbmux", type, request.get(), false);
      Delivery delivery = deliveryFor(type);
      if (delivery == Delivery::silent) continue;
      if (delivery == Delivery::cut) {
        stream.hangUp();
        return;
      }
      if (type == "Connect") {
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

  Plist muxAnswer(const std::string& type, plist_t request) {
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
      bool ours = dictString(request, "PairRecordID") == scenario.phone.udid;
      if (!ours || scenario.pairing == PairingMode::noPairRecord) return muxResult(kBadDevice);
      Plist reply(plist_new_dict());
      plist_dict_set_item(reply.get(), "PairRecordData", newData(record.plist()));
      return reply;
    }
    if (type == "SavePairRecord" || type == "DeletePairRecord") return muxResult(kOK);
    if (type == "ListListeners") {
      Plist reply(plist_new_dict());
      plist_dict_set_item(reply.get(), "ListenerList", plist_new_array());
      return reply;
    }
    return muxResult(kBadCommand);
  }

  void listen(Stream& stream, std::uint32_t tag) {
    Plist ok = muxResult(kOK);
    {
      // Under the lock, so that no plug event slips in between the snapshot and the registration.
      std::lock_guard lock(connectionsMutex);
      std::vector<MuxDevice> devices;
      {
        std::lock_guard state(mutex);
        devices = muxDevices(scenario, usbID);
      }
      if (!writeMuxPlist(stream, tag, ok.get())) return;
      for (const auto& device : devices) {
        Plist message(attachedMessage(device));
        if (!writeMuxPlist(stream, 0, message.get())) return;
      }
      listeners.push_back(stream.fd());
    }
    // Nothing more is expected from a listener; wait for it to hang up (or for stop()).
    std::uint8_t sink[256];
    while (::recv(stream.fd(), sink, sizeof sink, 0) > 0) {
    }
  }

  void notifyListeners(const std::vector<MuxDevice>& before, const std::vector<MuxDevice>& after) {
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
        if (connection->deviceID == old.id) ::shutdown(connection->fd, SHUT_RDWR);
      }
    }
    for (int fd : listeners) {
      Stream stream(fd);
      for (const auto& message : messages) writeMuxPlist(stream, 0, message.get());
    }
    say("plug events sent: " + std::to_string(messages.size()));
  }

  // True when the connection now belongs to a phone port (and has been served to its end).
  bool connect(Stream& stream, Connection& connection, std::uint32_t tag, plist_t request) {
    std::uint64_t deviceID = dictUInt(request, "DeviceID").value_or(0);
    std::uint16_t wirePort = static_cast<std::uint16_t>(dictUInt(request, "PortNumber").value_or(0));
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
    if (!writeMuxPlist(stream, tag, reply.get())) return true;
    if (result != kOK) {
      say("usbmux: connect to device " + std::to_string(deviceID) + " port " + std::to_string(port) +
          " answered " + std::to_string(result));
      return false;
    }
    {
      std::lock_guard lock(connectionsMutex);
      connection.deviceID = static_cast<std::uint32_t>(deviceID);
    }
    if (service.empty()) {
      serveLockdown(stream);
    } else if (service == kSpringBoard) {
      serveSpringBoard(stream);
    } else {
      serveInstallationProxy(stream);
    }
    return true;
  }

  // ---- lockdown -----------------------------------------------------------------------------------------------

  static Plist lockdownReply(const std::string& request) {
    Plist reply(plist_new_dict());
    plist_dict_set_item(reply.get(), "Request", newString(request));
    return reply;
  }

  static Plist lockdownError(const std::string& request, const std::string& error) {
    Plist reply = lockdownReply(request);
    plist_dict_set_item(reply.get(), "Error", newString(error));
    return reply;
  }

  // What lockdown reports; caller holds `mutex`.
  Plist lockdownValues() {
    const PhoneIdentity& phone = scenario.phone;
    Plist values(plist_new_dict());
    auto set = [&](const char* key, plist_t node) { plist_dict_set_item(values.get(), key, node); };
    set("ActivationState", newString("Activated"));
    set("BuildVersion", newString(phone.buildVersion));
    set("CPUArchitecture", newString("arm64e"));
    if (!phone.deviceClass.empty()) set("DeviceClass", newString(phone.deviceClass));
    set("DeviceColor", newString("1"));
    set("DeviceName", newString(phone.name));
    set("DevicePublicKey", newData(record.devicePublicKey));
    set("HardwareModel", newString("D47AP"));
    set("HostAttached", plist_new_bool(1));
    set("PasswordProtected", plist_new_bool(scenario.pairing == PairingMode::locked));
    set("ProductName", newString("iPhone OS"));
    set("ProductType", newString(phone.productType));
    set("ProductVersion", newString(phone.productVersion));
    set("ProtocolVersion", newString("2"));
    set("SerialNumber", newString("F2LSIM" + phone.udid.substr(0, 6)));
    set("TimeZone", newString("Europe/London"));
    set("UniqueChipID", plist_new_uint(0x1A2B3C4D5E));
    set("UniqueDeviceID", newString(phone.udid));
    set("WiFiAddress", newString("02:00:00:5e:10:02"));
    return values;
  }

  // The error StartSession (or Pair) answers for the current pairing state, or nothing when it may go on.
  std::optional<std::string> pairingError(bool pairing) {
    switch (scenario.pairing) {
      case PairingMode::paired: return std::nullopt;
      case PairingMode::locked: return "PasswordProtected";
      case PairingMode::denied: return "UserDeniedPairing";
      case PairingMode::trustPending:
      case PairingMode::noPairRecord: return "PairingDialogResponsePending";
      case PairingMode::invalidHostID: return pairing ? std::nullopt : std::optional<std::string>("InvalidHostID");
    }
    return std::nullopt;
  }

  void serveLockdown(Stream& stream) {
    bool session = false;
    std::string sessionID;
    Bytes payload;
    while (true) {
      ReadResult read = readLengthFrame(stream, kMaxLockdownFrame, payload);
      if (read == ReadResult::oversized) {
        say("lockdown: oversized frame; closing");
        return;
      }
      if (read != ReadResult::ok) return;
      Plist request = parsePlist(payload);
      if (!isDict(request.get())) {
        say("lockdown: not a property-list dictionary; closing");
        return;
      }
      std::string name = commandOf(request.get(), "Request");
      remember("lockdown", name, request.get(), stream.tls());
      Delivery delivery = deliveryFor(name);
      if (delivery == Delivery::silent) continue;

      Plist reply;
      bool beginTLS = false, goodbye = false;
      {
        std::lock_guard lock(mutex);
        if (name == "QueryType") {
          reply = lockdownReply(name);
          plist_dict_set_item(reply.get(), "Type", newString("com.apple.mobile.lockdown"));
        } else if (name == "GetValue") {
          reply = getValue(request.get());
        } else if (name == "ValidatePair") {
          auto error = pairingError(false);
          reply = error ? lockdownError(name, *error) : lockdownReply(name);
        } else if (name == "Pair") {
          auto error = pairingError(true);
          if (scenario.pairing == PairingMode::noPairRecord) error = "PairingDialogResponsePending";
          if (error) {
            reply = lockdownError(name, *error);
          } else {
            plist_t pairRecord = plist_dict_get_item(request.get(), "PairRecord");
            if (auto host = dictString(pairRecord, "HostID")) knownHosts.insert(*host);
            reply = lockdownReply(name);
            Bytes escrow(32);
            RAND_bytes(escrow.data(), static_cast<int>(escrow.size()));
            plist_dict_set_item(reply.get(), "EscrowBag", newData(escrow));
          }
        } else if (name == "StartSession") {
          auto error = pairingError(false);
          auto host = dictString(request.get(), "HostID");
          if (!error && (!host || !knownHosts.count(*host))) error = "InvalidHostID";
          if (!error && session) error = "SessionActive";
          if (error) {
            reply = lockdownError(name, *error);
          } else {
            session = true;
            sessionID = randomUUID();
            beginTLS = scenario.sessionTLS;
            reply = lockdownReply(name);
            plist_dict_set_item(reply.get(), "SessionID", newString(sessionID));
            plist_dict_set_item(reply.get(), "EnableSessionSSL", plist_new_bool(beginTLS));
          }
        } else if (name == "StopSession") {
          session = false;
          reply = lockdownReply(name);
        } else if (name == "StartService") {
          reply = startService(request.get(), session);
        } else if (name == "Goodbye") {
          reply = lockdownReply(name);
          goodbye = true;
        } else {
          reply = lockdownError(name, "InvalidRequest");
        }
      }
      std::string xml = toXML(reply.get());
      Bytes body(xml.begin(), xml.end());
      if (delivery == Delivery::cut) {
        writeHalfFrame(stream, body);
        return;
      }
      if (!writeLengthFrame(stream, body)) return;
      if (goodbye) return;
      if (beginTLS) {
        std::string error;
        if (!stream.startTLS(tls, error)) {
          say("lockdown: TLS handshake failed: " + error);
          return;
        }
        say("lockdown: TLS session started");
      }
    }
  }

  // Caller holds `mutex`.
  Plist getValue(plist_t request) {
    const std::string name = "GetValue";
    auto key = dictString(request, "Key");
    auto domain = dictString(request, "Domain");
    Plist values = lockdownValues();
    Plist reply = lockdownReply(name);
    if (key) plist_dict_set_item(reply.get(), "Key", newString(*key));
    if (domain) {
      plist_dict_set_item(reply.get(), "Domain", newString(*domain));
      return lockdownError(name, "MissingValue");
    }
    if (!key) {
      plist_dict_set_item(reply.get(), "Value", plist_copy(values.get()));
      return reply;
    }
    plist_t value = plist_dict_get_item(values.get(), key->c_str());
    if (!value) {
      Plist error = lockdownError(name, "MissingValue");
      plist_dict_set_item(error.get(), "Key", newString(*key));
      return error;
    }
    plist_dict_set_item(reply.get(), "Value", plist_copy(value));
    return reply;
  }

  // Caller holds `mutex`.
  Plist startService(plist_t request, bool session) {
    const std::string name = "StartService";
    auto service = dictString(request, "Service");
    if (!service) return lockdownError(name, "MissingService");
    if (!session) return lockdownError(name, "SessionInactive");
    bool known = *service == kSpringBoard || *service == kInstallationProxy;
    if (!known || scenario.faults.refuseServices.count(*service)) return lockdownError(name, "InvalidService");
    std::uint16_t port = nextPort;
    nextPort = nextPort == 65535 ? kFirstServicePort : static_cast<std::uint16_t>(nextPort + 1);
    startedServices[port] = *service;
    Plist reply = lockdownReply(name);
    plist_dict_set_item(reply.get(), "Service", newString(*service));
    plist_dict_set_item(reply.get(), "Port", plist_new_uint(port));
    return reply;
  }

  // ---- services -----------------------------------------------------------------------------------------------

  // Sends one service answer, honouring the fault knobs. False when the connection is over.
  bool answer(Stream& stream, Delivery delivery, const Bytes& body) {
    if (delivery == Delivery::silent) return true;
    if (delivery == Delivery::cut) {
      writeHalfFrame(stream, body);
      return false;
    }
    return writeLengthFrame(stream, body);
  }

  void serveSpringBoard(Stream& stream) {
    Bytes payload;
    while (true) {
      ReadResult read = readLengthFrame(stream, kMaxServiceFrame, payload);
      if (read == ReadResult::oversized) {
        say("springboard: oversized frame; closing");
        return;
      }
      if (read != ReadResult::ok) return;
      Plist request = parsePlist(payload);
      if (!isDict(request.get())) {
        say("springboard: not a property-list dictionary; closing");
        return;
      }
      std::string command = commandOf(request.get(), "command");
      std::optional<Plist> reply;
      std::optional<Bytes> canned;
      bool changeAfter = false;
      {
        std::lock_guard lock(mutex);
        if (command == "getIconState") {
          ++reads;
          changeAfter = scenario.faults.changeLayoutAfterReads > 0 && reads == scenario.faults.changeLayoutAfterReads;
          if (scenario.faults.errorInsteadOfState) {
            reply.emplace(plist_new_dict());
            plist_dict_set_item(reply->get(), "Error", newString("InternalError"));
            plist_dict_set_item(reply->get(), "ErrorDescription", newString("The icon state is unavailable."));
          } else {
            Bytes state = scenario.iconStateForm == "list" ? toListForm(scenario.iconState) : scenario.iconState;
            reply.emplace(parsePlist(state));
          }
          // The answer holds the old layout; the change is in place before the client can see that answer.
          if (changeAfter) changeLayout();
        } else if (command == "getIconPNGData") {
          reply.emplace(plist_new_dict());
          auto id = dictString(request.get(), "bundleId");
          for (const auto& app : scenario.apps) {
            if (id && app.bundleID == *id && !app.png.empty()) {
              plist_dict_set_item(reply->get(), "pngData", newData(app.png));
              break;
            }
          }
        } else if (command == "getHomeScreenIconMetrics") {
          reply.emplace(plist_new_dict());
          for (const auto& [key, value] : scenario.metrics) {
            plist_t node = std::holds_alternative<double>(value)
                               ? plist_new_real(std::get<double>(value))
                               : plist_new_uint(static_cast<std::uint64_t>(std::get<std::int64_t>(value)));
            plist_dict_set_item(reply->get(), key.c_str(), node);
          }
        } else if (command == "setIconState") {
          storeWrite(plist_dict_get_item(request.get(), "iconState"));
          reply.emplace(plist_new_dict());
        } else if (command == "getInterfaceOrientation") {
          reply.emplace(plist_new_dict());
          plist_dict_set_item(reply->get(), "interfaceOrientation", plist_new_uint(1));
        }
        if (auto it = scenario.faults.cannedReplies.find(command); it != scenario.faults.cannedReplies.end()) {
          canned = it->second;
        }
      }
      // Logged once its effects are in place, so that a test waiting for the request sees them.
      remember(kSpringBoard, command, request.get(), stream.tls());
      if (changeAfter) say("springboard: the layout changed on the phone");
      Delivery delivery = deliveryFor(command);
      if (canned) {
        if (!answer(stream, delivery, *canned)) return;
        continue;
      }
      if (!reply || !reply->get()) {
        say("springboard: no answer to \"" + command + "\"");
        continue;
      }
      if (!answer(stream, delivery, toBinary(reply->get()))) return;
    }
  }

  // Caller holds `mutex`.
  void storeWrite(plist_t state) {
    Bytes payload = state ? toBinary(state) : Bytes{};
    written.push_back(payload);
    if (!isDict(state)) return;
    const Faults& faults = scenario.faults;
    bool faulty = faults.writesAffected == 0 || written.size() <= static_cast<std::size_t>(faults.writesAffected);
    if (faulty && faults.ignoreWrites) return;
    Bytes stored = storedForm(payload);
    if (faulty && !faults.dropAppOnWrite.empty()) dropApp(stored, faults.dropAppOnWrite);
    if (faulty && faults.dropWidgetOnWrite) dropFirstWidget(stored);
    if (faulty && faults.reorderPagesOnWrite) reversePages(stored);
    scenario.iconState = std::move(stored);
  }

  // Caller holds `mutex`.
  void changeLayout() {
    if (!scenario.faults.changedIconState.empty()) scenario.iconState = scenario.faults.changedIconState;
    else nudgeLayout(scenario.iconState);
  }

  void serveInstallationProxy(Stream& stream) {
    Bytes payload;
    while (true) {
      ReadResult read = readLengthFrame(stream, kMaxServiceFrame, payload);
      if (read == ReadResult::oversized) {
        say("installation proxy: oversized frame; closing");
        return;
      }
      if (read != ReadResult::ok) return;
      bool binary = payload.size() >= 8 && std::memcmp(payload.data(), "bplist00", 8) == 0;
      Plist request = parsePlist(payload);
      if (!isDict(request.get())) {
        say("installation proxy: not a property-list dictionary; closing");
        return;
      }
      std::string command = commandOf(request.get(), "Command");
      remember(kInstallationProxy, command, request.get(), stream.tls());
      Delivery delivery = deliveryFor(command);
      std::vector<Plist> replies = command == "Browse" ? browse(request.get()) : std::vector<Plist>{};
      if (command != "Browse") {
        replies.emplace_back(plist_new_dict());
        plist_dict_set_item(replies.back().get(), "Error", newString("UnknownCommand"));
        plist_dict_set_item(replies.back().get(), "ErrorDescription", newString("Unknown command " + command));
      }
      for (const auto& reply : replies) {
        Bytes body;
        if (binary) {
          body = toBinary(reply.get());
        } else {
          std::string xml = toXML(reply.get());
          body.assign(xml.begin(), xml.end());
        }
        if (!answer(stream, delivery, body)) return;
      }
    }
  }

  std::vector<Plist> browse(plist_t request) {
    std::lock_guard lock(mutex);
    std::vector<Plist> replies;
    if (!scenario.faults.browseError.empty()) {
      replies.emplace_back(plist_new_dict());
      plist_dict_set_item(replies.back().get(), "Error", newString(scenario.faults.browseError));
      plist_dict_set_item(replies.back().get(), "ErrorDescription", newString("Browsing failed on the phone."));
      return replies;
    }
    plist_t options = plist_dict_get_item(request, "ClientOptions");
    std::string wanted = dictString(options, "ApplicationType").value_or("Any");
    plist_t returnAttributes = isDict(options) ? plist_dict_get_item(options, "ReturnAttributes") : nullptr;

    std::vector<Plist> entries;
    for (const auto& app : scenario.apps) {
      if (wanted != "Any" && app.applicationType != wanted) continue;
      Plist full(plist_new_dict());
      auto set = [&](const char* key, plist_t node) { plist_dict_set_item(full.get(), key, node); };
      if (!app.bundleID.empty()) set("CFBundleIdentifier", newString(app.bundleID));
      if (app.displayName) set("CFBundleDisplayName", newString(*app.displayName));
      if (app.bundleName) set("CFBundleName", newString(*app.bundleName));
      if (app.applicationType) set("ApplicationType", newString(*app.applicationType));
      if (app.version) set("CFBundleShortVersionString", newString(*app.version));
      if (!app.tags.empty()) {
        plist_t tags = plist_new_array();
        for (const auto& tag : app.tags) plist_array_append_item(tags, newString(tag));
        set("SBAppTags", tags);
      }
      if (Plist extra = parsePlist(app.attributes); isDict(extra.get())) mergeInto(full.get(), extra.get());
      if (!isArray(returnAttributes)) {
        entries.push_back(std::move(full));
        continue;
      }
      Plist chosen(plist_new_dict());
      for (std::uint32_t i = 0; i < plist_array_get_size(returnAttributes); ++i) {
        auto key = stringValue(plist_array_get_item(returnAttributes, i));
        plist_t value = key ? plist_dict_get_item(full.get(), key->c_str()) : nullptr;
        if (value) plist_dict_set_item(chosen.get(), key->c_str(), plist_copy(value));
      }
      entries.push_back(std::move(chosen));
    }

    const std::size_t pageSize = std::max<std::size_t>(1, scenario.browsePageSize);
    for (std::size_t start = 0; start < entries.size(); start += pageSize) {
      std::size_t count = std::min(pageSize, entries.size() - start);
      Plist page(plist_new_dict());
      plist_dict_set_item(page.get(), "Status", newString("BrowsingApplications"));
      plist_dict_set_item(page.get(), "CurrentIndex", plist_new_uint(start));
      plist_dict_set_item(page.get(), "CurrentAmount", plist_new_uint(count));
      plist_dict_set_item(page.get(), "Total", plist_new_uint(entries.size()));
      plist_t list = plist_new_array();
      for (std::size_t i = start; i < start + count; ++i) plist_array_append_item(list, plist_copy(entries[i].get()));
      plist_dict_set_item(page.get(), "CurrentList", list);
      replies.push_back(std::move(page));
    }
    Plist complete(plist_new_dict());
    plist_dict_set_item(complete.get(), "Status", newString("Complete"));
    replies.push_back(std::move(complete));
    return replies;
  }

  static void mergeInto(plist_t target, plist_t extra) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(extra, &it);
    char* key = nullptr;
    plist_t value = nullptr;
    while (true) {
      plist_dict_next_item(extra, it, &key, &value);
      if (!key) break;
      plist_dict_set_item(target, key, plist_copy(value));
      std::free(key);
      key = nullptr;
    }
    std::free(it);
  }

  // ---- knobs --------------------------------------------------------------------------------------------------

  void update(const std::function<void(Scenario&)>& change) {
    std::vector<MuxDevice> before, after;
    {
      std::lock_guard lock(mutex);
      before = muxDevices(scenario, usbID);
      bool wasConnected = scenario.connected;
      change(scenario);
      // A phone plugged in again gets a new device number, as with the real daemon.
      if (!wasConnected && scenario.connected) ++usbID;
      after = muxDevices(scenario, usbID);
    }
    notifyListeners(before, after);
  }
};

PhoneSimulator::PhoneSimulator(Scenario scenario) : impl_(std::make_unique<Impl>(std::move(scenario))) {}

PhoneSimulator::~PhoneSimulator() { stop(); }

void PhoneSimulator::start(const std::filesystem::path& socketPath) { impl_->start(socketPath); }
void PhoneSimulator::stop() { impl_->stop(); }
bool PhoneSimulator::running() const { return impl_->serving; }
std::filesystem::path PhoneSimulator::socketPath() const { return impl_->path; }
std::string PhoneSimulator::usbmuxdAddress() const { return "UNIX:" + impl_->path.string(); }
const PairRecord& PhoneSimulator::pairRecord() const { return impl_->record; }

Scenario PhoneSimulator::scenario() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->scenario;
}

void PhoneSimulator::update(const std::function<void(Scenario&)>& change) { impl_->update(change); }
void PhoneSimulator::setConnected(bool connected) {
  update([&](Scenario& s) { s.connected = connected; });
}
void PhoneSimulator::setPairing(PairingMode mode) {
  update([&](Scenario& s) { s.pairing = mode; });
}
void PhoneSimulator::setIdentity(PhoneIdentity identity) {
  update([&](Scenario& s) { s.phone = std::move(identity); });
}
void PhoneSimulator::setMetrics(Metrics metrics) {
  update([&](Scenario& s) { s.metrics = std::move(metrics); });
}
void PhoneSimulator::setApps(std::vector<SimApp> apps) {
  update([&](Scenario& s) { s.apps = std::move(apps); });
}
void PhoneSimulator::setIconState(Bytes state) {
  Plist node = parsePlist(state);
  if (!node) throw std::invalid_argument("icon state is not a property list");
  Bytes binary = toBinary(node.get());
  update([&](Scenario& s) { s.iconState = std::move(binary); });
}
void PhoneSimulator::setFaults(Faults faults) {
  update([&](Scenario& s) { s.faults = std::move(faults); });
}

Bytes PhoneSimulator::iconState() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->scenario.iconState;
}
int PhoneSimulator::iconStateReads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->reads;
}
int PhoneSimulator::iconStateWrites() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->written.size());
}
std::vector<Bytes> PhoneSimulator::writtenIconStates() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->written;
}
std::vector<ReceivedRequest> PhoneSimulator::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}
std::vector<ReceivedRequest> PhoneSimulator::requests(const std::string& channel) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<ReceivedRequest> out;
  for (const auto& r : impl_->log) {
    if (r.channel == channel) out.push_back(r);
  }
  return out;
}
bool PhoneSimulator::waitForRequests(const std::function<bool(const std::vector<ReceivedRequest>&)>& ready,
                                     std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->requestsChanged.wait_for(lock, timeout, [&] { return ready(impl_->log); });
}
void PhoneSimulator::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}
void PhoneSimulator::setLogger(std::function<void(const std::string&)> logger) {
  std::lock_guard lock(impl_->mutex);
  impl_->logger = std::move(logger);
}

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace gridloom::sim
