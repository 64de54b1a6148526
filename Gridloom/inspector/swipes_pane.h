#pragma once
// The overview tab: the estimated change in swipes with the before-and-after bars, the usage-map card, and the
// details section (reach strip, figures, method note) whose open state is kept in the settings.
#include <QSettings>
#include <memory>
#include <optional>
#include <utility>

#include "Gridloom/inspector/inspector_card.h"
#include "Gridloom/inspector/inspector_pane.h"
#include "Gridloom/style/numeric_text.h"
#include "Gridloom/inspector/swipes_overview.h"

namespace gridloom {

class SwipesPane : public InspectorPane {
  Q_OBJECT
 public:
  // `settings` keeps "inspector.detailsOpen"; none: the application's settings.
  SwipesPane(AppModel& model, SchemeChoice scheme, std::shared_ptr<QSettings> settings = nullptr,
             QWidget* parent = nullptr, AnimationDriver& driver = AnimationDriver::shared());

  static constexpr const char* kDetailsOpenKey = "inspector.detailsOpen";
  bool detailsOpen() const;
  void setDetailsOpen(bool open);
  // What the pane shows now.
  SwipesOverview overview() const;

 protected:
  void build(QWidget* host, QVBoxLayout* column) override;

 private:
  QWidget* changeRow(const SwipesOverview& o, QWidget* parent);
  // A figure's text that rolls from what the previous build showed for it.
  struct ShownFigure {
    double key = 0;
    QString text;
  };
  NumericText* figureText(std::optional<ShownFigure>& shown, double key, const QString& text, QWidget* parent);
  QWidget* methodNote(QWidget* parent);
  std::shared_ptr<QSettings> settings_;
  AnimationDriver& driver_;
  std::optional<ShownFigure> shownHeadline_, shownChanges_;
  std::optional<bool> detailsWereOpen_;  // set by a toggle, so the next build animates the section
  // The figures the bars showed last, so a new build springs from them.
  std::optional<std::pair<double, double>> shownBars_;
};

// The collapsible "Details" section: a header row that opens and closes it, the content below while open. Opening
// and closing spring (Theme.glide, at once with reduce motion): the section grows, the content slides down from
// under the header while it fades in, and the chevron turns a quarter.
class DetailsDisclosure : public QWidget {
  Q_OBJECT
 public:
  // `wasOpen`: the state the section showed before this build, when it differs from `open` the section animates.
  DetailsDisclosure(bool open, QWidget* content, SchemeChoice scheme, QWidget* parent = nullptr,
                    AnimationDriver& driver = AnimationDriver::shared(), std::optional<bool> wasOpen = std::nullopt);
  bool isOpen() const { return open_; }
  QWidget* header() const { return header_; }
  // 0 closed … 1 open, as drawn now.
  double openAmount() const;
  double chevronRotation() const { return 90 * openAmount(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void toggled(bool open);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int headerHeight() const;
  int bodyHeight(int width) const;
  void placeChildren();
  void applyOpenness();

  bool open_;
  SchemeChoice scheme_;
  QWidget* header_;
  SymbolView* chevron_ = nullptr;
  QWidget* clip_;  // shows as much of the body as the section's height allows
  QWidget* body_;  // separator and content
  AnimatedValue openness_;
  bool hover_ = false;
};

}  // namespace gridloom
