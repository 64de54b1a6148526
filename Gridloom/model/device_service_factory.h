#pragma once
// Where the model gets its device service from, and the hooks through which it reaches the shell.
#include <filesystem>
#include <functional>
#include <memory>

namespace gridloom {

class DeviceServicing;

class DeviceServiceFactory {
 public:
  virtual ~DeviceServiceFactory() = default;
  // The service a new connection uses, or none.
  virtual std::shared_ptr<DeviceServicing> make() = 0;
};

// Headless runs: no device layer.
class UnavailableDeviceServiceFactory final : public DeviceServiceFactory {
 public:
  std::shared_ptr<DeviceServicing> make() override { return nullptr; }
};

// The live application: a new service over USB on every call, its backups under `appFolder`/backups.
class USBDeviceServiceFactory final : public DeviceServiceFactory {
 public:
  explicit USBDeviceServiceFactory(std::filesystem::path appFolder) : appFolder_(std::move(appFolder)) {}
  std::shared_ptr<DeviceServicing> make() override;

 private:
  std::filesystem::path appFolder_;
};

// A factory over a function, for tests and developer runs.
class FunctionDeviceServiceFactory final : public DeviceServiceFactory {
 public:
  explicit FunctionDeviceServiceFactory(std::function<std::shared_ptr<DeviceServicing>()> make)
      : make_(std::move(make)) {}
  std::shared_ptr<DeviceServicing> make() override { return make_ ? make_() : nullptr; }

 private:
  std::function<std::shared_ptr<DeviceServicing>()> make_;
};

// The model's way out to the shell. Shared: the shell points the actions at its services after making the model.
struct AppHooks {
  std::function<void()> checkForUpdates;
  bool screenTimeAvailable = false;
  std::function<void(bool on)> assistantsChanged;
};

}  // namespace gridloom
