#pragma once
// What the status pill over the stage says: the phone as read while comparing, a proposal preview, the heat key,
// or the hint that holding Space compares. The first that applies wins; nothing when none does.
#include <QString>
#include <optional>

namespace gridloom {

class AppModel;

struct StagePillContent {
  enum class Kind { comparing, previewing, heatKey, compareHint };
  Kind kind = Kind::compareHint;
  QString text;  // empty for the heat key, which draws its own legend
  bool tinted = false;  // accent glass for comparing and previewing
};

std::optional<StagePillContent> stagePillContent(const AppModel& model);

}  // namespace gridloom
