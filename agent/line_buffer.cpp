#include "line_buffer.h"

namespace gridloom {

std::vector<std::string> LineBuffer::append(std::string_view bytes) {
  if (overLimit_) return {};  // the caller refuses the connection or drops the line; holding more helps neither
  if (skipping_) {
    const auto feed = bytes.find('\n');
    if (feed == std::string_view::npos) return {};
    bytes.remove_prefix(feed + 1);
    skipping_ = false;
  }
  buffer_.append(bytes);
  return cut();
}

std::vector<std::string> LineBuffer::cut() {
  std::vector<std::string> lines;
  // Only bytes not looked at before are searched, so a long line arriving in many reads costs linear time.
  std::size_t from = start_ + scanned_;
  for (;;) {
    const auto feed = buffer_.find('\n', from);
    if (feed == std::string::npos) break;
    if (feed - start_ > maxLineBytes) {
      overLimit_ = true;
      overlongLength_ = feed - start_;
      break;
    }
    lines.emplace_back(buffer_, start_, feed - start_);
    start_ = feed + 1;
    from = start_;
  }
  if (overLimit_) return lines;
  scanned_ = buffer_.size() - start_;
  if (pending() > maxLineBytes) {
    overLimit_ = true;
    overlongLength_ = 0;
    return lines;
  }
  // Drop what was cut once it outweighs what is left, keeping appends amortised linear.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return lines;
}

std::vector<std::string> LineBuffer::dropOverlong() {
  if (!overLimit_) return {};
  overLimit_ = false;
  scanned_ = 0;
  if (overlongLength_ == 0) {
    // Its line feed has not come yet: everything held belongs to the line.
    buffer_.clear();
    start_ = 0;
    skipping_ = true;
    return {};
  }
  start_ += overlongLength_ + 1;
  overlongLength_ = 0;
  return cut();
}

}  // namespace gridloom
