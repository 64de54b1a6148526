#include "line_buffer.h"

namespace gridloom {

std::vector<std::string> LineBuffer::append(std::string_view bytes) {
  buffer_.append(bytes);
  std::vector<std::string> lines;
  // Only bytes not looked at before are searched, so a long line arriving in many reads costs linear time.
  std::size_t from = start_ + scanned_;
  for (;;) {
    const auto feed = buffer_.find('\n', from);
    if (feed == std::string::npos) break;
    lines.emplace_back(buffer_, start_, feed - start_);
    start_ = feed + 1;
    from = start_;
  }
  scanned_ = buffer_.size() - start_;
  // Drop what was cut once it outweighs what is left, keeping appends amortised linear.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return lines;
}

}  // namespace gridloom
