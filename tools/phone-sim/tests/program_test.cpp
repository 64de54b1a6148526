// gridloom-phone-sim as a program, served to Debian's own libimobiledevice tools.
#include <gtest/gtest.h>

#include <fstream>

#include "subprocess.h"
#include "tools/phone-sim/phone_simulator.h"

namespace gridloom::sim::testing {
namespace {

using namespace std::chrono_literals;

// The program path and the scenario folder come from build-time macros.
const std::string kProgram = GRIDLOOM_PHONE_SIM_PROGRAM;
const std::filesystem::path kScenarios = GRIDLOOM_PHONE_SIM_SCENARIOS;

// Launches the simulator on the given socket with a scenario file from the shipped folder. `ready`
// turns true only if the socket announcement appears in its output within 20 seconds.
struct RunningSim {
  RunningSim(const std::filesystem::path& socket, const std::string& scenario)
      : process({kProgram, "--scenario", (kScenarios / scenario).string(), "--socket", socket.string()}) {
    ready = process.waitForOutput("USBMUXD_SOCKET_ADDRESS=", 20s);
  }
  Subprocess process;
  bool ready = false;
};

TEST(PhoneSimProgram, DebianToolsListAndReadThePhone) {
  TempFolder folder;
  auto socket = folder.path() / "usbmuxd.sock";
  RunningSim sim(socket, "default.json");
  ASSERT_TRUE(sim.ready) << sim.process.err();
  // The tools find the simulator through this variable; the "UNIX:" prefix names a Unix socket
  // path.
  const std::map<std::string, std::string> env = {{"USBMUXD_SOCKET_ADDRESS", "UNIX:" + socket.string()}};
  const std::string udid = defaultScenario().phone.udid;

  std::string out;
  // `run` returns the tool's exit status and fills `out` with what it printed. A single connected
  // phone lists as its UDID and a newline.
  ASSERT_EQ(run({"idevice_id", "-l"}, env, out), 0) << out;
  EXPECT_EQ(out, udid + "\n");

  ASSERT_EQ(run({"ideviceinfo", "-u", udid}, env, out), 0) << out;
  EXPECT_NE(out.find("DeviceName: Simulated iPhone\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ProductType: iPhone17,1\n"), std::string::npos);
  EXPECT_NE(out.find("ProductVersion: 18.2\n"), std::string::npos);
  EXPECT_NE(out.find("UniqueDeviceID: " + udid + "\n"), std::string::npos);

  // A single key requested with -s prints just its value.
  ASSERT_EQ(run({"ideviceinfo", "-u", udid, "-s", "-k", "DeviceClass"}, env, out), 0) << out;
  EXPECT_EQ(out, "iPhone\n");

  // On SIGTERM the program must exit with 0 and remove its socket file.
  sim.process.signal(SIGTERM);
  EXPECT_EQ(sim.process.wait(10s), 0);
  EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(PhoneSimProgram, RelaysARealPhonesWireToTheLog) {
  TempFolder folder;
  auto phoneSocket = folder.path() / "phone.sock";
  // The first instance plays the phone. The second, started with --relay, serves its own socket
  // and forwards to the first.
  RunningSim phone(phoneSocket, "default.json");
  ASSERT_TRUE(phone.ready) << phone.process.err();
  auto relaySocket = folder.path() / "relay.sock";
  Subprocess relay({kProgram, "--relay", phoneSocket.string(), "--socket", relaySocket.string()});
  ASSERT_TRUE(relay.waitForOutput("USBMUXD_SOCKET_ADDRESS=", 20s)) << relay.err();
  const std::map<std::string, std::string> env = {{"USBMUXD_SOCKET_ADDRESS", "UNIX:" + relaySocket.string()}};
  const std::string udid = defaultScenario().phone.udid;

  std::string out;
  ASSERT_EQ(run({"ideviceinfo", "-u", udid, "-k", "ProductVersion"}, env, out), 0) << out;
  EXPECT_EQ(out, "18.2\n");
  relay.signal(SIGTERM);
  EXPECT_EQ(relay.wait(10s), 0);
  // Stderr is checked only after the relay has exited, so its whole log of forwarded lockdown
  // traffic is present.
  EXPECT_NE(relay.err().find("client -> lockdown: "), std::string::npos) << relay.err();
  EXPECT_NE(relay.err().find("<string>ProductVersion</string>"), std::string::npos) << relay.err();
}

TEST(PhoneSimProgram, ToolsSeeLockedAndMissingPhones) {
  TempFolder folder;
  const std::string udid = defaultScenario().phone.udid;
  std::string out;
  {
    auto socket = folder.path() / "locked.sock";
    RunningSim sim(socket, "locked.json");
    ASSERT_TRUE(sim.ready) << sim.process.err();
    const std::map<std::string, std::string> env = {{"USBMUXD_SOCKET_ADDRESS", "UNIX:" + socket.string()}};
    EXPECT_NE(run({"ideviceinfo", "-u", udid}, env, out), 0);
    // The locked scenario makes ideviceinfo fail, and its output must carry the lockdown error
    // number.
    EXPECT_NE(out.find("-17"), std::string::npos) << out;
  }
  {
    auto socket = folder.path() / "gone.sock";
    RunningSim sim(socket, "not-connected.json");
    ASSERT_TRUE(sim.ready) << sim.process.err();
    const std::map<std::string, std::string> env = {{"USBMUXD_SOCKET_ADDRESS", "UNIX:" + socket.string()}};
    // With the phone disconnected, listing still succeeds but prints nothing, while reading the
    // phone fails.
    ASSERT_EQ(run({"idevice_id", "-l"}, env, out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_NE(run({"ideviceinfo", "-u", udid}, env, out), 0);
  }
}

TEST(PhoneSimProgram, BadArgumentsAndScenariosFailClearly) {
  TempFolder folder;
  auto badScenario = folder.path() / "bad.json";
  {
    // The temporary stream is flushed and closed at the end of the block, before the program reads
    // the file.
    std::ofstream(badScenario) << R"({"pairing": "sideways"})";
  }
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  // Argument mistakes exit with 2 and scenario or socket problems with 1; each message must
  // contain `says`.
  const std::vector<Case> cases = {
      {{}, 2, "--socket is required"},
      {{"--socket"}, 2, "--socket needs a value"},
      {{"--frobnicate"}, 2, "unknown argument --frobnicate"},
      {{"--relay", "/x", "--scenario", "y", "--socket", "z"}, 2, "takes no --scenario"},
      {{"--scenario", badScenario.string(), "--socket", (folder.path() / "s").string()}, 1, "sideways"},
      {{"--scenario", (folder.path() / "missing.json").string(), "--socket", (folder.path() / "s").string()}, 1,
       "missing.json"},
      {{"--socket", (folder.path() / std::string(200, 'x')).string()}, 1, "too long"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out;
    // No extra environment is passed; the error text is taken from `out`.
    EXPECT_EQ(run(argv, {}, out), c.code) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace gridloom::sim::testing
