#include "device/apply_log.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "support/iso8601.h"
#include "support/regular_file.h"

namespace gridloom {

std::error_code ApplyLog::append(Entry entry) const noexcept {
  return append(std::move(entry), std::chrono::system_clock::now());
}

std::error_code ApplyLog::append(Entry entry, TimePoint now) const noexcept {
  try {
    entry["at"] = iso8601(now);
    std::string line;
    try {
      line = nlohmann::json(entry).dump() + "\n";  // std::map keeps the keys sorted
    } catch (const nlohmann::json::exception&) {
      return std::make_error_code(std::errc::illegal_byte_sequence);  // not valid UTF-8: dropped
    }
    // Create missing folders (0700) on the way; failures show up when opening.
    std::filesystem::path partial;
    for (const auto& part : path_.parent_path()) {
      partial /= part;
      if (partial.empty() || partial == partial.root_path()) continue;
      ::mkdir(partial.c_str(), 0700);
    }
    // Only ever a regular file: a FIFO or device planted in its place must not hang an apply.
    appendLineToRegularFile(path_, line);
    return {};
  } catch (const std::filesystem::filesystem_error& e) {
    return e.code();
  } catch (...) {
    return std::make_error_code(std::errc::io_error);
  }
}

}  // namespace gridloom
