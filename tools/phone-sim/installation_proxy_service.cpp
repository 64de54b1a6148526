// The installation proxy: Browse, answered in pages.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tools/phone-sim/phone_simulator_impl.h"

namespace gridloom::sim {

// Serves requests on one stream until readRequest yields nothing or an answer fails. Each request
// is passed to remember before any reply. Replies are encoded as the request was, binary or XML.
void PhoneSimulator::Impl::serveInstallationProxy(Stream& stream) {
  while (true) {
    bool binary = false;
    Plist request = readRequest(stream, kMaxServiceFrame, "installation proxy", &binary);
    if (!request) return;
    std::string command = commandOf(request.get(), "Command");
    remember(kInstallationProxy, command, request.get(), stream.tls());
    // The delivery is looked up once per request and used for every reply to it.
    Delivery delivery = deliveryFor(command);
    std::vector<Plist> replies = command == "Browse" ? browse(request.get()) : std::vector<Plist>{};
    // Any other command gets a single reply with Error "UnknownCommand".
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
      // A failed answer ends serving the stream, and the remaining replies are not sent.
      if (!answer(stream, delivery, body)) return;
    }
  }
}

std::vector<Plist> PhoneSimulator::Impl::browse(plist_t request) {
  // Held for the whole browse, since every step reads scenario.
  std::lock_guard lock(mutex);
  std::vector<Plist> replies;
  // A configured error yields one error reply, with no pages and no "Complete".
  if (!scenario.faults.browseError.empty()) {
    replies.emplace_back(plist_new_dict());
    plist_dict_set_item(replies.back().get(), "Error", newString(scenario.faults.browseError));
    plist_dict_set_item(replies.back().get(), "ErrorDescription", newString("Browsing failed on the phone."));
    return replies;
  }
  plist_t options = plist_dict_get_item(request, "ClientOptions");
  // Without ApplicationType every app is listed. Otherwise an app without a type is skipped,
  // because its empty value never equals the wanted string.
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
    // Keys from the scenario's extra attributes override the ones built above, through mergeInto.
    if (Plist extra = parsePlist(app.attributes); isDict(extra.get())) mergeInto(full.get(), extra.get());
    // With a ReturnAttributes array, only the listed keys present in the entry are kept. Items
    // that are not strings are skipped.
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

  // A page size of 0 counts as 1, so the loop always advances. With 5 entries and size 2, the
  // pages start at 0, 2 and 4 with amounts 2, 2 and 1, each with Total 5. With no entries only
  // "Complete" is sent.
  const std::size_t pageSize = std::max<std::size_t>(1, scenario.browsePageSize);
  for (std::size_t start = 0; start < entries.size(); start += pageSize) {
    std::size_t count = std::min(pageSize, entries.size() - start);
    Plist page(plist_new_dict());
    plist_dict_set_item(page.get(), "Status", newString("BrowsingApplications"));
    plist_dict_set_item(page.get(), "CurrentIndex", plist_new_uint(start));
    plist_dict_set_item(page.get(), "CurrentAmount", plist_new_uint(count));
    plist_dict_set_item(page.get(), "Total", plist_new_uint(entries.size()));
    plist_t list = plist_new_array();
    // Copies are used, so entries keeps its own nodes.
    for (std::size_t i = start; i < start + count; ++i) plist_array_append_item(list, plist_copy(entries[i].get()));
    plist_dict_set_item(page.get(), "CurrentList", list);
    replies.push_back(std::move(page));
  }
  Plist complete(plist_new_dict());
  plist_dict_set_item(complete.get(), "Status", newString("Complete"));
  replies.push_back(std::move(complete));
  return replies;
}

// Copies each of extra's values into target, replacing any value already there under the same key.
void PhoneSimulator::Impl::mergeInto(plist_t target, plist_t extra) {
  forEachEntry(extra, [&](const std::string& key, plist_t value) {
    plist_dict_set_item(target, key.c_str(), plist_copy(value));
  });
}

}  // namespace gridloom::sim
