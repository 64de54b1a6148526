#pragma once
// The editor window's toolbar: panel toggles, undo and redo, the View switch, Organise, Usage Map, Commands, zoom,
// and the review button; and the sample-phone picker the sidebar's device header shows. Every control reads or
// writes the model; the shortcuts named in the help texts belong to the menus.
#include <QWidget>

#include "Gridloom/model/app_model.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/chrome_buttons.h"

namespace gridloom {

class SampleDevicePicker : public PressableButton {
  Q_OBJECT
 public:
  explicit SampleDevicePicker(AppModel& model, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QString helpText() const;

 private:
  AppModel& model_;
};

class ReviewButton : public ChromeButton {
  Q_OBJECT
 public:
  explicit ReviewButton(AppModel& model, QWidget* parent = nullptr,
                        AnimationDriver& driver = AnimationDriver::shared());
  // True for 0.18 s after changes appear (never with reduce motion); the button then grows to 1.07 and springs back.
  bool popping() const { return pop_; }
  double popScale() const { return scale_.value(); }
  void refresh();
  // The title's figure as drawn now (rolling while the change count moves).
  TextRoll titleRoll() const { return title_.state(); }
  // The widest the button gets for up to 99 changes: the toolbar keeps that much room for it, so that nothing beside
  // it moves when the count appears or changes.
  int reservedWidth() const;

 private:
  void applyScale();
  AppModel& model_;
  bool hadChanges_ = false;
  bool pop_ = false;
  AnimatedValue scale_;
  RollingFigure title_;
};

class EditorToolbar : public QWidget {
  Q_OBJECT
 public:
  explicit EditorToolbar(AppModel& model, QWidget* parent = nullptr,
                         AnimationDriver& driver = AnimationDriver::shared());
  QAbstractButton* button(const QString& objectName) const;
  ReviewButton* reviewButton() const { return review_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  AppModel& model_;
  ChromeButton *sidebar_, *undo_, *redo_, *commands_, *inspector_, *zoomOut_, *zoomIn_;
  ChipButton *row_, *focus_, *organise_, *heat_;
  ReviewButton* review_;
};

}  // namespace gridloom
