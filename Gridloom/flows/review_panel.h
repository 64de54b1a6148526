#pragma once
// The review scene of the apply sheet: the phone as read ("Before") and the draft ("After") on small phones, beside
// the review panel, which lists what changes, the App Bank with its two fixes, the problems, what else happens on
// the phone and the backup, and ends in Cancel and "Apply to iPhone". The panel keeps no state: it is rebuilt from
// the model whenever one of its values changes.
#include <QAbstractButton>
#include <QWidget>

#include "Gridloom/flows/apply_rules.h"
#include "Gridloom/flows/apply_sheet.h"
#include "Gridloom/style/chrome_buttons.h"

class QScrollArea;
class QLabel;

namespace gridloom {

class AppModel;
class ChromeButton;
class ReviewForm;

// The before-and-after pair, drawn; hidden from accessibility.
class PhonePair : public QWidget {
  Q_OBJECT
 public:
  PhonePair(AppModel& model, const IconSource& icons, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double shadowRoomBelow() const;

  AppModel& model_;
  const IconSource& icons_;
};

// The untested-version confirmation: a checkbox whose label wraps.
class ConfirmCheck : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ConfirmCheck(QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ReviewContent : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 600;
  static constexpr int kFormMinHeight = 380;
  static constexpr int kFormMaxHeight = 560;

  explicit ReviewContent(AppModel& model, QWidget* parent = nullptr);

  const ReviewPresentation& presentation() const { return shown_; }
  ChromeButton* cancelButton() const { return cancel_; }
  ChromeButton* applyButton() const { return apply_; }
  ConfirmCheck* confirmCheck() const { return check_; }
  QAbstractButton* toLibraryButton() const;
  QAbstractButton* newPageButton() const;
  QScrollArea* form() const { return scroll_; }
  // The panel's texts top to bottom, as drawn (tests).
  QStringList texts() const;

  void pressApply();
  void pressCancel();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();

  AppModel& model_;
  ReviewPresentation shown_;
  bool built_ = false;
  bool stale_ = false;
  bool applyPressed_ = false;
  QLabel* title_;
  QLabel* device_;
  QScrollArea* scroll_;
  ReviewForm* formWidget_;
  ConfirmCheck* check_;
  QLabel* unsupported_;
  ChromeButton* cancel_;
  ChromeButton* apply_;
};

class ReviewScene : public ApplyScene {
  Q_OBJECT
 public:
  ReviewScene(AppModel& model, const ApplySceneContext& context, QWidget* parent = nullptr);
  ReviewContent* content() const { return content_; }
  PhonePair* phones() const { return phones_; }
  void defaultAction() override;
  void cancelAction() override;

 private:
  void refresh();

  AppModel& model_;
  PhonePair* phones_;
  ReviewContent* content_;
};

}  // namespace gridloom
