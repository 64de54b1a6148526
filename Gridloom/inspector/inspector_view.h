#pragma once
// The inspector panel beside the canvas: the tab strip over the four tabs, a separator, and the selected tab's pane,
// built afresh whenever the tab changes (from the strip or from any other view writing the model's tab).
#include <QPixmap>
#include <QPointer>
#include <QSettings>
#include <QWidget>
#include <memory>
#include <optional>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/theme.h"

class QScrollArea;

namespace gridloom {

class AppModel;
class InspectorPane;
class TabStrip;

class InspectorView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 312;

  // `scheme` none: the system's; `settings` none: the application's.
  InspectorView(AppModel& model, std::optional<ColorScheme> scheme = std::nullopt,
                std::shared_ptr<QSettings> settings = nullptr, QWidget* parent = nullptr,
                AnimationDriver& driver = AnimationDriver::shared());
  ~InspectorView() override;

  // How far the entering pane has come: 0 just switched (transparent, 6 points low), 1 in place.
  double paneEntrance() const { return entrance_.value(); }
  // The leaving pane, drawn over the entering one until the switch comes to rest: it sinks 6 points while it fades
  // out. A null picture when nothing is leaving.
  const QPixmap& leavingPicture() const { return leaving_; }
  double leavingPaneOffset() const;
  double leavingPaneOpacity() const;

  TabStrip* tabStrip() const { return strip_; }
  InspectorPane* pane() const { return pane_; }
  InspectorTab shownTab() const { return shownTab_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showTab(InspectorTab tab);
  void applyEntrance();

  AppModel& model_;
  std::optional<ColorScheme> scheme_;
  std::shared_ptr<QSettings> settings_;
  TabStrip* strip_;
  QScrollArea* scroll_;
  InspectorPane* pane_ = nullptr;
  InspectorTab shownTab_ = InspectorTab::swipes;
  AnimationDriver& driver_;
  AnimatedValue entrance_;
  QPixmap leaving_;
  QPointer<QWidget> discarded_;  // the previous pane until its deferred deletion
  QWidget* leavingLayer_ = nullptr;
};

}  // namespace gridloom
