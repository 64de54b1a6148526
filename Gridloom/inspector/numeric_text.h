#pragma once
// A one-line label whose changed characters roll when its figure changes: the old ones slide out and fade while the
// new ones slide in, upwards when the figure grew and downwards when it shrank; what both texts share stays put.
// A spring of response 0.5 s and damping 0.74, at once with reduce motion.
#include <QLabel>

#include "Gridloom/style/animation_driver.h"

namespace gridloom {

class NumericText : public QLabel {
  Q_OBJECT
 public:
  NumericText(const QString& text, QWidget* parent = nullptr, AnimationDriver& driver = AnimationDriver::shared());
  // Rolls from `previous` (what was shown) to the current text.
  void rollFrom(const QString& previous, bool grew);
  // 0 just changed, 1 settled.
  double progress() const { return progress_.value(); }
  bool rolling() const { return progress_.isAnimating(); }
  // While rolling, the width moves from the old text's to the new one's, so what follows glides along.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AnimatedValue progress_;
  QString previous_;
  bool grew_ = true;
};

}  // namespace gridloom
