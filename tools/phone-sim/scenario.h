// What the simulated phone is and how it misbehaves: identity, pairing, Home Screen, apps and fault knobs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gridloom::sim {

using Bytes = std::vector<std::uint8_t>;

// How lockdown answers the pairing handshake.
enum class PairingMode {
  paired,         // StartSession succeeds (over TLS)
  locked,         // "PasswordProtected" (-17 at the client)
  denied,         // "UserDeniedPairing" (-18)
  trustPending,   // "PairingDialogResponsePending" (-19)
  noPairRecord,   // usbmuxd has no pair record; the client's Pair request gets "PairingDialogResponsePending"
  invalidHostID,  // the phone forgot this computer: "InvalidHostID" (-21)
};
std::optional<PairingMode> pairingModeFromName(std::string_view name);
std::string_view pairingModeName(PairingMode mode);

struct PhoneIdentity {
  std::string udid = "3f1c7a2e9b0d4c6a8e5f1b2d3c4a5e6f7a8b9c0d";  // 40 hex digits
  std::string name = "Simulated iPhone";  // DeviceName; may be empty
  std::string productType = "iPhone17,1";
  std::string productVersion = "18.2";    // 10.0 or later keeps the client on modern TLS
  std::string deviceClass = "iPhone";     // empty: lockdown has no DeviceClass value
  std::string buildVersion = "22C152";
  bool operator==(const PhoneIdentity&) const = default;
};

// One installed app as the installation proxy reports it.
struct SimApp {
  std::string bundleID;                        // empty: the entry has no CFBundleIdentifier
  std::optional<std::string> displayName;      // CFBundleDisplayName
  std::optional<std::string> bundleName;       // CFBundleName
  std::optional<std::string> applicationType = std::string("User");  // ApplicationType
  std::optional<std::string> version;          // CFBundleShortVersionString
  std::vector<std::string> tags;               // SBAppTags; empty: no key
  Bytes attributes;  // binary plist dictionary laid over the attributes above (odd types, extra keys)
  Bytes png;         // the icon getIconPNGData returns; empty: the answer has no pngData
  bool operator==(const SimApp&) const = default;
};

// A Home Screen metric; integers and reals stay distinct on the wire.
using MetricValue = std::variant<std::int64_t, double>;
using Metrics = std::map<std::string, MetricValue>;

// Ways a real phone has been seen to misbehave. Command names are the requests' own: lockdown "Request" values
// ("StartSession", …), SpringBoard "command" values ("getIconState", …) and installation-proxy "Command" values
// ("Browse").
struct Faults {
  bool ignoreWrites = false;            // setIconState is answered but nothing changes
  std::string dropAppOnWrite;           // this bundle identifier vanishes from every written state
  bool dropWidgetOnWrite = false;       // the first widget of a written state vanishes
  bool reorderPagesOnWrite = false;     // a written state's pages are stored in reverse order
  std::set<std::string> noReply;        // these requests are read and never answered
  std::set<std::string> closeMidReply;  // these requests get half an answer, then the connection closes
  std::set<std::string> refuseServices; // StartService answers "InvalidService"
  bool errorInsteadOfState = false;     // getIconState answers an error dictionary
  int changeLayoutAfterReads = 0;       // > 0: right after answering this many getIconState, the layout changes
  Bytes changedIconState;               // what it changes to; empty: the first two items of page 1 swap
  std::string browseError;              // non-empty: Browse answers {Error: this, ErrorDescription}
  bool ignoreFractionalDateWrites = false;  // a written state holding a date with a fraction of a second is
                                            // answered but nothing changes
  int writesAffected = 0;               // > 0: the five on-write knobs touch only the first this many writes
  std::map<std::string, int> replyDelayMs;     // these answers leave only after this many milliseconds
  std::map<std::string, Bytes> cannedReplies;  // SpringBoard: this body is sent verbatim as the answer, whatever
                                               // it holds (empty: a zero-length frame); the request still acts
  bool operator==(const Faults&) const = default;
};

struct Scenario {
  PhoneIdentity phone;
  bool connected = true;                 // false: usbmuxd lists no device at all
  bool alsoOnNetwork = false;            // the phone is listed a second time, as a network connection
  std::vector<std::string> networkOnlyUdids;  // other phones listed over the network only (connections refused)
  bool lockdownRefused = false;          // usbmuxd refuses connections to lockdown's port
  bool sessionTLS = true;                // StartSession asks for TLS
  PairingMode pairing = PairingMode::paired;
  Metrics metrics;
  std::vector<SimApp> apps;
  Bytes iconState;                       // binary property list; empty: laid out from the apps
  std::string iconStateForm = "list";    // getIconState answers [dock, page, …]; "dictionary": {buttonBar, iconLists}
  bool emptyFrameReplies = true;         // setIconState, and getIconPNGData without an icon, are answered with an
                                         // empty frame; false: with an empty dictionary
  std::size_t browsePageSize = 20;
  Faults faults;
  bool operator==(const Scenario&) const = default;
};

class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A 4 × 6 phone with a dozen apps, a folder and a widget, already paired, answering as iOS 18 does.
Scenario defaultScenario();

// Reads a scenario file; relative icon paths are resolved beside it. Throws ScenarioError naming the problem.
Scenario loadScenario(const std::filesystem::path& file);
Scenario parseScenario(std::string_view json, const std::filesystem::path& baseDir);

// The metrics of a 4 × 6 phone of the given size, as a phone reports them.
Metrics phoneMetrics(double width, double height);

// The icon state a phone would build for these apps: four in the dock, the rest in pages of columns × rows.
Bytes layoutIconState(const std::vector<SimApp>& apps, int columns, int rows);

}  // namespace gridloom::sim
