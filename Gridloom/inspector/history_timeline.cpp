/*
 * Builds the history timeline's rows from top to bottom: redo labels as hollow rows, then the
 * present draft, then earlier undo steps newest first, then the layout as read. It also turns a
 * clicked row's step into a count of single undos.
 */
#include "Gridloom/inspector/history_timeline.h"

#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

std::vector<TimelineEntry> timelineEntries(const std::vector<std::string>& undoLabels,
                                           const std::vector<std::string>& redoLabels, bool undoStackEmpty,
                                           bool historyCut) {
  using Dot = TimelineEntry::Dot;
  using Action = TimelineEntry::Action;
  std::vector<TimelineEntry> rows;
  rows.reserve(undoLabels.size() + redoLabels.size() + 2);
  for (const std::string& label : redoLabels)
    rows.push_back({Dot::hollow, QString::fromStdString(label), catalogue::text("history.redoable")});
  const int u = int(undoLabels.size());
  TimelineEntry now{Dot::current, catalogue::text("history.now")};
  if (u > 0) now.detail = QString::fromStdString(undoLabels.back());
  rows.push_back(now);
  // With undo labels [a, b, c] the now row shows "c", so this loop starts at u − 2 and adds "b" as
  // step 1, then "a" as step 0.
  for (int k = u - 2; k >= 0; --k)
    rows.push_back({Dot::filled, QString::fromStdString(undoLabels[std::size_t(k)]), std::nullopt, false,
                    Action::undoToStep, k});
  TimelineEntry phone{Dot::device, catalogue::text("history.read"), std::nullopt, true};
  // Without undo steps the phone row keeps Action::none; otherwise it undoes down to step −1, its
  // default step.
  if (!undoStackEmpty) phone.action = historyCut ? Action::backToRead : Action::undoToStep;
  rows.push_back(phone);
  return rows;
}

int undoCountToStep(int step, int undoLabelCount) noexcept {
  // The phone row (step −1) undoes every step.
  const int n = undoLabelCount - 1 - step;
  // With 3 labels, step 0 gives 2 undos and step −1 gives 3; step 2 or a later one gives 0.
  return n >= 1 ? n : 0;
}

}  // namespace gridloom
