/*
 * Fixture for DeviceService tests. SetUp gives each test its own temporary root and a fake
 * transport holding one paired phone with five installed apps. The service is then built over that
 * transport with a BackupStore in the root and the fake clock. Helpers decode layouts against the
 * installed apps, read a baseline snapshot, and return the lines of the apply log kept under the
 * root.
 */
#pragma once
// A DeviceService over a scripted phone, a fake clock and a backup store in a temporary folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "device/device_service.h"
#include "device/testing/fake_clock.h"
#include "device/testing/fake_transport.h"
#include "layout/icon_state_codec.h"

namespace gridloom {

class ServiceFixture : public ::testing::Test {
 public:
  static constexpr const char* kUDID = "00008140-001A2B";

  void SetUp() override {
    // The name joins the process ID and the test name, and remove_all clears anything left by an
    // earlier run.
    root_ = std::filesystem::temp_directory_path() /
            ("gridloom-service-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    installed_ = {testing::userApp("com.a"), testing::userApp("com.b"), testing::userApp("com.c"),
                  testing::userApp("com.d"), testing::userApp("com.e")};
    // The dock holds com.a; the pages hold com.b and com.c, then com.d. com.e is installed but has
    // no place.
    initial_ = testing::appsIconState({"com.a"}, {{"com.b", "com.c"}, {"com.d"}});
    transport_->addPhone({testing::iPhone(kUDID), PairingState::paired(), initial_, installed_, DeviceProfile{}});
    makeService(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Can be called again with another root to rebuild the service over the same transport and
  // clock.
  void makeService(const std::filesystem::path& root) {
    service_ = std::make_unique<DeviceService>(transport_, BackupStore(root), DeviceService::Timing{}, clock_);
    service_->setAllowUntested(true);
  }

  Layout decode(const Bytes& bytes) const { return IconStateCodec::decode(bytes, installed_); }
  Layout layoutOf(const std::vector<std::string>& dock, const std::vector<std::vector<std::string>>& pages) const {
    return decode(testing::appsIconState(dock, pages));
  }
  Snapshot baseline() { return service_->readSnapshot(kUDID, nullptr); }

  std::vector<std::string> logLines() const {
    // If the log file does not exist, the result is empty.
    std::ifstream in(root_ / "apply-log.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::filesystem::path root_;
  std::vector<InstalledApp> installed_;
  Bytes initial_;
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  std::shared_ptr<testing::FakeTransport> transport_ = std::make_shared<testing::FakeTransport>();
  std::unique_ptr<DeviceService> service_;
};

}  // namespace gridloom
