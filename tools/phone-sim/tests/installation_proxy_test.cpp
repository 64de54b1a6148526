// The installation proxy's Browse, through the library's own client and message by message.
#include <gtest/gtest.h>
#include <libimobiledevice/installation_proxy.h>
#include <libimobiledevice/property_list_service.h>

#include "sim_fixture.h"
#include "tools/phone-sim/plist_util.h"

namespace gridloom::sim::testing {
namespace {

// The attributes every Browse here asks for. Keys outside this list, such as "Extra" below, must
// not come back.
const std::vector<std::string> kAttributes = {"CFBundleIdentifier", "CFBundleDisplayName", "CFBundleName",
                                              "ApplicationType", "SBAppTags", "CFBundleShortVersionString"};

// Builds the ClientOptions of a Browse request: a type filter and the ReturnAttributes list. The
// caller owns the result; release() hands it to a parent dictionary.
Plist browseOptions(const std::string& type) {
  Plist options(plist_new_dict());
  plist_dict_set_item(options.get(), "ApplicationType", plist_new_string(type.c_str()));
  plist_t attributes = plist_new_array();
  for (const auto& a : kAttributes) plist_array_append_item(attributes, plist_new_string(a.c_str()));
  plist_dict_set_item(options.get(), "ReturnAttributes", attributes);
  return options;
}

// Apps with every shape of entry the transport has to map.
Scenario oddApps() {
  // Seven entries, in the order the tests index them. Page size 3 splits the four apps counted as
  // "User" into pages of 3 and 1. No icon paths appear, so "." as base directory is never read.
  return parseScenario(R"({
    "apps": [
      {"bundleID": "u.full", "name": "Full", "bundleName": "FullBundle", "type": "User", "version": "2.0"},
      {"bundleID": "u.bundlename", "bundleName": "Only Bundle Name"},
      {"bundleID": "s.hidden", "name": "Hidden", "type": "System", "tags": ["hidden", "x"]},
      {"bundleID": "o.lower", "type": "other", "tags": ["Hidden"]},
      {"bundleID": "o.none", "type": null},
      {"name": "No Identifier"},
      {"bundleID": "odd.types", "attributes": {"CFBundleDisplayName": 42, "ApplicationType": ["User"], "Extra": true}}
    ],
    "browsePageSize": 3
  })", ".");
}

using InstallationProxyTest = SimTest;

// instproxy_browse joins every page into one array. Entries keep the scenario's order, so index i
// is the i-th app above.
TEST_F(InstallationProxyTest, BrowseReturnsEveryAppWithTheAskedAttributes) {
  startPhone(oddApps());
  Session session(udid());
  ASSERT_EQ(session.code, 0);
  lockdownd_service_descriptor_t descriptor = nullptr;
  ASSERT_EQ(lockdownd_start_service(session.lockdown, kInstallationProxy, &descriptor), LOCKDOWN_E_SUCCESS);
  instproxy_client_t client = nullptr;
  ASSERT_EQ(instproxy_client_new(session.device, descriptor, &client), INSTPROXY_E_SUCCESS);
  Plist options = browseOptions("Any");
  plist_t result = nullptr;
  ASSERT_EQ(instproxy_browse(client, options.get(), &result), INSTPROXY_E_SUCCESS);
  Plist apps(result);
  ASSERT_TRUE(isArray(result));
  // "Any" keeps every entry, even the one with no identifier and the one with no type.
  ASSERT_EQ(plist_array_get_size(result), 7u);

  auto entry = [&](std::uint32_t i) { return plist_array_get_item(result, i); };
  EXPECT_EQ(dictString(entry(0), "CFBundleIdentifier"), "u.full");
  EXPECT_EQ(dictString(entry(0), "CFBundleDisplayName"), "Full");
  EXPECT_EQ(dictString(entry(0), "CFBundleShortVersionString"), "2.0");
  // An app given only a bundle name has no display-name key, and its type falls back to the
  // default "User".
  EXPECT_EQ(plist_dict_get_item(entry(1), "CFBundleDisplayName"), nullptr);
  EXPECT_EQ(dictString(entry(1), "CFBundleName"), "Only Bundle Name");
  EXPECT_EQ(dictString(entry(1), "ApplicationType"), "User");
  // Tags pass through with their order and case unchanged.
  plist_t tags = plist_dict_get_item(entry(2), "SBAppTags");
  ASSERT_TRUE(isArray(tags));
  EXPECT_EQ(stringValue(plist_array_get_item(tags, 0)), "hidden");
  EXPECT_EQ(dictString(entry(3), "ApplicationType"), "other");
  // A null type in the file leaves the entry without an ApplicationType key.
  EXPECT_EQ(plist_dict_get_item(entry(4), "ApplicationType"), nullptr);
  EXPECT_EQ(plist_dict_get_item(entry(5), "CFBundleIdentifier"), nullptr);
  // The attributes overlay replaces the typed fields on the wire: 42 arrives as an integer and the
  // type as an array.
  EXPECT_EQ(plist_get_node_type(plist_dict_get_item(entry(6), "CFBundleDisplayName")), PLIST_UINT);
  EXPECT_EQ(plist_get_node_type(plist_dict_get_item(entry(6), "ApplicationType")), PLIST_ARRAY);
  EXPECT_EQ(plist_dict_get_item(entry(6), "Extra"), nullptr);  // not asked for

  // The request arrived as the client sent it.
  auto requests = phone->requests(kInstallationProxy);
  // One Browse request was logged even though the answer came in several messages.
  ASSERT_EQ(requests.size(), 1u);
  Plist request = parsePlist(requests[0].plist);
  EXPECT_EQ(dictString(request.get(), "Command"), "Browse");
  EXPECT_EQ(dictString(plist_dict_get_item(request.get(), "ClientOptions"), "ApplicationType"), "Any");

  instproxy_client_free(client);
  lockdownd_service_descriptor_free(descriptor);
}

// Speaks Browse by hand to see each page message that the library client would merge.
TEST_F(InstallationProxyTest, PagesCountWhatTheyCarry) {
  startPhone(oddApps());
  Session session(udid());
  lockdownd_service_descriptor_t descriptor = nullptr;
  ASSERT_EQ(lockdownd_start_service(session.lockdown, kInstallationProxy, &descriptor), LOCKDOWN_E_SUCCESS);
  property_list_service_client_t client = nullptr;
  ASSERT_EQ(property_list_service_client_new(session.device, descriptor, &client), 0);
  Plist request(plist_new_dict());
  plist_dict_set_item(request.get(), "Command", plist_new_string("Browse"));
  plist_dict_set_item(request.get(), "ClientOptions", browseOptions("User").release());
  ASSERT_EQ(property_list_service_send_xml_plist(client, request.get()), 0);

  std::vector<std::uint64_t> indexes;
  std::uint64_t listed = 0;
  while (true) {
    plist_t node = nullptr;
    // The 5-second timeout turns a missing message into a failure instead of a hang.
    ASSERT_EQ(property_list_service_receive_plist_with_timeout(client, &node, 5000), 0);
    Plist message(node);
    auto status = dictString(node, "Status");
    ASSERT_TRUE(status);
    // Every message before "Complete" must be a page.
    if (*status == "Complete") break;
    ASSERT_EQ(*status, "BrowsingApplications");
    plist_t list = plist_dict_get_item(node, "CurrentList");
    // Each page's CurrentAmount must equal the length of its own list.
    EXPECT_EQ(dictUInt(node, "CurrentAmount"), plist_array_get_size(list));
    EXPECT_EQ(dictUInt(node, "Total"), 4u);  // the apps of type "User" (the default type)
    // 99 marks a page without CurrentIndex, so the comparison below fails visibly.
    indexes.push_back(dictUInt(node, "CurrentIndex").value_or(99));
    listed += plist_array_get_size(list);
  }
  EXPECT_EQ(listed, 4u);
  // Four apps at three per page: the first page starts at index 0 and holds 3; the second starts
  // at index 3 and holds 1.
  EXPECT_EQ(indexes, (std::vector<std::uint64_t>{0, 3}));
  property_list_service_client_free(client);
  lockdownd_service_descriptor_free(descriptor);
}

// Pages of 5 force the default apps across several pages, which the library must join back to the
// full count.
TEST_F(InstallationProxyTest, ManyPagesAndErrors) {
  Scenario scenario = defaultScenario();
  scenario.browsePageSize = 5;
  startPhone(scenario);
  // Opens a fresh session per call and returns the instproxy code. -1000 means the service could
  // not be started at all. count is written only when a result array came back.
  auto browse = [&](int* count) {
    Session session(udid());
    lockdownd_service_descriptor_t descriptor = nullptr;
    if (lockdownd_start_service(session.lockdown, kInstallationProxy, &descriptor) != LOCKDOWN_E_SUCCESS) return -1000;
    instproxy_client_t client = nullptr;
    instproxy_client_new(session.device, descriptor, &client);
    Plist options = browseOptions("Any");
    plist_t result = nullptr;
    int code = instproxy_browse(client, options.get(), &result);
    if (result) *count = static_cast<int>(plist_array_get_size(result));
    plist_free(result);
    instproxy_client_free(client);
    lockdownd_service_descriptor_free(descriptor);
    return code;
  };
  int count = 0;
  EXPECT_EQ(browse(&count), INSTPROXY_E_SUCCESS);
  EXPECT_EQ(count, static_cast<int>(scenario.apps.size()));

  // update changes the running phone. The next Browse is answered with an Error dictionary, which
  // the client must report as a failure.
  phone->update([](Scenario& s) { s.faults.browseError = "APIInternalError"; });
  count = -1;
  EXPECT_NE(browse(&count), INSTPROXY_E_SUCCESS);
}

}  // namespace
}  // namespace gridloom::sim::testing
