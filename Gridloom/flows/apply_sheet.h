#pragma once
// The apply sheet: the full-window overlay through which the draft is reviewed, written to the phone and reported
// on, and through which a backup is restored. It draws its own dark backdrop, shows one scene for the model's apply
// phase (review, running, finished, failed) and fades between scenes when the phase changes case. Everything inside
// is dark whatever the system appearance. It blocks the editor beneath: clicks stop here, and Return and Escape go
// to the scene's default and cancel buttons.
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/theme.h"

class QGraphicsOpacityEffect;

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
};

// One scene of the sheet. Return and Escape reach it through the sheet.
class ApplyScene : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual void defaultAction() {}
  virtual void cancelAction() {}
  // Puts every animation at its end (renders and tests).
  virtual void settle() {}
};

class ApplySheet : public QWidget {
  Q_OBJECT
 public:
  explicit ApplySheet(AppModel& model, QWidget* parent = nullptr);
  ~ApplySheet() override;

  // None follows the system setting.
  void setReduceMotion(std::optional<bool> reduceMotion);
  void setClock(std::function<double()> clock);
  void setConfirmReadAgain(std::function<bool(QWidget*)> confirm);

  ApplyScene* scene() const { return scene_; }
  int sceneNumber() const { return sceneNumber_; }
  bool isTransitioning() const { return transition_.isAnimating(); }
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
  ApplyScene* makeScene();
  void placeScene();
  void transitionStep();

  AppModel& model_;
  std::unique_ptr<IconSource> icons_;
  ApplySceneContext context_;
  std::optional<bool> reduceMotion_;
  ApplyScene* scene_ = nullptr;
  int sceneNumber_ = -1;
  QPixmap outgoing_;  // the replaced scene, shrinking and fading out
  QGraphicsOpacityEffect* incomingFade_ = nullptr;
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
