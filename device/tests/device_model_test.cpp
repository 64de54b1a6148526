/*
 * Covers device rules. SupportMatrix picks a support level from the device class and the major OS
 * version, with an optional list of tested version prefixes. DeviceInfo detects foldables and
 * round-trips through a strict five-key JSON form. The tests also cover PairingState equality and
 * the exact string forms of ApplyStep and SupportLevel.
 */
#include "device/device_model.h"

#include <gtest/gtest.h>

#include "layout/json_form.h"

namespace gridloom {
namespace {

using L = DeviceInfo::SupportLevel;

// Only the class and OS version vary here. The udid, name and product type are fixed, in the
// constructor order udid, name, productType, osVersion, deviceClass.
DeviceInfo device(std::string deviceClass, std::string version) {
  return DeviceInfo{"u", "n", "iPhone17,1", std::move(version), std::move(deviceClass)};
}

TEST(SupportMatrixTest, ClassAndMajorVersionDecide) {
  struct Row {
    const char* deviceClass;
    const char* version;
    L level;
  };
  // These rows show the rules. Major version 17 or above is untested and 16 is unsupported. The
  // class must match "iPhone" or "iPad" exactly, with case counted. Leading dots before the number
  // are accepted, but a trailing letter, a sign, an empty string or a non-numeric version is
  // unsupported.
  const Row rows[] = {
      {"iPhone", "17.0", L::untested},     {"iPhone", "16.7.2", L::unsupported}, {"iPad", "18.1", L::untested},
      {"iphone", "18.1", L::unsupported},  {"iPod", "18.1", L::unsupported},     {"iPhone", "", L::unsupported},
      {"iPhone", "beta.1", L::unsupported}, {"iPhone", ".17", L::untested},       {"iPhone", "..17.1", L::untested},
      {"iPhone", "17a", L::unsupported},   {"iPhone", "-17", L::unsupported},    {"iPhone", "27.2", L::untested},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SupportMatrix::level(device(row.deviceClass, row.version)), row.level)
        << row.deviceClass << " " << row.version;
  }
  // With no tested list given, the default list is empty, so these devices reach at most untested.
  EXPECT_TRUE(SupportMatrix::testedVersions().empty());
}

TEST(SupportMatrixTest, TestedVersionsArePrefixes) {
  const std::vector<std::string> tested = {"18."};
  // Tested entries are matched as prefixes of the version, so "18." covers "18.2" on either class
  // but not "17.5".
  EXPECT_EQ(SupportMatrix::level(device("iPhone", "18.2"), tested), L::tested);
  EXPECT_EQ(SupportMatrix::level(device("iPhone", "17.5"), tested), L::untested);
  EXPECT_EQ(SupportMatrix::level(device("iPad", "18.2"), tested), L::tested);
}

TEST(DeviceInfoTest, FoldableByNameOrProductType) {
  DeviceInfo d{"u", "Anna's iPhone", "iPhone17,1", "27.2", "iPhone"};
  EXPECT_FALSE(d.isFoldable());
  d.name = "My dUO";
  // The name matches "duo" without regard to case, even with non-ASCII text after it.
  EXPECT_TRUE(d.isFoldable());
  d.name = "DUO ÄÖ";
  EXPECT_TRUE(d.isFoldable());
  d.name = "Phone";
  d.productType = "iPhone19,2";
  // A product type of "iPhone19,2" counts as foldable, but "iPhone19" with no comma part does not.
  EXPECT_TRUE(d.isFoldable());
  d.productType = "iPhone19";
  EXPECT_FALSE(d.isFoldable());
}

TEST(DeviceInfoTest, JSONFormNeedsAllFiveKeys) {
  const DeviceInfo d{"00008140-001A", "Anna", "iPhone17,1", "27.2", "iPhone"};
  const nlohmann::json j = toJSON(d);
  EXPECT_EQ(j.size(), 5u);
  EXPECT_EQ(deviceInfoFromJSON(j), d);
  // Removing any one of the five keys, or giving it an integer, must throw JSONFormError.
  for (const char* key : {"udid", "name", "productType", "osVersion", "deviceClass"}) {
    nlohmann::json missing = j;
    missing.erase(key);
    EXPECT_THROW(deviceInfoFromJSON(missing), JSONFormError) << key;
    nlohmann::json wrongType = j;
    wrongType[key] = 1;
    EXPECT_THROW(deviceInfoFromJSON(wrongType), JSONFormError) << key;
  }
  EXPECT_THROW(deviceInfoFromJSON(nlohmann::json::array()), JSONFormError);
}

TEST(PairingStateTest, ErrorsAreEqualOnlyWithEqualCodes) {
  EXPECT_EQ(PairingState::error("lockdown.-5"), PairingState::error("lockdown.-5"));
  EXPECT_NE(PairingState::error("lockdown.-5"), PairingState::error("lockdown.-6"));
  // paired is unequal to an error state even when the error code is empty.
  EXPECT_NE(PairingState::paired(), PairingState::error(""));
  EXPECT_EQ(PairingState::locked(), PairingState::locked());
  EXPECT_NE(PairingState::locked(), PairingState::trustPending());
}

TEST(ApplyStepTest, RawValuesAreExactCaseNames) {
  EXPECT_EQ(applyStepFromString("settle"), ApplyStep::settle);
  // Parsing needs the exact case name, with no case folding and no trimming of spaces.
  EXPECT_EQ(applyStepFromString("Settle"), std::nullopt);
  EXPECT_EQ(applyStepFromString("settle "), std::nullopt);
  std::vector<std::string> names;
  // kAllApplySteps lists the nine steps in the order compared below, and each name parses back to
  // its step.
  for (ApplyStep step : kAllApplySteps) {
    names.emplace_back(toString(step));
    EXPECT_EQ(applyStepFromString(names.back()), step);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"preflight", "freshRead", "driftCheck", "backup", "encode", "validate",
                                              "write", "settle", "verify"}));
}

TEST(SupportLevelTest, RawValues) {
  EXPECT_EQ(supportLevelFromString("untested"), L::untested);
  EXPECT_EQ(supportLevelFromString("Tested"), std::nullopt);
  EXPECT_EQ(toString(L::unsupported), "unsupported");
}

}  // namespace
}  // namespace gridloom
