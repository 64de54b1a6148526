#pragma once
// A label of plain text that wraps onto at most a number of lines, the last one ending in "…" where the text does
// not fit the width it has; its lines stand centred in its height. Assistive technology reads its text whole.
#include <QLabel>

namespace gridloom {

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(const QString& text = {}, int maxLines = 1, QWidget* parent = nullptr);
  int maxLines() const { return maxLines_; }
  // The lines as drawn at the label's width.
  QStringList shownLines() const;
  bool hasHeightForWidth() const override { return maxLines_ > 1; }
  int heightForWidth(int width) const override;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int maxLines_;
};

}  // namespace gridloom
