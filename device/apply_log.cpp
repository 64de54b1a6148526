#include "device/apply_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/iso8601.h"

namespace gridloom {

void ApplyLog::append(Entry entry) const noexcept { append(std::move(entry), std::chrono::system_clock::now()); }

void ApplyLog::append(Entry entry, TimePoint now) const noexcept {
  try {
    entry["at"] = iso8601(now);
    std::string line;
    try {
      line = nlohmann::json(entry).dump() + "\n";  // std::map keeps the keys sorted
    } catch (const nlohmann::json::exception&) {
      return;  // not valid UTF-8: dropped
    }
    // Create missing folders (0700) on the way; failures show up when opening.
    std::filesystem::path partial;
    for (const auto& part : path_.parent_path()) {
      partial /= part;
      if (partial.empty() || partial == partial.root_path()) continue;
      ::mkdir(partial.c_str(), 0700);
    }
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < line.size()) {
      const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(fd);
  } catch (...) {
    // The log never changes an outcome.
  }
}

}  // namespace gridloom
