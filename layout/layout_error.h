#pragma once
// The error of the layout model: an icon state or item of the wrong shape, an item an edit cannot find, or an
// edit that cannot be made. The message is the whole description; no other text is attached.
#include <exception>
#include <ostream>
#include <string>
#include <string_view>

namespace gridloom {

class LayoutError : public std::exception {
 public:
  enum class Case { malformed, itemNotFound, invalidEdit };

  LayoutError(Case errorCase, std::string message) : case_(errorCase), message_(std::move(message)) {}

  static LayoutError malformed(std::string message) { return {Case::malformed, std::move(message)}; }
  static LayoutError itemNotFound(std::string message) { return {Case::itemNotFound, std::move(message)}; }
  static LayoutError invalidEdit(std::string message) { return {Case::invalidEdit, std::move(message)}; }

  Case errorCase() const noexcept { return case_; }
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  friend bool operator==(const LayoutError& a, const LayoutError& b) noexcept {
    return a.case_ == b.case_ && a.message_ == b.message_;
  }

 private:
  Case case_;
  std::string message_;
};

inline std::string_view toString(LayoutError::Case c) noexcept {
  switch (c) {
    case LayoutError::Case::malformed: return "malformed";
    case LayoutError::Case::itemNotFound: return "itemNotFound";
    case LayoutError::Case::invalidEdit: return "invalidEdit";
  }
  return "malformed";
}

// Readable test output: malformed("…").
inline std::ostream& operator<<(std::ostream& os, const LayoutError& e) {
  return os << toString(e.errorCase()) << "(\"" << e.message() << "\")";
}

}  // namespace gridloom
