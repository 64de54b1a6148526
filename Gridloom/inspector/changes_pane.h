#pragma once
// The changes tab: whether the draft can be applied (the problem list) and what will change on the phone, grouped
// into cards. ProblemList stands alone too: the review sheet lists the blocking problems with it.
#include <vector>

#include "Gridloom/inspector/inspector_pane.h"
#include "Gridloom/inspector/problem_row.h"

namespace gridloom {

class ProblemList : public QWidget {
  Q_OBJECT
 public:
  ProblemList(const AppModel& model, const std::vector<LayoutValidator::Problem>& problems, SchemeChoice scheme,
              QWidget* parent = nullptr);
  const std::vector<ProblemRow>& rows() const { return rows_; }

 private:
  std::vector<ProblemRow> rows_;
};

// The moved item's icon at 26 × 26: its artwork from the draft or the phone's layout, else the app icon of the id.
class MoveIcon : public QWidget {
  Q_OBJECT
 public:
  MoveIcon(const AppModel& model, ItemID id, SchemeChoice scheme, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {26, 26}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const AppModel& model_;
  ItemID id_;
  SchemeChoice scheme_;
};

class ChangesPane : public InspectorPane {
  Q_OBJECT
 public:
  ChangesPane(AppModel& model, SchemeChoice scheme, QWidget* parent = nullptr);

 protected:
  void build(QWidget* host, QVBoxLayout* column) override;
};

}  // namespace gridloom
