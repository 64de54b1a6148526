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
//
// The limit holds for every line, however its bytes arrive: a line longer than maxLineBytes is over the limit
// whether its line feed came in the same read or not, so the outcome never depends on how the bytes were chunked.
class LineBuffer {
 public:
  // Appends the bytes and returns every line completed by them, in order, without their line feeds. Stops at a
  // line over the limit: the lines before it are returned, and nothing is cut (and nothing more is kept) until
  // dropOverlong.
  std::vector<std::string> append(std::string_view bytes);

  // Bytes still waiting for a line feed.
  std::size_t pending() const noexcept { return buffer_.size() - start_; }
  // True once a line longer than maxLineBytes was met: one that ended, or one still waiting for its line feed
  // with more than maxLineBytes pending.
  bool overLimit() const noexcept { return overLimit_; }

  // Drops the line over the limit, also the rest of it still to come, and returns the lines after it that are
  // already complete. Reading can go on afterwards as if the line had never been sent.
  std::vector<std::string> dropOverlong();

 private:
  std::vector<std::string> cut();

  std::string buffer_;
  std::size_t start_ = 0;    // first byte not yet cut off
  std::size_t scanned_ = 0;  // bytes after start_ already searched for a line feed, without finding one
  bool overLimit_ = false;
  std::size_t overlongLength_ = 0;  // of the line over the limit once its line feed came (after start_); else 0
  bool skipping_ = false;           // dropping the rest of a line over the limit, up to its line feed
};

}  // namespace gridloom
