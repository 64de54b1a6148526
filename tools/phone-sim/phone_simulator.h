// A simulated iPhone behind a simulated usbmuxd, for testing the USB road without a phone.
//
// The simulator listens on a Unix socket and plays, on its own threads:
//   usbmuxd      ListDevices, Listen (Attached/Detached), ReadBUID, ReadPairRecord, Connect
//   lockdown     QueryType, GetValue, Pair, StartSession (real TLS), StartService, StopSession, Goodbye
//   SpringBoard  "com.apple.springboardservices": getIconState, getIconPNGData, getHomeScreenIconMetrics, setIconState
//                (answered as iOS 17 and 18 answer: the list form, empty frames, a hang-up for unknown commands)
//   apps         "com.apple.mobile.installation_proxy": Browse
//
// Point libusbmuxd at it with USBMUXD_SOCKET_ADDRESS=UNIX:<socket path> (read on every connect). Start the
// simulator before a client subscribes to device events, or call libusbmuxd_set_use_inotify(0).
// idevice_set_debug_level(1) makes the client print the traffic; setLogger shows the simulator's side.
//
//   gridloom::sim::PhoneSimulator phone(gridloom::sim::defaultScenario());
//   phone.start(folder / "usbmuxd.sock");
//   setenv("USBMUXD_SOCKET_ADDRESS", phone.usbmuxdAddress().c_str(), 1);
//   … drive libimobiledevice …
//   EXPECT_EQ(phone.iconStateWrites(), 1);
//
// Every member but start and stop (call those from one thread) is thread-safe. Knobs take effect from the next
// request.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/phone-sim/pair_record.h"
#include "tools/phone-sim/scenario.h"

namespace gridloom::sim {

// One request the phone (or its usbmuxd) received, in arrival order.
struct ReceivedRequest {
  std::string channel;  // "usbmux", "lockdown", or the service name
  std::string command;  // MessageType, Request, command or Command
  std::string label;    // the client's lockdown Label; empty elsewhere
  bool overTLS = false;
  Bytes plist;          // the whole request as a binary property list
};

class PhoneSimulator {
 public:
  explicit PhoneSimulator(Scenario scenario = defaultScenario());
  ~PhoneSimulator();  // stops
  PhoneSimulator(const PhoneSimulator&) = delete;
  PhoneSimulator& operator=(const PhoneSimulator&) = delete;

  // Binds the Unix socket (a stale socket file is replaced, a live one is an error) and starts serving.
  // Throws std::system_error or std::invalid_argument.
  void start(const std::filesystem::path& socketPath);
  // Closes every connection, joins every thread and removes the socket file. Safe to call twice.
  void stop();
  bool running() const;

  std::filesystem::path socketPath() const;
  std::string usbmuxdAddress() const;  // "UNIX:" + socket path
  const PairRecord& pairRecord() const;

  // Knobs. `update` can change anything (its function runs under the simulator's lock, so it must not call back
  // into the simulator); the setters are shorthands. Plugging in or pulling out (`connected`,
  // `alsoOnNetwork`, `networkOnlyUdids`) sends Attached/Detached to Listen subscribers, and pulling out hangs up
  // every open connection to that device, as a pulled cable does.
  Scenario scenario() const;
  void update(const std::function<void(Scenario&)>& change);
  void setConnected(bool connected);
  void setPairing(PairingMode mode);
  void setIdentity(PhoneIdentity identity);
  void setMetrics(Metrics metrics);
  void setApps(std::vector<SimApp> apps);
  void setIconState(Bytes state);  // any property-list encoding; throws std::invalid_argument if unreadable
  void setFaults(Faults faults);

  // Observations.
  Bytes iconState() const;                  // the phone's current state as kept, binary property list
  Bytes iconStateAnswer() const;            // what getIconState answers now (the list form by default)
  int iconStateReads() const;               // getIconState requests answered or not
  int iconStateWrites() const;              // setIconState requests received
  std::vector<Bytes> writtenIconStates() const;  // their "iconState" payloads, binary, in order
  std::vector<ReceivedRequest> requests() const;
  std::vector<ReceivedRequest> requests(const std::string& channel) const;
  // Waits (bounded) until `ready` holds for the request log; true if it did.
  bool waitForRequests(const std::function<bool(const std::vector<ReceivedRequest>&)>& ready,
                       std::chrono::milliseconds timeout) const;
  void clearRequests();

  // Receives one line per request and per notable event; for the command-line program and debugging.
  void setLogger(std::function<void(const std::string&)> logger);

  // Relay mode, set before start: no phone is simulated; every connection goes through to the usbmuxd at
  // `upstream` (the system's, "/var/run/usbmuxd", with a real phone behind it) and the logger receives each message
  // that passes, as XML, until lockdown turns to TLS. A wire log of a real phone.
  void relayTo(std::filesystem::path upstream);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A fresh, empty folder under the system's temporary folder, removed with everything in it on destruction.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "gridloom-sim");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace gridloom::sim
