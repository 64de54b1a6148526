// SpringBoard services: the icon state, icons, Home Screen metrics and writes, with the phone's misbehaviours.
//
// By default it answers as phones captured in public (iOS 17 and 18) do: getIconState in the list form, an empty
// frame (a zero-length packet) to acknowledge setIconState and for an icon it does not have, and the connection
// closed on a command it does not know.
#include "tools/phone-sim/icon_state_edits.h"
#include "tools/phone-sim/phone_simulator_impl.h"

namespace gridloom::sim {
namespace {

// What one request gets, decided under the simulator's lock and sent outside it.
struct SpringBoardAnswer {
  enum class Kind { plist, emptyFrame, hangUp } kind = Kind::hangUp;
  Plist body;
};

SpringBoardAnswer plistAnswer(plist_t node) { return {SpringBoardAnswer::Kind::plist, Plist(node)}; }

// An acknowledgement or a "nothing here": the empty frame a real phone sends, or the empty dictionary of
// scenarios that answer the older way.
SpringBoardAnswer emptyAnswer(const Scenario& scenario) {
  if (scenario.emptyFrameReplies) return {SpringBoardAnswer::Kind::emptyFrame, nullptr};
  return plistAnswer(plist_new_dict());
}

}  // namespace

Bytes PhoneSimulator::Impl::iconStateAnswer() const {
  return scenario.iconStateForm == "list" ? toListForm(scenario.iconState) : scenario.iconState;
}

void PhoneSimulator::Impl::serveSpringBoard(Stream& stream) {
  while (true) {
    Plist request = readRequest(stream, kMaxServiceFrame, "springboard");
    if (!request) return;
    std::string command = commandOf(request.get(), "command");
    SpringBoardAnswer reply;
    std::optional<Bytes> canned;
    bool changeAfter = false;
    bool ignored = false;
    {
      std::lock_guard lock(mutex);
      if (command == "getIconState") {
        ++reads;
        changeAfter = scenario.faults.changeLayoutAfterReads > 0 && reads == scenario.faults.changeLayoutAfterReads;
        if (scenario.faults.errorInsteadOfState) {
          plist_t error = plist_new_dict();
          plist_dict_set_item(error, "Error", newString("InternalError"));
          plist_dict_set_item(error, "ErrorDescription", newString("The icon state is unavailable."));
          reply = plistAnswer(error);
        } else {
          reply = plistAnswer(parsePlist(iconStateAnswer()).release());
        }
        // The answer holds the old layout; the change is in place before the client can see that answer.
        if (changeAfter) changeLayout();
      } else if (command == "getIconPNGData") {
        reply = emptyAnswer(scenario);
        auto id = dictString(request.get(), "bundleId");
        for (const auto& app : scenario.apps) {
          if (id && app.bundleID == *id && !app.png.empty()) {
            plist_t answer = plist_new_dict();
            plist_dict_set_item(answer, "pngData", newData(app.png));
            reply = plistAnswer(answer);
            break;
          }
        }
      } else if (command == "getHomeScreenIconMetrics") {
        plist_t metrics = plist_new_dict();
        for (const auto& [key, value] : scenario.metrics) {
          plist_t node = std::holds_alternative<double>(value)
                             ? plist_new_real(std::get<double>(value))
                             : plist_new_uint(static_cast<std::uint64_t>(std::get<std::int64_t>(value)));
          plist_dict_set_item(metrics, key.c_str(), node);
        }
        reply = plistAnswer(metrics);
      } else if (command == "setIconState") {
        ignored = !storeWrite(plist_dict_get_item(request.get(), "iconState"));
        reply = emptyAnswer(scenario);
      } else if (command == "getInterfaceOrientation") {
        plist_t orientation = plist_new_dict();
        plist_dict_set_item(orientation, "interfaceOrientation", plist_new_uint(1));
        reply = plistAnswer(orientation);
      }
      if (auto it = scenario.faults.cannedReplies.find(command); it != scenario.faults.cannedReplies.end()) {
        canned = it->second;
      }
    }
    // Logged once its effects are in place, so that a test waiting for the request sees them.
    remember(kSpringBoard, command, request.get(), stream.tls());
    if (changeAfter) say("springboard: the layout changed on the phone");
    if (ignored) say("springboard: the write was ignored");
    Delivery delivery = deliveryFor(command);
    if (canned) {
      say("springboard answers " + command + ": a canned answer of " + std::to_string(canned->size()) + " bytes");
      if (!answer(stream, delivery, *canned)) return;
      continue;
    }
    if (reply.kind == SpringBoardAnswer::Kind::hangUp) {
      say("springboard: unknown command \"" + command + "\"; closing");
      return;
    }
    Bytes body = reply.kind == SpringBoardAnswer::Kind::plist ? toBinary(reply.body.get()) : Bytes{};
    say("springboard answers " + command + ": " +
        (body.empty() ? std::string("an empty frame")
                      : std::string(isArray(reply.body.get()) ? "a list" : "a dictionary") + " of " +
                            std::to_string(body.size()) + " bytes"));
    if (!answer(stream, delivery, body)) return;
  }
}

bool PhoneSimulator::Impl::storeWrite(plist_t state) {
  Bytes payload = state ? toBinary(state) : Bytes{};
  written.push_back(payload);
  if (!isDict(state)) return false;
  const Faults& faults = scenario.faults;
  bool faulty = faults.writesAffected == 0 || written.size() <= static_cast<std::size_t>(faults.writesAffected);
  if (faulty && faults.ignoreWrites) return false;
  if (faulty && faults.ignoreFractionalDateWrites && hasFractionalDates(payload)) return false;
  Bytes stored = storedForm(payload);
  if (faulty && !faults.dropAppOnWrite.empty()) dropApp(stored, faults.dropAppOnWrite);
  if (faulty && faults.dropWidgetOnWrite) dropFirstWidget(stored);
  if (faulty && faults.reorderPagesOnWrite) reversePages(stored);
  scenario.iconState = std::move(stored);
  return true;
}

void PhoneSimulator::Impl::changeLayout() {
  if (!scenario.faults.changedIconState.empty()) scenario.iconState = scenario.faults.changedIconState;
  else nudgeLayout(scenario.iconState);
}

}  // namespace gridloom::sim
