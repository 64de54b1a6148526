#pragma once
// Screen Time usage of the devices that sync with this computer, read from the system's synced activity
// store. The event records of that store are not decoded, so the Biome reader always ends with a reason why
// usage is unavailable; only the fixed-result reader answers a usage. On Linux the store never exists.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "layout/usage.h"
#include "usage/biome_store.h"

namespace gridloom {

// Why Screen Time usage is unavailable. Equal when the case and the text are equal.
class ScreenTimeUnavailable : public std::exception {
 public:
  enum class Case { noSyncedData, unrecognisedFormat, parserNotVerified, fullDiskAccessNeeded };

  static ScreenTimeUnavailable noSyncedData(std::string path) { return {Case::noSyncedData, std::move(path)}; }
  static ScreenTimeUnavailable unrecognisedFormat(std::string message) {
    return {Case::unrecognisedFormat, std::move(message)};
  }
  static ScreenTimeUnavailable parserNotVerified(std::string message) {
    return {Case::parserNotVerified, std::move(message)};
  }
  static ScreenTimeUnavailable fullDiskAccessNeeded() { return {Case::fullDiskAccessNeeded, {}}; }

  Case reason() const noexcept { return case_; }
  // The folder path for noSyncedData, the message for unrecognisedFormat and parserNotVerified, else empty.
  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const ScreenTimeUnavailable& a, const ScreenTimeUnavailable& b) noexcept {
    return a.case_ == b.case_ && a.text_ == b.text_;
  }

 private:
  ScreenTimeUnavailable(Case c, std::string text);
  Case case_;
  std::string text_;
  std::string description_;
};

struct ScreenTimeAvailable {
  Usage usage;
  bool operator==(const ScreenTimeAvailable&) const = default;
};

using ScreenTimeResult = std::variant<ScreenTimeAvailable, ScreenTimeUnavailable>;

// Never fails: every problem is an unavailable result. `read` blocks on file input, so callers on the GUI
// thread run it on a worker.
class ScreenTimeReader {
 public:
  virtual ~ScreenTimeReader() = default;
  virtual ScreenTimeResult read(const std::string& deviceID) const = 0;
};

class BiomeScreenTimeReader final : public ScreenTimeReader {
 public:
  explicit BiomeScreenTimeReader(std::filesystem::path biomeRoot = BiomePaths::root())
      : biomeRoot_(std::move(biomeRoot)) {}
  const std::filesystem::path& biomeRoot() const noexcept { return biomeRoot_; }

  // Probes access, lists the device's stream folder and checks the header of each stream file (at most
  // 64 bytes of each, stopping at the first that fails). The device identifier must be a plain folder name.
  ScreenTimeResult read(const std::string& deviceID) const override;

 private:
  std::filesystem::path biomeRoot_;
};

class StaticScreenTimeReader final : public ScreenTimeReader {
 public:
  explicit StaticScreenTimeReader(ScreenTimeResult result) : result_(std::move(result)) {}
  const ScreenTimeResult& result() const noexcept { return result_; }
  ScreenTimeResult read(const std::string&) const override { return result_; }

 private:
  ScreenTimeResult result_;
};

// Source screenTime over [from, to]; each bundle identifier weighs its launch count.
Usage screenTimeUsage(const std::map<std::string, std::int64_t>& launchCounts, Usage::Date from, Usage::Date to);

}  // namespace gridloom
