/*
 * Checks the History timeline. timelineEntries takes undo labels (oldest first), redo labels and
 * two flags, and returns rows newest first: hollow redo rows, the current layout with the newest
 * undo label as its detail, filled undo rows with their step, and a last phone row.
 * undoCountToStep says how many undos take the draft back to a row's step.
 */
#include "Gridloom/inspector/history_timeline.h"

#include <gtest/gtest.h>

namespace gridloom {
namespace {

using Dot = TimelineEntry::Dot;
using Action = TimelineEntry::Action;

// One line per row: dot, title, detail, action.
std::vector<std::string> describe(const std::vector<TimelineEntry>& rows) {
  // Flattens each row into one string so a whole timeline compares in one EXPECT_EQ.
  std::vector<std::string> out;
  for (const TimelineEntry& r : rows) {
    // Any dot that is not current, filled or hollow prints as "phone".
    std::string s = r.dot == Dot::current ? "now" : r.dot == Dot::filled ? "filled" : r.dot == Dot::hollow ? "hollow" : "phone";
    s += " " + r.title.toStdString();
    if (r.detail) s += " | " + r.detail->toStdString();
    if (r.action == Action::undoToStep) s += " [undo to " + std::to_string(r.step) + "]";
    if (r.action == Action::backToRead) s += " [back to read]";
    if (r.last) s += " (last)";
    out.push_back(s);
  }
  return out;
}

TEST(HistoryTimeline, Rows) {
  EXPECT_EQ(describe(timelineEntries({}, {}, true, false)),
            (std::vector<std::string>{"now Your layout now", "phone Read from the iPhone (last)"}));
  // With one undo label, that label becomes the current row's detail rather than a row of its own.
  // The phone row's step is -1, meaning before every undo step.
  EXPECT_EQ(describe(timelineEntries({"L"}, {}, false, false)),
            (std::vector<std::string>{"now Your layout now | L", "phone Read from the iPhone [undo to -1] (last)"}));
  // Redo labels appear above the current row in the order they are given, each marked as undone.
  EXPECT_EQ(describe(timelineEntries({}, {"L"}, true, false)),
            (std::vector<std::string>{"hollow L | Undone · Redo brings it back", "now Your layout now",
                                      "phone Read from the iPhone (last)"}));
  // The newest label L4 is the current row's detail. L3 down to L0 follow as filled rows whose
  // step is their index in the undo list.
  EXPECT_EQ(describe(timelineEntries({"L0", "L1", "L2", "L3", "L4"}, {}, false, false)),
            (std::vector<std::string>{"now Your layout now | L4", "filled L3 [undo to 3]", "filled L2 [undo to 2]",
                                      "filled L1 [undo to 1]", "filled L0 [undo to 0]",
                                      "phone Read from the iPhone [undo to -1] (last)"}));
  EXPECT_EQ(describe(timelineEntries({"L0", "L1"}, {"L4", "L3", "L2"}, false, false)),
            (std::vector<std::string>{"hollow L4 | Undone · Redo brings it back",
                                      "hollow L3 | Undone · Redo brings it back",
                                      "hollow L2 | Undone · Redo brings it back", "now Your layout now | L1",
                                      "filled L0 [undo to 0]", "phone Read from the iPhone [undo to -1] (last)"}));
}

// The expected counts fit count − 1 − step, floored at 0. For example (1, 5) gives 5 − 1 − 1 = 3,
// and the phone row's −1 gives 5. A step beyond the list, as in (3, 2), would give −2, so it
// becomes 0.
TEST(HistoryTimeline, UndoCounts) {
  EXPECT_EQ(undoCountToStep(1, 5), 3);   // L1 of L0…L4: undo L4, L3, L2
  EXPECT_EQ(undoCountToStep(3, 5), 1);
  EXPECT_EQ(undoCountToStep(4, 5), 0);   // already the newest
  EXPECT_EQ(undoCountToStep(-1, 5), 5);  // the phone row undoes every step
  EXPECT_EQ(undoCountToStep(-1, 0), 0);
  EXPECT_EQ(undoCountToStep(3, 2), 0);   // labels changed since the row was built
}

// With 200 labels and the last flag set, "Move 199" is the current row's detail. Rows 1 to 199 run
// from "Move 198" down to "Move 0", and the phone row switches from undoing steps to putting the
// read layout back. With the flag clear, the same labels keep undoToStep.
TEST(HistoryTimeline, AtTheUndoLimitThePhoneRowPutsTheReadLayoutBack) {
  std::vector<std::string> labels;
  for (int i = 0; i < 200; ++i) labels.push_back("Move " + std::to_string(i));
  const auto rows = timelineEntries(labels, {}, false, true);
  ASSERT_EQ(rows.size(), 201u);  // current, 199 undo rows, phone
  EXPECT_EQ(rows[1].title.toStdString(), "Move 198");
  EXPECT_EQ(rows[199].title.toStdString(), "Move 0");
  EXPECT_EQ(rows.back().action, Action::backToRead);
  EXPECT_EQ(timelineEntries(labels, {}, false, false).back().action, Action::undoToStep);
}

}  // namespace
}  // namespace gridloom
