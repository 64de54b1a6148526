/*
 * Checks DeviceError equality and its what() text for several cases. Two errors are equal only
 * when both the case and every part of the payload match. The description is the case name
 * followed by the payload in parentheses, or the bare name when there is no payload.
 */
#include "device/device_error.h"

#include <gtest/gtest.h>

namespace gridloom {
namespace {

TEST(DeviceErrorTest, EqualityComparesCaseAndPayload) {
  EXPECT_EQ(DeviceError::pairing(PairingState::error("lockdown.-5")),
            DeviceError::pairing(PairingState::error("lockdown.-5")));
  EXPECT_NE(DeviceError::pairing(PairingState::error("lockdown.-5")), DeviceError::pairing(PairingState::locked()));
  EXPECT_NE(DeviceError::transport("a"), DeviceError::backupFailed("a"));
  // For timeout, the payload is the ApplyStep, so the same step gives equal errors and different
  // steps give unequal ones.
  EXPECT_EQ(DeviceError::timeout(ApplyStep::freshRead), DeviceError::timeout(ApplyStep::freshRead));
  EXPECT_NE(DeviceError::timeout(ApplyStep::freshRead), DeviceError::timeout(ApplyStep::write));
  const std::vector<LayoutValidator::Problem> one = {problem::EmptyFolderName{}};
  const std::vector<LayoutValidator::Problem> two = {problem::EmptyFolderName{}, problem::BankNotEmpty{1}};
  // Problem lists are compared as whole lists, so a list with one more problem is unequal even
  // though it shares the first element.
  EXPECT_EQ(DeviceError::invalidLayout(one), DeviceError::invalidLayout(one));
  EXPECT_NE(DeviceError::invalidLayout(one), DeviceError::invalidLayout(two));
  EXPECT_EQ(DeviceError::noDevice(), DeviceError::noDevice());
  EXPECT_NE(DeviceError::noDevice(), DeviceError::phoneChanged());
  using P = BackupDamage::Problem;
  EXPECT_EQ(DeviceError::backupDamaged({P::empty, "installed.json"}), DeviceError::backupDamaged({P::empty, "installed.json"}));
  EXPECT_NE(DeviceError::backupDamaged({P::empty, "installed.json"}), DeviceError::backupDamaged({P::empty, "meta.json"}));
  // These differ only in the last count, so every numeric field of the damage takes part in
  // equality.
  EXPECT_NE(DeviceError::backupDamaged({P::itemCountDiffers, "iconstate.bplist", 19, 0}),
            DeviceError::backupDamaged({P::itemCountDiffers, "iconstate.bplist", 19, 1}));
}

TEST(DeviceErrorTest, DescriptionNamesCaseAndPayload) {
  EXPECT_STREQ(DeviceError::backupFailed("read-back mismatch: meta.json").what(),
               "backupFailed(\"read-back mismatch: meta.json\")");
  EXPECT_STREQ(DeviceError::pairing(PairingState::error("lockdown.-3")).what(), "pairing(error(\"lockdown.-3\"))");
  EXPECT_STREQ(DeviceError::timeout(ApplyStep::freshRead).what(), "timeout(freshRead)");
  EXPECT_STREQ(DeviceError::unsupportedDevice().what(), "unsupportedDevice");
  // The text puts the file in its own parentheses and then the counts as "(0 for 19)", which is
  // the fourth value before the third.
  EXPECT_STREQ(DeviceError::backupDamaged({BackupDamage::Problem::itemCountDiffers, "iconstate.bplist", 19, 0}).what(),
               "backupDamaged(itemCountDiffers(iconstate.bplist)(0 for 19))");
  // Damage with no file or counts prints only the problem name.
  EXPECT_STREQ(DeviceError::backupDamaged({BackupDamage::Problem::gone}).what(), "backupDamaged(gone)");
  // Layout problems are printed with describe(), joined inside square brackets.
  EXPECT_STREQ(DeviceError::invalidLayout({problem::EmptyFolderName{}}).what(), ("invalidLayout([" + describe(problem::EmptyFolderName{}) + "])").c_str());
}

}  // namespace
}  // namespace gridloom
