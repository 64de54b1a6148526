// SpringBoard services: the icon state, icons, Home Screen metrics and writes, with the phone's misbehaviours.
#include "tools/phone-sim/icon_state_edits.h"
#include "tools/phone-sim/phone_simulator_impl.h"

namespace gridloom::sim {

void PhoneSimulator::Impl::serveSpringBoard(Stream& stream) {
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
void PhoneSimulator::Impl::storeWrite(plist_t state) {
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
void PhoneSimulator::Impl::changeLayout() {
  if (!scenario.faults.changedIconState.empty()) scenario.iconState = scenario.faults.changedIconState;
  else nudgeLayout(scenario.iconState);
}

}  // namespace gridloom::sim
