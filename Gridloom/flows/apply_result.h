#pragma once
// The two scenes that end a write. FinishedScene: the draft on a small phone that lands with a badge, the title and
// explanation of the result, its difference or reason lines, the backup saved first, and "Restore Previous Layout"
// and "Done". FailedScene: nothing was written, the model's message, "Read Again" and "Back to Editing". Both leave
// the sheet only through the model.

#include "Gridloom/flows/apply_rules.h"
#include "Gridloom/flows/apply_sheet.h"
#include "Gridloom/model/scheduler.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/control_accessibility.h"

namespace gridloom {

class AppModel;
class ChromeButton;

class FinishedScene : public ApplyScene {
  Q_OBJECT
 public:
  FinishedScene(AppModel& model, const ApplySceneContext& context, ApplyResult result, QWidget* parent = nullptr);

  const ResultPresentation& presentation() const { return shown_; }
  bool landed() const { return landed_; }
  // The symbol's scale now: 1 at rest, above or below while it bounces.
  double symbolScale() const;
  ChromeButton* restoreButton() const { return restore_; }
  ChromeButton* doneButton() const { return done_; }
  // The texts of the column, top to bottom (tests).
  QStringList texts() const;
  // The layout the small phone shows: the one the phone has after the write; none while that is not known yet.
  std::optional<Layout> phoneLayout() const;
  void defaultAction() override;
  void settle() override;
  std::vector<AccessiblePart> accessibleParts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Placement {
    QRectF phone;     // the body's box
    QRectF column;
    std::vector<std::pair<QString, QRectF>> texts;  // title, body, lines, and more
    QRectF chip;
    QRectF buttons;
  };
  Placement place() const;
  void land();
  bool reduceMotion() const;

  AppModel& model_;
  ApplySceneContext context_;
  ApplyResult result_;
  ResultPresentation shown_;
  bool landed_ = false;
  bool landingStarted_ = false;
  bool readAfterWrite_ = false;  // the read that follows the write has landed: the draft is the phone's layout
  AnimatedValue landing_;  // 0 → 1
  AnimatedValue ring_;     // 0 → 1
  AnimatedValue bounce_;   // the symbol's bounce: 0 at rest, 1 at its largest
  TimerHandle landTimer_, ringTimer_;
  ChromeButton* restore_ = nullptr;
  ChromeButton* done_;
};

class FailedScene : public ApplyScene {
  Q_OBJECT
 public:
  FailedScene(AppModel& model, const ApplySceneContext& context, QString message, QWidget* parent = nullptr);

  const QString& message() const { return message_; }
  ChromeButton* readAgainButton() const { return readAgain_; }
  ChromeButton* backButton() const { return back_; }
  void defaultAction() override;
  void readAgain();
  std::vector<AccessiblePart> accessibleParts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Placement {
    QRectF symbol, title, message;
  };
  Placement place() const;
  double contentHeight() const;

  AppModel& model_;
  ApplySceneContext context_;
  QString message_;
  ChromeButton* readAgain_;
  ChromeButton* back_;
};

}  // namespace gridloom
