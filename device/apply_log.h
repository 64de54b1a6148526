#pragma once
// The append-only log of apply and restore attempts: one compact JSON object with sorted keys per line.
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "device/device_model.h"

namespace gridloom {

class ApplyLog {
 public:
  using Entry = std::map<std::string, std::string>;

  explicit ApplyLog(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const noexcept { return path_; }

  // Sets "at" to `now` (whole seconds, UTC) and appends the entry as one line. Never throws and never changes an
  // outcome: an entry that cannot be written is lost, and so is one for a log that is not a regular file (a FIFO
  // never blocks the caller); the error is returned for the caller to tell (none when the line was written). One
  // write call per line, so lines of concurrent appends do not interleave; a cut-short last line is ended first.
  std::error_code append(Entry entry, TimePoint now) const noexcept;
  std::error_code append(Entry entry) const noexcept;

 private:
  std::filesystem::path path_;
};

}  // namespace gridloom
