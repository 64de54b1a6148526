// Inside the simulator: the phone's state and the server, shared by the four services. Each service is defined in
// its own file (usbmux_service.cpp, lockdown_service.cpp, springboard_service.cpp,
// installation_proxy_service.cpp); the server, the request log and the knobs are in phone_simulator.cpp.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "tools/phone-sim/phone_simulator.h"
#include "tools/phone-sim/plist_util.h"
#include "tools/phone-sim/wire.h"

namespace gridloom::sim {

inline constexpr std::uint16_t kLockdownPort = 62078;
inline constexpr std::uint16_t kFirstServicePort = 49152;
inline constexpr const char* kSpringBoard = "com.apple.springboardservices";
inline constexpr const char* kInstallationProxy = "com.apple.mobile.installation_proxy";

// One entry of usbmuxd's device list.
struct MuxDevice {
  std::uint32_t id;
  std::string udid;
  bool network;
  bool isPhone;  // the simulated phone itself, reachable; network-only strangers are not
};

// The device list for a scenario; the USB entry has the number `usbID`.
std::vector<MuxDevice> muxDevices(const Scenario& scenario, std::uint32_t usbID);

// The server side of lockdown's TLS session, with the phone's certificate from the pair record.
SSL_CTX* makeTLSContext(const PairRecord& record);

inline std::string commandOf(plist_t request, const char* key) { return dictString(request, key).value_or(""); }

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
  ~Impl();

  // ---- phone_simulator.cpp: log, fault delivery, server, knobs ------------------------------------------------
  void say(const std::string& line);
  void remember(const std::string& channel, const std::string& command, plist_t request, bool overTLS);
  enum class Delivery { answer, silent, cut };
  Delivery deliveryFor(const std::string& command);
  // Waits, but not past stop().
  void pause(std::chrono::milliseconds duration);
  // The next request of a lockdown or service connection (4-byte big-endian length, then a property-list
  // dictionary); null when the connection is over: closed, an oversized frame, or anything but a dictionary.
  // `binary` tells whether it came as a binary property list.
  Plist readRequest(Stream& stream, std::size_t limit, const std::string& channel, bool* binary = nullptr);
  // Sends one service answer, honouring the fault knobs. False when the connection is over.
  bool answer(Stream& stream, Delivery delivery, const Bytes& body);
  void start(const std::filesystem::path& socketPath);
  void stop();
  void reap();
  void acceptLoop();
  void unregisterListener(int fd);
  void update(const std::function<void(Scenario&)>& change);

  // ---- usbmux_service.cpp -------------------------------------------------------------------------------------
  void serveMux(Stream& stream, Connection& connection);
  Plist muxAnswer(const std::string& type, plist_t request);
  void listen(Stream& stream, std::uint32_t tag);
  void notifyListeners(const std::vector<MuxDevice>& before, const std::vector<MuxDevice>& after);
  // True when the connection now belongs to a phone port (and has been served to its end).
  bool connect(Stream& stream, Connection& connection, std::uint32_t tag, plist_t request);

  // ---- lockdown_service.cpp -----------------------------------------------------------------------------------
  static Plist lockdownReply(const std::string& request);
  static Plist lockdownError(const std::string& request, const std::string& error);
  Plist lockdownValues();
  std::optional<std::string> pairingError(bool pairing);
  void serveLockdown(Stream& stream);
  Plist getValue(plist_t request);
  Plist startService(plist_t request, bool session);

  // ---- springboard_service.cpp --------------------------------------------------------------------------------
  // What getIconState answers now, in the scenario's form; caller holds `mutex`.
  Bytes iconStateAnswer() const;
  void serveSpringBoard(Stream& stream);
  // Keeps a written state, minus what the fault knobs take away; false when the phone ignored it. Caller holds
  // `mutex`.
  bool storeWrite(plist_t state);
  void changeLayout();

  // ---- wire_relay.cpp ------------------------------------------------------------------------------------------
  std::filesystem::path relayUpstream;  // set: connections go through to this usbmuxd instead of the simulated phone
  // Passes one client connection through to `relayUpstream`, logging each message, until either side closes.
  void relay(int client);

  // ---- installation_proxy_service.cpp -------------------------------------------------------------------------
  void serveInstallationProxy(Stream& stream);
  std::vector<Plist> browse(plist_t request);
  static void mergeInto(plist_t target, plist_t extra);
};

}  // namespace gridloom::sim
