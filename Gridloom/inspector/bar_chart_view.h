#pragma once
// The overview's two charts as drawing functions and the thin widgets that show them.
#include <QLocale>
#include <QWidget>
#include <vector>

#include "Gridloom/inspector/bar_chart.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

// Height of the before-and-after bars: two rows of label, value and a 7-point bar, 12 apart.
double beforeAfterBarsHeight();
void drawBeforeAfterBars(QPainter& painter, const QRectF& rect, double before, double after, ColorScheme scheme,
                         const QLocale& locale = QLocale());

double reachStripHeight(std::size_t rowCount);
void drawReachStrip(QPainter& painter, const QRectF& rect, const QString& heading, const std::vector<ReachRow>& rows,
                    ColorScheme scheme, const QLocale& locale = QLocale());

// Each row's value springs (response 0.5 s, damping 0.74) from what it showed before; at once with reduce motion.
class BeforeAfterBars : public QWidget {
  Q_OBJECT
 public:
  BeforeAfterBars(double before, double after, SchemeChoice scheme, QWidget* parent = nullptr,
                  AnimationDriver& driver = AnimationDriver::shared());
  // Starts the rows from the values shown before the change.
  void animateFrom(double before, double after);
  double shownBefore() const { return before_.value(); }
  double shownAfter() const { return after_.value(); }
  QSize sizeHint() const override;
  // One accessibility element per row, labelled "Before" and "After", its value as description.
  QWidget* beforeRow() const { return rows_[0]; }
  QWidget* afterRow() const { return rows_[1]; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void describeRows();
  AnimatedValue before_, after_;
  QWidget* rows_[2];
  SchemeChoice scheme_;
};

class ReachStrip : public QWidget {
  Q_OBJECT
 public:
  ReachStrip(QString heading, std::vector<ReachRow> rows, SchemeChoice scheme, QWidget* parent = nullptr);
  const std::vector<ReachRow>& rows() const { return rows_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString heading_;
  std::vector<ReachRow> rows_;
  SchemeChoice scheme_;
};

}  // namespace gridloom
