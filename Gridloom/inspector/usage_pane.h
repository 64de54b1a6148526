#pragma once
// The usage tab: where the usage weights come from, and the hand-made ranking that "Use This Order" turns into
// the usage. Reordering changes only the ranking; the estimates follow the usage once the button is pressed.
#include <QListWidget>
#include <string>
#include <vector>

#include "Gridloom/inspector/inspector_pane.h"
#include "layout/usage.h"

namespace gridloom {

// The source row's value: "Screen Time", "Sample activity", "My ranking" or "None yet".
QString usageSourceText(const Usage::Source& source);

// A ranking with the rows at `from` moved to stand before `to` (an index of the old list, as a list's standard
// move counts it). Out-of-range rows are ignored.
std::vector<std::string> movedRanking(const std::vector<std::string>& ranking, std::vector<int> from, int to);

class RankingList : public QListWidget {
  Q_OBJECT
 public:
  RankingList(const AppModel& model, SchemeChoice scheme, QWidget* parent = nullptr);
  void setRanking(const std::vector<std::string>& ranking);
  std::vector<std::string> shownOrder() const;

 signals:
  // After each row the list moved (its drop handler moves the rows of an internal drag one by one).
  void reordered(std::vector<std::string> order);
};

class UsagePane : public InspectorPane {
  Q_OBJECT
 public:
  UsagePane(AppModel& model, SchemeChoice scheme, QWidget* parent = nullptr);
  // "Use This Order": the usage becomes the ranking's.
  void useRanking();

 protected:
  void build(QWidget* host, QVBoxLayout* column) override;
};

}  // namespace gridloom
