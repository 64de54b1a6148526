#pragma once
// Line framing of the assistant socket: one JSON message per line, each followed by one line feed (0x0A).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gridloom {

// The most bytes either end keeps waiting for a line feed: 4 MiB. Exactly this many pending bytes are still
// accepted; one more is too many.
inline constexpr std::size_t maxLineBytes = 4'194'304;

// Collects bytes as they arrive and cuts complete lines off the front. A carriage return before the line feed is
// kept as the line's last byte.
class LineBuffer {
 public:
  // Appends the bytes and returns every line completed by them, in order, without their line feeds.
  std::vector<std::string> append(std::string_view bytes);

  // Bytes still waiting for a line feed.
  std::size_t pending() const noexcept { return buffer_.size() - start_; }
  // True when more than maxLineBytes are pending.
  bool overLimit() const noexcept { return pending() > maxLineBytes; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;    // first byte not yet cut off
  std::size_t scanned_ = 0;  // bytes before this offset hold no line feed after start_
};

}  // namespace gridloom
