#pragma once
// The history pane's undo timeline as rows: undone steps on top, the present draft, the earlier states undo returns
// to, and the layout as read from the phone at the bottom.
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace gridloom {

struct TimelineEntry {
  enum class Dot { current, filled, hollow, device };
  enum class Action { none, undoToStep, backToRead };

  Dot dot = Dot::current;
  QString title;
  std::optional<QString> detail;
  bool last = false;
  Action action = Action::none;
  int step = -1;  // the undo step an undoToStep row returns to
  bool operator==(const TimelineEntry&) const = default;
};

// `historyCut`: the oldest kept step no longer starts from the layout as read (the undo limit dropped steps), so
// the phone row puts the read layout back as one new step instead of undoing.
std::vector<TimelineEntry> timelineEntries(const std::vector<std::string>& undoLabels,
                                           const std::vector<std::string>& redoLabels, bool undoStackEmpty,
                                           bool historyCut);

// How many single undos bring step k back as the most recent change, from the labels held when the row is
// clicked; 0 does nothing.
int undoCountToStep(int step, int undoLabelCount) noexcept;

}  // namespace gridloom
