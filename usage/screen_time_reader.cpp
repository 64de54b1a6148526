/*
 * Checks whether a device's synced focus-stream files can be read and carry a recognised header,
 * and turns launch counts into a Usage. BiomeScreenTimeReader::read first probes Full Disk Access
 * on the root. It then refuses any identifier that is not a plain folder name and lists the
 * non-hidden entries of the device's folder in sorted order. Next it reads at most 64 bytes of
 * each entry through readHeader and tests them for the header. Every return in read is a
 * ScreenTimeUnavailable, and when all checks pass the result is parserNotVerified.
 * ScreenTimeUnavailable builds its what() text once, in the constructor, from its case and text.
 */
#include "usage/screen_time_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "layout/unicode.h"

namespace gridloom {

namespace {

constexpr std::size_t kHeaderBytes = 64;

// At most the first 64 bytes of a regular file; none when it cannot be opened or read, or is empty.
// Non-blocking open and the regular-file check keep a FIFO or device node from hanging the read.
std::optional<std::vector<std::uint8_t>> readHeader(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor from leaking into any child process started while it is open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(kHeaderBytes);
  std::size_t filled = 0;
  // A read may return fewer bytes than asked for, so this loops until the buffer is full or end of
  // file. A 40-byte file takes one read returning 40, then one returning 0.
  while (filled < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n == 0) break;
    if (n < 0) {
      // An interrupted read is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // An empty file gives none, so read reports it as "could not read" rather than as a missing
  // header.
  if (filled == 0) return std::nullopt;
  // Trimmed so the header check sees only bytes from the file, not the zero fill of the 64-byte
  // buffer.
  bytes.resize(filled);
  return bytes;
}

// The identifier names one folder under the stream folder; anything that could lead elsewhere is refused.
bool isPlainFolderName(const std::string& name) {
  // Refuses empty, ".", "..", any slash and any embedded NUL, so `streams / name` stays one level
  // under the stream folder. Both "real/" and "../elsewhere" fail on the slash.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

// description_ is filled here once, so what() returns a pointer that stays valid as long as the
// object does. parserNotVerified shows its text with no prefix.
ScreenTimeUnavailable::ScreenTimeUnavailable(Case c, std::string text) : case_(c), text_(std::move(text)) {
  switch (case_) {
    case Case::noSyncedData: description_ = "No synced Screen Time data at " + text_; break;
    case Case::unrecognisedFormat: description_ = "Unrecognised Screen Time data: " + text_; break;
    case Case::parserNotVerified: description_ = text_; break;
    case Case::fullDiskAccessNeeded: description_ = "Full Disk Access is needed to read Screen Time data"; break;
  }
}

ScreenTimeResult BiomeScreenTimeReader::read(const std::string& deviceID) const {
  // Checked before anything else, so a refused root reports fullDiskAccessNeeded rather than a
  // missing folder.
  if (FullDiskAccess::status(biomeRoot_) == FullDiskAccess::Status::denied) {
    return ScreenTimeUnavailable::fullDiskAccessNeeded();
  }
  const std::filesystem::path streams = BiomePaths::inFocusStream(biomeRoot_);
  // The message is the stream folder with a trailing separator, followed by the identifier exactly
  // as given. For example, ".." gives "<streams>/..".
  const std::string folderText = (streams / "").string() + deviceID;
  // Refused identifiers return before any disk access.
  if (!isPlainFolderName(deviceID)) return ScreenTimeUnavailable::noSyncedData(folderText);
  const std::filesystem::path folder = streams / deviceID;

  std::vector<std::filesystem::path> files;
  std::error_code error;
  // The error_code forms do not throw. A missing folder sets error and ends in noSyncedData below.
  std::filesystem::directory_iterator it(folder, error);
  // increment(error) ends the loop at the first listing error, which then returns early below.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Hidden entries such as .DS_Store are skipped, so a folder holding only them counts as empty.
    // Folders and pipes are kept here and fail later in readHeader.
    if (!name.starts_with('.')) files.push_back(it->path());
  }
  if (error) {
    // EACCES or EPERM on the device folder means access was refused, not that no data exists.
    if (FullDiskAccess::isPermissionError(error.value())) return ScreenTimeUnavailable::fullDiskAccessNeeded();
    return ScreenTimeUnavailable::noSyncedData(folder.string());
  }
  if (files.empty()) return ScreenTimeUnavailable::noSyncedData(folder.string());
  // Ordered by full path, so which failing file is reported depends on names, not on directory
  // listing order.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return canonicalCompare(a.string(), b.string()) < 0;
  });

  // Stops at the first file that cannot be read or lacks the header; later files are not opened.
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    const auto header = readHeader(file);
    if (!header) return ScreenTimeUnavailable::unrecognisedFormat("could not read " + name);
    if (SEGB::detectHeader(*header) == SEGB::Header::unrecognised) {
      return ScreenTimeUnavailable::unrecognisedFormat(name +
                                                       " has no SEGB header; usage unavailable on this macOS version");
    }
  }
  // Reached only when every non-hidden entry has a recognised header. Records are not decoded, so
  // usage stays unavailable.
  return ScreenTimeUnavailable::parserNotVerified("SEGB record layout not verified on this macOS version");
}

Usage screenTimeUsage(const std::map<std::string, std::int64_t>& launchCounts, Usage::Date from, Usage::Date to) {
  Usage usage;
  usage.source = Usage::ScreenTime{from, to};
  // Counts become weights unchanged, as doubles. A count of 0 stays as a weight of 0 rather than
  // being dropped.
  for (const auto& [bundleID, count] : launchCounts) usage.weight[bundleID] = static_cast<double>(count);
  return usage;
}

}  // namespace gridloom
