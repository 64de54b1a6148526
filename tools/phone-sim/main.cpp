// gridloom-phone-sim: a simulated iPhone behind a simulated usbmuxd, for trying Gridloom's USB road by hand.
//
//   gridloom-phone-sim --scenario tools/phone-sim/scenarios/default.json --socket /tmp/sim.sock
//   USBMUXD_SOCKET_ADDRESS=UNIX:/tmp/sim.sock idevice_id -l
//
// With --relay it simulates nothing and logs the wire of a real phone instead:
//
//   gridloom-phone-sim --relay /var/run/usbmuxd --socket /tmp/wire.sock

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "tools/phone-sim/phone_simulator.h"

namespace {

int usage(const char* message) {
  if (message) std::cerr << "gridloom-phone-sim: " << message << "\n";
  std::cerr << "usage: gridloom-phone-sim [--scenario FILE] --socket PATH [--verbose]\n"
               "       gridloom-phone-sim --relay USBMUXD --socket PATH\n"
               "  Serves a simulated phone on the Unix socket PATH until interrupted.\n"
               "  Without --scenario the built-in default phone is used.\n"
               "  --verbose prints every request and SpringBoard answer.\n"
               "  --relay passes every connection through to the usbmuxd socket USBMUXD (a real phone,\n"
               "  /var/run/usbmuxd) and prints every message that passes, pair records withheld.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenarioFile, socketPath, relay;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return usage(nullptr), 0;
    if (arg == "--verbose" || arg == "-v") {
      verbose = true;
    } else if (arg == "--scenario" || arg == "--socket" || arg == "--relay") {
      if (i + 1 >= argc) return usage((arg + " needs a value").c_str());
      (arg == "--scenario" ? scenarioFile : arg == "--socket" ? socketPath : relay) = argv[++i];
    } else {
      return usage(("unknown argument " + arg).c_str());
    }
  }
  if (socketPath.empty()) return usage("--socket is required");
  if (!relay.empty() && !scenarioFile.empty()) return usage("--relay simulates no phone, so it takes no --scenario");
  verbose = verbose || !relay.empty();  // the wire log is what a relay is for

  // Every thread inherits this mask, so the signals wait for sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    auto scenario = scenarioFile.empty() ? gridloom::sim::defaultScenario() : gridloom::sim::loadScenario(scenarioFile);
    gridloom::sim::PhoneSimulator phone(scenario);
    if (!relay.empty()) phone.relayTo(relay);
    if (verbose) {
      auto lock = std::make_shared<std::mutex>();
      phone.setLogger([lock](const std::string& line) {
        std::lock_guard guard(*lock);
        std::cerr << "gridloom-phone-sim: " << line << std::endl;
      });
    }
    phone.start(socketPath);
    std::cout << "gridloom-phone-sim: " << (relay.empty() ? scenario.phone.udid : "relaying to " + relay) << " on "
              << socketPath << "\n"
              << "USBMUXD_SOCKET_ADDRESS=" << phone.usbmuxdAddress() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    phone.stop();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "gridloom-phone-sim: " << error.what() << std::endl;
    return 1;
  }
}
