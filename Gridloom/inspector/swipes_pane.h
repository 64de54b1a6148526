#pragma once
// The overview tab: the estimated change in swipes with the before-and-after bars, the usage-map card, and the
// details section (reach strip, figures, method note) whose open state is kept in the settings.
#include <QSettings>
#include <memory>
#include <optional>
#include <utility>

#include "Gridloom/inspector/inspector_pane.h"
#include "Gridloom/inspector/swipes_overview.h"

namespace gridloom {

class SwipesPane : public InspectorPane {
  Q_OBJECT
 public:
  // `settings` keeps "inspector.detailsOpen"; none: the application's settings.
  SwipesPane(AppModel& model, ColorScheme scheme, std::shared_ptr<QSettings> settings = nullptr,
             QWidget* parent = nullptr);

  static constexpr const char* kDetailsOpenKey = "inspector.detailsOpen";
  bool detailsOpen() const;
  void setDetailsOpen(bool open);
  // What the pane shows now.
  SwipesOverview overview() const;

 protected:
  void build(QWidget* host, QVBoxLayout* column) override;

 private:
  QWidget* changeRow(QWidget* parent);
  QWidget* methodNote(QWidget* parent);
  std::shared_ptr<QSettings> settings_;
  // The figures the bars showed last, so a new build springs from them.
  std::optional<std::pair<double, double>> shownBars_;
};

// The collapsible "Details" section: a header row that opens and closes it, the content below while open.
class DetailsDisclosure : public QWidget {
  Q_OBJECT
 public:
  DetailsDisclosure(bool open, QWidget* content, ColorScheme scheme, QWidget* parent = nullptr);
  bool isOpen() const { return open_; }
  QWidget* header() const { return header_; }

 signals:
  void toggled(bool open);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool open_;
  ColorScheme scheme_;
  QWidget* header_;
  bool hover_ = false;
};

}  // namespace gridloom
