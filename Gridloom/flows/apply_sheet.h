#pragma once
// The apply sheet: the full-window overlay through which the draft is reviewed, written to the phone and reported
// on, and through which a backup is restored. It draws its own dark backdrop, shows one scene for the model's apply
// phase (review, running, finished, failed) and, when the phase changes case, shrinks and fades the old scene out while
// the new one grows from 98 % and fades in. While the review is closed (the sheet fading away) it keeps the scene it
// had; it opens on the scene of the phase as it is then. Everything inside is dark whatever the system appearance.
// It blocks the editor beneath: clicks stop here, and Return and Escape go to the scene's default and cancel buttons.
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

class AppModel;
class IconSource;

// Draws the sheet's backdrop over `rect`: a dark vertical gradient and two coloured glows whose radii follow the
// longer side.
void drawApplyBackdrop(QPainter& painter, const QRectF& rect);

// What the scenes share with the sheet.
struct ApplySceneContext {
  std::function<bool()> reduceMotion;                 // read whenever a scene chooses an animation
  std::function<double()> clock;                      // seconds; the cable's dashes
  std::function<bool(QWidget*)> confirmReadAgain;     // asks before Read Again replaces a changed draft
  const IconSource* icons = nullptr;
  AnimationDriver* driver = nullptr;  // none: the shared driver

  AnimationDriver& animations() const { return driver ? *driver : AnimationDriver::shared(); }
};

// One scene of the sheet. Return and Escape reach it through the sheet.
// To assistive technology a group of its buttons and the texts it draws.
class ApplyScene : public QWidget, public AccessibleElement {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  bool accessibleChildrenIgnored() const override { return false; }
  virtual void defaultAction() {}
  virtual void cancelAction() {}
  // Puts every animation at its end (renders and tests).
  virtual void settle() {}
};

class ApplySheet : public QWidget {
  Q_OBJECT
 public:
  // `driver`: none is the application's shared animation driver.
  explicit ApplySheet(AppModel& model, QWidget* parent = nullptr, AnimationDriver* driver = nullptr);
  ~ApplySheet() override;

  // None follows the system setting.
  void setReduceMotion(std::optional<bool> reduceMotion);
  void setClock(std::function<double()> clock);
  void setConfirmReadAgain(std::function<bool(QWidget*)> confirm);

  ApplyScene* scene() const { return scene_; }
  int sceneNumber() const { return sceneNumber_; }
  bool isTransitioning() const { return transitioning_; }
  // 0 → 1 through a scene change (a spring may overshoot); 1 at rest.
  double transitionValue() const { return transition_.value(); }
  // Where scenes are placed: the sheet less 32 points on every edge.
  QRect sceneRect() const;
  // The curve of the next scene change.
  Animation sceneAnimation() const;
  // Ends the running transition and every animation of the scene.
  void settle();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void phaseChanged();
  void showReviewChanged();
  void replaceScene(bool animated);
  ApplyScene* makeScene();
  void placeScene();
  void transitionStep();

  AppModel& model_;
  AnimationDriver& driver_;
  std::unique_ptr<IconSource> icons_;
  ApplySceneContext context_;
  std::optional<bool> reduceMotion_;
  ApplyScene* scene_ = nullptr;
  int sceneNumber_ = -1;
  bool sceneSeen_ = false;  // painted at least once: a scene nobody saw leaves without a transition
  // Through a scene change the new scene lives parked outside the sheet, and both scenes are drawn as pictures.
  bool transitioning_ = false;
  QPixmap outgoing_;  // the replaced scene as it last looked, shrinking and fading out
  QPixmap incoming_;  // the new scene, rendered again as it goes, growing and fading in
  double incomingTakenAt_ = 0;
  AnimatedValue transition_;
};

// ---- Text helpers of the scenes ----
// A font of the style tokens with letter spacing (points).
QFont sheetFont(const FontToken& token, double tracking = 0);
// The height `text` takes wrapped to `width`.
double wrappedHeight(const QString& text, const QFont& font, double width, int flags = Qt::AlignLeft);
// The width of one unwrapped line.
double lineWidth(const QString& text, const QFont& font);

}  // namespace gridloom
