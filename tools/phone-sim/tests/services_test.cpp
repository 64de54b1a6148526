// SpringBoard services and the installation proxy through the real libimobiledevice, with every fault knob.
#include <gtest/gtest.h>
#include <libimobiledevice/installation_proxy.h>
#include <libimobiledevice/property_list_service.h>
#include <libimobiledevice/sbservices.h>

#include <csignal>

#include "sim_fixture.h"
#include "tools/phone-sim/icon_state_edits.h"
#include "tools/phone-sim/plist_util.h"

namespace gridloom::sim::testing {
namespace {

constexpr const char* kSpringBoard = "com.apple.springboardservices";

// A started service with a property-list client on it, as the transport opens one.
struct ServiceClient {
  // Each step runs only if the one before it succeeded, so any failure (no handshake, service not
  // started, client not made) leaves `client` null. Tests assert `client != nullptr` before they
  // send anything.
  ServiceClient(const std::string& udid, const char* name) : session(udid) {
    // Session keeps a nonzero code, 1000 by default, unless the lockdown handshake returned 0. So
    // a failed lookup and a failed handshake both stop here.
    if (session.code != 0) return;
    if (lockdownd_start_service(session.lockdown, name, &descriptor) != LOCKDOWN_E_SUCCESS) return;
    // The descriptor is kept as a member rather than freed here, and the destructor releases it
    // after the client.
    property_list_service_client_new(session.device, descriptor, &client);
  }
  // Members are destroyed after this body runs, and `session` is declared first, so it is
  // destroyed last. The property-list client is therefore freed before its lockdown client and
  // device.
  ~ServiceClient() {
    if (client) property_list_service_client_free(client);
    if (descriptor) lockdownd_service_descriptor_free(descriptor);
  }

  // Returns the library's error code, 0 on success; the request is sent as a binary property list.
  int send(plist_t request) { return property_list_service_send_binary_plist(client, request); }

  // On a failed receive `node` stays null and the pair holds a null Plist. An empty frame comes
  // back as PROPERTY_LIST_SERVICE_E_PLIST_ERROR with no list, and the tests rely on that as the
  // acknowledgement of a write.
  std::pair<int, Plist> receive(unsigned timeoutMs = 5000) {
    plist_t node = nullptr;
    int code = property_list_service_receive_plist_with_timeout(client, &node, timeoutMs);
    return {code, Plist(node)};
  }

  // Reads only when the send worked, so a failed send returns its own code with a null Plist. A
  // reply that misses `timeoutMs` is not discarded; it stays in the stream for the next receive.
  std::pair<int, Plist> request(plist_t request, unsigned timeoutMs = 5000) {
    int code = send(request);
    if (code != 0) return {code, nullptr};
    return receive(timeoutMs);
  }

  Session session;
  lockdownd_service_descriptor_t descriptor = nullptr;
  property_list_service_client_t client = nullptr;
};

// SpringBoard below the property-list layer, to see each frame exactly as the phone sends it.
struct RawSpringBoard {
  // Starts the same service but connects straight to its port with no property-list client on top.
  // This lets the tests see raw frames, including zero-length ones.
  explicit RawSpringBoard(const std::string& udid) : session(udid) {
    lockdownd_service_descriptor_t descriptor = nullptr;
    if (session.code != 0 ||
        lockdownd_start_service(session.lockdown, kSpringBoard, &descriptor) != LOCKDOWN_E_SUCCESS) {
      return;
    }
    // The return code is not checked; on failure `connection` stays null, and the test asserts on
    // that.
    idevice_connect(session.device, descriptor->port, &connection);
    // Only the port was needed, so the descriptor is released as soon as the connection is made.
    lockdownd_service_descriptor_free(descriptor);
  }
  ~RawSpringBoard() {
    if (connection) idevice_disconnect(connection);
  }

  // Frames the body as the service expects: a 4-byte big-endian length, then the binary list. For
  // a 42-byte body the frame starts 00 00 00 2A. True only when one send call took the whole
  // frame.
  bool send(plist_t request) {
    Bytes body = toBinary(request);
    const auto size = static_cast<std::uint32_t>(body.size());
    Bytes frame = {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                   static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    frame.insert(frame.end(), body.begin(), body.end());
    std::uint32_t sent = 0;
    return idevice_connection_send(connection, reinterpret_cast<const char*>(frame.data()),
                                   static_cast<std::uint32_t>(frame.size()), &sent) == IDEVICE_E_SUCCESS &&
           sent == frame.size();
  }

  // The body of the next frame; nothing when the connection ends first.
  std::optional<Bytes> frame() {
    // Reads the 4-byte header first. If the connection closes before it arrives, the result is
    // nothing rather than an empty body.
    Bytes length(4);
    if (!read(length)) return std::nullopt;
    // Decodes the header big-endian; for example 00 00 01 02 gives a 258-byte body. A zero length
    // makes an empty buffer, and `read` returns true at once without touching the connection. An
    // empty frame therefore comes back as an empty Bytes, which callers tell apart from nothing.
    Bytes body((std::uint32_t{length[0]} << 24) | (std::uint32_t{length[1]} << 16) | (std::uint32_t{length[2]} << 8) |
               length[3]);
    if (!read(body)) return std::nullopt;
    return body;
  }

  // Fills `out` completely, looping because one receive may deliver only part of the data. Each
  // call waits up to 5000 ms. An error, a timeout or zero bytes (the peer hung up) gives false.
  bool read(Bytes& out) {
    std::uint32_t have = 0;
    while (have < out.size()) {
      std::uint32_t got = 0;
      if (idevice_connection_receive_timeout(connection, reinterpret_cast<char*>(out.data()) + have,
                                             static_cast<std::uint32_t>(out.size()) - have, &got,
                                             5000) != IDEVICE_E_SUCCESS ||
          got == 0) {
        return false;
      }
      have += got;
    }
    return true;
  }

  Session session;
  idevice_connection_t connection = nullptr;
};

// Every field is stored as a plist string, so `formatVersion` goes over the wire as the string
// "2", not a number.
Plist command(const char* name, std::initializer_list<std::pair<const char*, std::string>> fields = {}) {
  Plist dict(plist_new_dict());
  plist_dict_set_item(dict.get(), "command", plist_new_string(name));
  for (const auto& [key, value] : fields) plist_dict_set_item(dict.get(), key, plist_new_string(value.c_str()));
  return dict;
}

Plist setIconState(const Bytes& state) {
  Plist dict = command("setIconState");
  // `release()` hands the parsed state to the dictionary, which owns it from then on.
  plist_dict_set_item(dict.get(), "iconState", parsePlist(state).release());
  return dict;
}

// One token per entry: the app's identifier, "widget", or "Name[a,b|c]" for a folder.
std::string token(plist_t entry) {
  // Any entry that is not a dictionary, including a bare string, shows up as "?".
  if (!isDict(entry)) return "?";
  if (dictString(entry, "listType") == "folder") {
    std::string out = dictString(entry, "displayName").value_or("") + "[";
    plist_t pages = plist_dict_get_item(entry, "iconLists");
    for (std::uint32_t p = 0; isArray(pages) && p < plist_array_get_size(pages); ++p) {
      if (p) out += "|";
      plist_t page = plist_array_get_item(pages, p);
      for (std::uint32_t i = 0; i < plist_array_get_size(page); ++i) out += (i ? "," : "") + token(plist_array_get_item(page, i));
    }
    return out + "]";
  }
  // Custom icons all become "widget" whatever their displayIdentifier is, so widgets compare by
  // position only.
  if (dictString(entry, "iconType") == "custom") return "widget";
  return dictString(entry, "displayIdentifier").value_or("?");
}

// The dock, then each page; of either form.
std::vector<std::vector<std::string>> outline(const Bytes& state) {
  Plist root = parsePlist(state);
  std::vector<std::vector<std::string>> out;
  auto list = [](plist_t array) {
    std::vector<std::string> tokens;
    // An absent or non-array list yields an empty row instead of failing, which is how a dock
    // emptied by a fault outlines as {}.
    for (std::uint32_t i = 0; isArray(array) && i < plist_array_get_size(array); ++i) {
      tokens.push_back(token(plist_array_get_item(array, i)));
    }
    return tokens;
  };
  if (isArray(root.get())) {
    for (std::uint32_t i = 0; i < plist_array_get_size(root.get()); ++i) {
      out.push_back(list(plist_array_get_item(root.get(), i)));
    }
    return out;
  }
  // The dock row is pushed even when "buttonBar" is absent, so a dictionary state always outlines
  // with at least one row.
  out.push_back(list(plist_dict_get_item(root.get(), "buttonBar")));
  plist_t pages = plist_dict_get_item(root.get(), "iconLists");
  for (std::uint32_t p = 0; isArray(pages) && p < plist_array_get_size(pages); ++p) {
    out.push_back(list(plist_array_get_item(pages, p)));
  }
  return out;
}

// A small phone: dock [a], page 1 [b, widget, F[c]], page 2 [d].
Scenario smallPhone() {
  Scenario scenario = parseScenario(R"({
    "apps": [{"bundleID": "a"}, {"bundleID": "b"}, {"bundleID": "c"}, {"bundleID": "d"}],
    "iconState": {
      "buttonBar": ["a"],
      "iconLists": [["b", {"iconType": "custom", "gridSize": "small", "displayIdentifier": "w1"},
                     {"listType": "folder", "displayName": "F", "iconLists": [["c"]]}], ["d"]]
    }
  })", ".");
  return scenario;
}

using SpringBoardTest = SimTest;

// One client sends four requests on one connection: the state, an icon, a missing icon and the
// metrics. The end of the test checks that the phone logged exactly those four.
TEST_F(SpringBoardTest, AnswersEachReadRequest) {
  startPhone();
  ServiceClient sb(udid(), kSpringBoard);
  ASSERT_NE(sb.client, nullptr);

  // The list form, as iOS 17 and later answer: the dock, then the pages.
  auto [code, state] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get());
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(isArray(state.get()));
  // The answer is re-encoded and compared byte for byte with what the simulator says it answered,
  // so nothing in the library's parsing changed it.
  EXPECT_EQ(toBinary(state.get()), phone->iconStateAnswer());
  auto shape = outline(toBinary(state.get()));
  EXPECT_EQ(shape, outline(phone->iconState()));
  ASSERT_EQ(shape.size(), 3u);
  EXPECT_EQ(shape[0], (std::vector<std::string>{"com.apple.mobilephone", "com.apple.mobilesafari",
                                                "com.apple.MobileSMS", "com.apple.Music"}));
  EXPECT_EQ(shape[1].front(), "widget");
  EXPECT_EQ(shape[1].back(), "Utilities[com.apple.calculator,com.apple.mobiletimer]");
  // Row 0 is the dock and item 1 in it is Safari, the second of the four dock apps checked above.
  plist_t safari = plist_array_get_item(plist_array_get_item(state.get(), 0), 1);
  plist_t modified = plist_dict_get_item(safari, "iconModDate");
  ASSERT_EQ(plist_get_node_type(modified), PLIST_DATE);
  std::int32_t seconds = 0, microseconds = 0;
  plist_get_date_val(modified, &seconds, &microseconds);
  EXPECT_NE(microseconds, 0) << "iOS 18 keeps fractions of a second";
  EXPECT_EQ(dictString(safari, "displayName"), "Safari");
  // Widget entries carry what public captures show, and nothing the simulator made up.
  plist_t widget = plist_array_get_item(plist_array_get_item(state.get(), 1), 0);
  EXPECT_EQ(dictString(widget, "iconType"), "custom");
  EXPECT_EQ(dictString(widget, "gridSize"), "medium");
  EXPECT_EQ(plist_dict_get_item(widget, "elementType"), nullptr);
  EXPECT_EQ(plist_dict_get_item(widget, "widgetKind"), nullptr);

  auto [iconCode, icon] = sb.request(command("getIconPNGData", {{"bundleId", "com.apple.mobilesafari"}}).get());
  ASSERT_EQ(iconCode, 0);
  plist_t png = plist_dict_get_item(icon.get(), "pngData");
  ASSERT_NE(png, nullptr);
  char* data = nullptr;
  std::uint64_t length = 0;
  // plist_get_data_val allocates the buffer, so it is released with std::free below.
  plist_get_data_val(png, &data, &length);
  ASSERT_GT(length, 8u);
  // These are the eight signature bytes every PNG file starts with.
  EXPECT_EQ(std::string(data, 8), "\x89PNG\r\n\x1a\n");
  std::free(data);
  // No icon: an empty frame, which the library reports as an answer that holds no property list.
  auto [unknownCode, unknown] = sb.request(command("getIconPNGData", {{"bundleId", "com.example.absent"}}).get());
  EXPECT_EQ(unknownCode, PROPERTY_LIST_SERVICE_E_PLIST_ERROR);
  EXPECT_EQ(unknown, nullptr);

  auto [metricsCode, metrics] = sb.request(command("getHomeScreenIconMetrics").get());
  ASSERT_EQ(metricsCode, 0);
  EXPECT_EQ(dictUInt(metrics.get(), "homeScreenIconColumns"), 4u);
  EXPECT_EQ(dictUInt(metrics.get(), "homeScreenIconRows"), 6u);
  EXPECT_EQ(dictUInt(metrics.get(), "homeScreenIconFolderMaxPages"), 15u);
  plist_t width = plist_dict_get_item(metrics.get(), "homeScreenWidth");
  ASSERT_EQ(plist_get_node_type(width), PLIST_REAL);
  double points = 0;
  plist_get_real_val(width, &points);
  EXPECT_EQ(points, 402.0);

  // The getIconPNGData and metrics requests do not raise the read counter; only getIconState does.
  EXPECT_EQ(phone->iconStateReads(), 1);
  auto requests = phone->requests(kSpringBoard);
  ASSERT_EQ(requests.size(), 4u);
  Plist first = parsePlist(requests[0].plist);
  EXPECT_EQ(dictString(first.get(), "formatVersion"), "2");
}

// Runs twice: once with acknowledgements as zero-length frames and once as an encoded empty
// dictionary. The raw client shows which one actually went over the wire.
TEST_F(SpringBoardTest, AcknowledgementsAndMissingIconsAreEmptyFramesAndUnknownCommandsHangUp) {
  struct Case {
    const char* what;
    bool emptyFrames;
  };
  for (const Case& c : {Case{"as a phone answers", true}, Case{"as older scenarios answer", false}}) {
    SCOPED_TRACE(c.what);
    Scenario scenario = defaultScenario();
    scenario.emptyFrameReplies = c.emptyFrames;
    // Clearing the PNG of the second app gives an app that is installed but has no icon, unlike
    // the unknown identifier below.
    scenario.apps[1].png.clear();
    startPhone(scenario);
    // The logger captures shared pointers by value, so what it writes to outlives this loop
    // iteration. The mutex is held both when it appends and when the test scans the lines.
    auto lines = std::make_shared<std::vector<std::string>>();
    auto linesLock = std::make_shared<std::mutex>();
    phone->setLogger([=](const std::string& line) {
      std::lock_guard guard(*linesLock);
      lines->push_back(line);
    });
    {
      // The inner block disconnects this client before `phone->stop()` runs for the iteration.
      RawSpringBoard sb(udid());
      ASSERT_NE(sb.connection, nullptr);
      const Bytes emptyDictionary = [] {
        Plist empty(plist_new_dict());
        return toBinary(empty.get());
      }();
      // An empty Bytes matches what `frame()` returns for a zero-length frame.
      const Bytes expected = c.emptyFrames ? Bytes{} : emptyDictionary;

      ASSERT_TRUE(sb.send(setIconState(phone->iconState()).get()));
      EXPECT_EQ(sb.frame(), expected) << "the write's acknowledgement";
      {
        // The verbose log tells what went over the wire.
        std::lock_guard guard(*linesLock);
        const std::string said = c.emptyFrames ? "springboard answers setIconState: an empty frame"
                                               : "springboard answers setIconState: a dictionary of";
        EXPECT_TRUE(std::any_of(lines->begin(), lines->end(),
                                [&](const std::string& line) { return line.starts_with(said); }));
      }
      ASSERT_TRUE(sb.send(command("getIconPNGData", {{"bundleId", scenario.apps[1].bundleID}}).get()));
      EXPECT_EQ(sb.frame(), expected) << "an installed app without an icon";
      ASSERT_TRUE(sb.send(command("getIconPNGData", {{"bundleId", "com.example.absent"}}).get()));
      EXPECT_EQ(sb.frame(), expected) << "an unknown app";
      // Nothing else was sent in between: the next frame is the next answer.
      ASSERT_TRUE(sb.send(command("getInterfaceOrientation").get()));
      auto orientation = sb.frame();
      ASSERT_TRUE(orientation.has_value());
      EXPECT_EQ(dictUInt(parsePlist(*orientation).get(), "interfaceOrientation"), 1u);

      ASSERT_TRUE(sb.send(command("reticulateSplines").get()));
      // A hang-up makes the header read fail, so `frame()` yields nothing. The command is still
      // logged, and only the setIconState counts as a write.
      EXPECT_EQ(sb.frame(), std::nullopt) << "the phone hangs up on a command it does not know";
      EXPECT_EQ(phone->requests(kSpringBoard).back().command, "reticulateSplines");
      EXPECT_EQ(phone->iconStateWrites(), 1);
    }
    // Stopped here because the next iteration's `startPhone` replaces `phone` with a new
    // simulator.
    phone->stop();
  }
}

// With this fault, a write whose dates have fractions is acknowledged but leaves the state as it
// was. The same layout cut to whole seconds lands. Both count as writes, hence 2.
TEST_F(SpringBoardTest, IgnoresWritesWhoseDatesCarryFractions) {
  Scenario scenario = smallPhone();
  scenario.faults.ignoreFractionalDateWrites = true;
  startPhone(scenario);
  const Bytes original = phone->iconState();
  ASSERT_TRUE(hasFractionalDates(original));
  // The pages swapped, once with the dates as read and once cut to whole seconds.
  Plist swapped = parsePlist(original);
  plist_t pages = plist_dict_get_item(swapped.get(), "iconLists");
  // The page is copied before removal because removing it frees the node. Appending the copy moves
  // page 1 to the end: [b, widget, F[c]], [d] becomes [d], [b, widget, F[c]].
  plist_t first = plist_copy(plist_array_get_item(pages, 0));
  plist_array_remove_item(pages, 0);
  plist_array_append_item(pages, first);
  const Bytes withFractions = toBinary(swapped.get());
  const Bytes whole = wholeSecondDates(withFractions);
  ASSERT_FALSE(hasFractionalDates(whole));

  ServiceClient sb(udid(), kSpringBoard);
  // PROPERTY_LIST_SERVICE_E_PLIST_ERROR is how the client sees the empty acknowledgement frame,
  // not a failure of the write.
  EXPECT_EQ(sb.request(setIconState(withFractions).get()).first, PROPERTY_LIST_SERVICE_E_PLIST_ERROR);
  EXPECT_EQ(phone->iconState(), original) << "acknowledged, and ignored";
  EXPECT_EQ(sb.request(setIconState(whole).get()).first, PROPERTY_LIST_SERVICE_E_PLIST_ERROR);
  // Compared by outline, which checks only identifiers and positions, not the stored bytes.
  EXPECT_EQ(outline(phone->iconState()), outline(whole));
  EXPECT_EQ(phone->iconStateWrites(), 2);
}

TEST_F(SpringBoardTest, TheLibrarysOwnClientReadsTheState) {
  startPhone();
  Session session(udid());
  ASSERT_EQ(session.code, 0);
  // The optional equals the expected bytes only when the library's client succeeded.
  EXPECT_EQ(libraryIconState(session), phone->iconStateAnswer());
}

TEST_F(SpringBoardTest, StoresWrittenStatesAndCountsThem) {
  startPhone(smallPhone());
  ServiceClient sb(udid(), kSpringBoard);
  ASSERT_NE(sb.client, nullptr);

  // Swap the pages and tell the phone to leave an app out.
  Plist written = parsePlist(phone->iconState());
  plist_t pages = plist_dict_get_item(written.get(), "iconLists");
  plist_t first = plist_copy(plist_array_get_item(pages, 0));
  plist_array_remove_item(pages, 0);
  plist_array_append_item(pages, first);
  plist_t ignored = plist_new_array();
  plist_array_append_item(ignored, plist_new_string("x"));
  // An "ignored" array is added to the written dictionary. The bytes are logged exactly as sent,
  // but the stored state has no such key.
  plist_dict_set_item(written.get(), "ignored", ignored);
  Bytes payload = toBinary(written.get());

  auto [code, reply] = sb.request(setIconState(payload).get());
  ASSERT_EQ(code, PROPERTY_LIST_SERVICE_E_PLIST_ERROR) << "acknowledged with an empty frame";
  EXPECT_EQ(phone->iconStateWrites(), 1);
  ASSERT_EQ(phone->writtenIconStates().size(), 1u);
  EXPECT_EQ(phone->writtenIconStates()[0], payload);
  // The pages are swapped relative to smallPhone; the dock is unchanged.
  auto expected = std::vector<std::vector<std::string>>{{"a"}, {"d"}, {"b", "widget", "F[c]"}};
  EXPECT_EQ(outline(phone->iconState()), expected);
  Plist stored = parsePlist(phone->iconState());
  EXPECT_EQ(plist_dict_get_item(stored.get(), "ignored"), nullptr);

  // A later read over the same connection returns the stored layout, in the list form.
  auto [readCode, read] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get());
  ASSERT_EQ(readCode, 0);
  EXPECT_EQ(outline(toBinary(read.get())), expected);
}

TEST_F(SpringBoardTest, WhatThePhoneDoesToAWrite) {
  using Outline = std::vector<std::vector<std::string>>;
  struct Case {
    const char* what;
    std::function<void(Faults&)> fault;
    Outline stored;
  };
  // Each case writes this original layout over a swapped state. A fault that discards the write
  // therefore leaves the swapped order, which is also what a page reorder of two pages produces.
  const Outline original = {{"a"}, {"b", "widget", "F[c]"}, {"d"}};
  const std::vector<Case> cases = {
      {"nothing", [](Faults&) {}, original},
      {"ignores the write", [](Faults& f) { f.ignoreWrites = true; }, {{"a"}, {"d"}, {"b", "widget", "F[c]"}}},
      {"drops an app in a folder", [](Faults& f) { f.dropAppOnWrite = "c"; }, {{"a"}, {"b", "widget", "F[]"}, {"d"}}},
      {"drops a dock app", [](Faults& f) { f.dropAppOnWrite = "a"; }, {{}, {"b", "widget", "F[c]"}, {"d"}}},
      {"drops the widget", [](Faults& f) { f.dropWidgetOnWrite = true; }, {{"a"}, {"b", "F[c]"}, {"d"}}},
      {"reorders the pages", [](Faults& f) { f.reorderPagesOnWrite = true; }, {{"a"}, {"d"}, {"b", "widget", "F[c]"}}},
  };
  startPhone(smallPhone());
  const Bytes start = phone->iconState();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The phone starts from the pages swapped, and is written the original.
    Bytes swapped = start;
    Plist root = parsePlist(swapped);
    plist_t pages = plist_dict_get_item(root.get(), "iconLists");
    plist_t first = plist_copy(plist_array_get_item(pages, 0));
    plist_array_remove_item(pages, 0);
    plist_array_append_item(pages, first);
    // The simulator's state is set directly, not over the wire, so this does not count as a write.
    phone->setIconState(toBinary(root.get()));
    Faults faults;
    // Each case fills a fresh Faults, so no knob from the case before carries over.
    c.fault(faults);
    phone->setFaults(faults);

    // A new client per case; the previous case's client is destroyed at the end of its loop
    // iteration.
    ServiceClient sb(udid(), kSpringBoard);
    ASSERT_NE(sb.client, nullptr);
    auto [code, reply] = sb.request(setIconState(start).get());
    EXPECT_EQ(code, PROPERTY_LIST_SERVICE_E_PLIST_ERROR);  // every variant acknowledges, with an empty frame
    EXPECT_EQ(outline(phone->iconState()), c.stored);
  }
}

TEST_F(SpringBoardTest, OnlyTheFirstWritesGoWrong) {
  Scenario scenario = smallPhone();
  scenario.faults.dropAppOnWrite = "d";
  // Limits the fault to the first write. Dropping "d" empties the second page, which outlines as
  // {}.
  scenario.faults.writesAffected = 1;
  startPhone(scenario);
  const Bytes original = phone->iconState();
  ServiceClient sb(udid(), kSpringBoard);
  ASSERT_EQ(sb.request(setIconState(original).get()).first, PROPERTY_LIST_SERVICE_E_PLIST_ERROR);
  EXPECT_EQ(outline(phone->iconState()), (std::vector<std::vector<std::string>>{{"a"}, {"b", "widget", "F[c]"}, {}}));
  // The second write (a rollback, say) lands whole.
  ASSERT_EQ(sb.request(setIconState(original).get()).first, PROPERTY_LIST_SERVICE_E_PLIST_ERROR);
  EXPECT_EQ(outline(phone->iconState()), outline(original));
}

TEST_F(SpringBoardTest, LateAndCannedAnswers) {
  Scenario scenario = smallPhone();
  // getIconState is answered 150 ms late, well past the 10 ms wait below but within the 5000 ms
  // receive.
  scenario.faults.replyDelayMs = {{"getIconState", 150}};
  Plist list(plist_new_array());
  plist_array_append_item(list.get(), plist_new_uint(4));
  // The metrics command gets a one-element array instead of a dictionary. getIconPNGData gets
  // bytes that do not parse as a property list.
  scenario.faults.cannedReplies = {{"getHomeScreenIconMetrics", toBinary(list.get())},
                                   {"getIconPNGData", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'l', 'i', 's', 't'}}};
  startPhone(scenario);
  ServiceClient sb(udid(), kSpringBoard);
  // The answer misses a short wait and is still in the stream for whoever reads next.
  auto [code, nothing] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get(), 10);
  EXPECT_EQ(code, PROPERTY_LIST_SERVICE_E_RECEIVE_TIMEOUT);
  // The late answer is still in the stream, so a plain receive without a new request reads it.
  auto [lateCode, late] = sb.receive(5000);
  ASSERT_EQ(lateCode, 0);
  EXPECT_EQ(toBinary(late.get()), phone->iconStateAnswer());

  auto [metricsCode, metrics] = sb.request(command("getHomeScreenIconMetrics").get());
  ASSERT_EQ(metricsCode, 0);
  EXPECT_TRUE(isArray(metrics.get()));
  // The 2000 ms wait is long enough that a nonzero code here comes from the unparseable reply, not
  // from a timeout.
  auto [iconCode, icon] = sb.request(command("getIconPNGData", {{"bundleId", "a"}}).get(), 2000);
  EXPECT_NE(iconCode, 0);
  EXPECT_NE(iconCode, PROPERTY_LIST_SERVICE_E_RECEIVE_TIMEOUT);
}

TEST_F(SpringBoardTest, SilentCutAndErrorAnswers) {
  startPhone(smallPhone());
  {
    SCOPED_TRACE("no reply");
    // The phone records these requests but sends nothing back, so each client read times out after
    // 200 ms.
    phone->update([](Scenario& s) { s.faults.noReply = {"getIconState", "setIconState"}; });
    ServiceClient sb(udid(), kSpringBoard);
    auto [code, state] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get(), 200);
    EXPECT_EQ(code, PROPERTY_LIST_SERVICE_E_RECEIVE_TIMEOUT);
    EXPECT_EQ(state, nullptr);
    // Builds a predicate for `waitForRequests`: true once the log holds at least `n` requests with
    // that command. The counters are checked only after the phone has logged the request.
    auto count = [](const char* name, std::size_t n) {
      return [=](const std::vector<ReceivedRequest>& log) {
        // count_if returns a signed count, so `n` is cast before the comparison.
        return std::count_if(log.begin(), log.end(), [&](auto& r) { return r.command == name; }) >= static_cast<long>(n);
      };
    };
    EXPECT_TRUE(phone->waitForRequests(count("getIconState", 1), std::chrono::seconds(5)));
    EXPECT_EQ(phone->iconStateReads(), 1);
    // A write that is not answered still lands, as on a real phone.
    auto [writeCode, reply] = sb.request(setIconState(phone->iconState()).get(), 200);
    EXPECT_EQ(writeCode, PROPERTY_LIST_SERVICE_E_RECEIVE_TIMEOUT);
    EXPECT_TRUE(phone->waitForRequests(count("setIconState", 1), std::chrono::seconds(5)));
    EXPECT_EQ(phone->iconStateWrites(), 1);
  }
  {
    SCOPED_TRACE("closed mid-read");
    // Resetting `faults` first clears the noReply list from the previous block before the new knob
    // is set.
    phone->update([](Scenario& s) { s.faults = {}; s.faults.closeMidReply = {"getIconState"}; });
    ServiceClient sb(udid(), kSpringBoard);
    auto [code, state] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get(), 2000);
    // A connection closed part way through the reply gives an error other than a timeout and no
    // list.
    EXPECT_NE(code, 0);
    EXPECT_NE(code, PROPERTY_LIST_SERVICE_E_RECEIVE_TIMEOUT);
    EXPECT_EQ(state, nullptr);
  }
  {
    SCOPED_TRACE("error dictionary");
    phone->update([](Scenario& s) { s.faults = {}; s.faults.errorInsteadOfState = true; });
    ServiceClient sb(udid(), kSpringBoard);
    auto [code, state] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get());
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(dictString(state.get(), "Error").has_value());
    EXPECT_EQ(plist_dict_get_item(state.get(), "iconLists"), nullptr);
  }
  {
    SCOPED_TRACE("service refused");
    // The phone refuses to start the service, and lockdownd reports LOCKDOWN_E_INVALID_SERVICE
    // without a descriptor.
    phone->update([](Scenario& s) { s.faults = {}; s.faults.refuseServices = {kSpringBoard}; });
    Session session(udid());
    lockdownd_service_descriptor_t descriptor = nullptr;
    EXPECT_EQ(lockdownd_start_service(session.lockdown, kSpringBoard, &descriptor), LOCKDOWN_E_INVALID_SERVICE);
  }
}

TEST_F(SpringBoardTest, PullingTheCableEndsTheConversation) {
  startPhone(smallPhone());
  ServiceClient sb(udid(), kSpringBoard);
  ASSERT_NE(sb.client, nullptr);
  ASSERT_EQ(sb.request(command("getIconState", {{"formatVersion", "2"}}).get()).first, 0);
  // libimobiledevice writes to a hung-up socket without MSG_NOSIGNAL: a process that talks to phones has to
  // ignore SIGPIPE, or an unplugged phone ends it.
  std::signal(SIGPIPE, SIG_IGN);
  // After the simulated unplug, the existing connection gives an error well inside the 5000 ms
  // wait, not a timeout.
  phone->setConnected(false);
  auto [code, state] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get(), 5000);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, PROPERTY_LIST_SERVICE_E_RECEIVE_TIMEOUT);
  // Plugged in again, the phone answers new connections.
  phone->setConnected(true);
  // Reconnection needs a new client; the old one is not reused.
  ServiceClient again(udid(), kSpringBoard);
  ASSERT_NE(again.client, nullptr);
  EXPECT_EQ(again.request(command("getIconState", {{"formatVersion", "2"}}).get()).first, 0);
}

TEST_F(SpringBoardTest, TheLayoutChangesBetweenReadAndWrite) {
  Scenario scenario = smallPhone();
  // The first two reads see the smallPhone layout; from the third on, the first page's first two
  // entries are swapped.
  scenario.faults.changeLayoutAfterReads = 2;
  startPhone(scenario);
  ServiceClient sb(udid(), kSpringBoard);
  auto read = [&] {
    auto [code, state] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get());
    EXPECT_EQ(code, 0);
    return outline(toBinary(state.get()));
  };
  const auto before = std::vector<std::vector<std::string>>{{"a"}, {"b", "widget", "F[c]"}, {"d"}};
  EXPECT_EQ(read(), before);
  EXPECT_EQ(read(), before);
  EXPECT_EQ(read(), (std::vector<std::vector<std::string>>{{"a"}, {"widget", "b", "F[c]"}, {"d"}}));

  // A named replacement.
  SimApp z;
  z.bundleID = "z";
  Bytes replacement = layoutIconState({z}, 4, 6);
  // The read counter runs on across the update, so the read below is the fourth. Once it is
  // answered, the stored state is exactly the given replacement.
  phone->update([&](Scenario& s) {
    s.faults.changeLayoutAfterReads = 4;
    s.faults.changedIconState = replacement;
  });
  read();
  EXPECT_EQ(phone->iconState(), replacement);
}

TEST_F(SpringBoardTest, FormsOfTheStateAndBadFrames) {
  Scenario scenario = smallPhone();
  startPhone(scenario);
  {
    ServiceClient sb(udid(), kSpringBoard);
    auto [code, state] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get());
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(isArray(state.get()));
    // The list form of smallPhone has three rows: the dock and two pages.
    EXPECT_EQ(plist_array_get_size(state.get()), 3u);
    EXPECT_EQ(token(plist_array_get_item(plist_array_get_item(state.get(), 0), 0)), "a");
  }
  {
    // The dictionary form is a scenario's choice.
    phone->update([](Scenario& s) { s.iconStateForm = "dictionary"; });
    ServiceClient sb(udid(), kSpringBoard);
    auto [code, state] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get());
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(isDict(state.get()));
    // In the dictionary form the answer is the stored state byte for byte, and its outline matches
    // the answer's outline.
    EXPECT_EQ(toBinary(state.get()), phone->iconState());
    EXPECT_EQ(outline(toBinary(state.get())), outline(phone->iconStateAnswer()));
  }
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"a length of 2 GiB", {0x80, 0, 0, 0}},
      {"a zero length", {0, 0, 0, 0}},
      {"not a property list", {0, 0, 0, 4, 'j', 'u', 'n', 'k'}},
      {"a property list that is no dictionary", [] {
         Plist array(plist_new_array());
         Bytes body = toBinary(array.get());
         // Only the low length byte is set; that suffices because an empty array's binary list is
         // far shorter than 256 bytes.
         Bytes frame = {0, 0, 0, static_cast<std::uint8_t>(body.size())};
         frame.insert(frame.end(), body.begin(), body.end());
         return frame;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each bad frame gets its own session and raw connection, because the phone hangs up on each.
    Session session(udid());
    lockdownd_service_descriptor_t descriptor = nullptr;
    ASSERT_EQ(lockdownd_start_service(session.lockdown, kSpringBoard, &descriptor), LOCKDOWN_E_SUCCESS);
    idevice_connection_t connection = nullptr;
    ASSERT_EQ(idevice_connect(session.device, descriptor->port, &connection), IDEVICE_E_SUCCESS);
    lockdownd_service_descriptor_free(descriptor);
    std::uint32_t sent = 0;
    ASSERT_EQ(idevice_connection_send(connection, reinterpret_cast<const char*>(c.bytes.data()),
                                      static_cast<std::uint32_t>(c.bytes.size()), &sent),
              IDEVICE_E_SUCCESS);
    // The phone hangs up rather than waiting for 2 GiB or answering nonsense.
    char buffer[16];
    std::uint32_t received = 0;
    // Receiving must end with an error other than a timeout and no bytes read, which shows the
    // phone closed the connection rather than waiting or replying.
    EXPECT_NE(idevice_connection_receive_timeout(connection, buffer, sizeof buffer, &received, 5000),
              IDEVICE_E_TIMEOUT);
    EXPECT_EQ(received, 0u);
    idevice_disconnect(connection);
  }
  // And serves the next client.
  ServiceClient sb(udid(), kSpringBoard);
  auto [code, state] = sb.request(command("getIconState", {{"formatVersion", "2"}}).get());
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace gridloom::sim::testing
