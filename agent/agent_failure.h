/*
 * Carries a failure text meant to reach an assistant unchanged. message() and what() both expose
 * the stored text, and what()'s pointer lives only as long as the object. Two failures are equal
 * when their texts match, and streaming prints the text inside AgentFailure("…").
 */
#pragma once
// The error whose message reaches an assistant word for word.
#include <exception>
#include <ostream>
#include <string>

namespace gridloom {

class AgentFailure : public std::exception {
 public:
  explicit AgentFailure(std::string message) : message_(std::move(message)) {}

  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  friend bool operator==(const AgentFailure& a, const AgentFailure& b) noexcept { return a.message_ == b.message_; }

 private:
  std::string message_;
};

inline std::ostream& operator<<(std::ostream& os, const AgentFailure& f) {
  return os << "AgentFailure(\"" << f.message() << "\")";
}

}  // namespace gridloom
