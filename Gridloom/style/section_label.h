#pragma once
// The small heading of grouped sections: its size, its drawing and the widget.
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

#include "Gridloom/style/theme.h"

class QPainter;
class QPaintDevice;

namespace gridloom {

QSizeF sectionLabelSize(const QString& title, const QPaintDevice* device = nullptr);
// The heading with its baseline placed for a box of sectionLabelSize at `topLeft`.
void drawSectionLabel(QPainter& painter, const QPointF& topLeft, const QString& title, ColorScheme scheme);

// The small heading of grouped sections.
class SectionLabel : public QWidget {
  Q_OBJECT
 public:
  explicit SectionLabel(const QString& title = {}, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  const QString& title() const { return title_; }
  void setColorScheme(std::optional<ColorScheme> scheme);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  std::optional<ColorScheme> scheme_;
};

}  // namespace gridloom
