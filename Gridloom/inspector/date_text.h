#pragma once
// Dates as the inspector writes them: the locale's abbreviated date ("Dec 13, 2026"), with its short time when asked.
#include <QString>
#include <chrono>
#include <string>

namespace gridloom {

// `localeIdentifier` empty: the user's current locale. The time zone is the system's.
QString abbreviatedDate(std::chrono::system_clock::time_point when, bool withTime,
                        const std::string& localeIdentifier = {});

}  // namespace gridloom
