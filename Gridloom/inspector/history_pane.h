#pragma once
// The history tab: the undo timeline from the undone steps through the present draft down to the layout as read,
// each earlier state one click away, and the backups kept on this computer with a confirmed restore.
#include <QPointer>
#include <functional>
#include <optional>

#include "Gridloom/inspector/history_timeline.h"
#include "Gridloom/inspector/inspector_pane.h"
#include "device/device_model.h"

#include <QMessageBox>

namespace gridloom {

class ChromeButton;

// One row of the timeline: its dot with the connector below, the title and detail, and the action button shown
// while the pointer is over the row.
class TimelineRow : public QWidget {
  Q_OBJECT
 public:
  TimelineRow(const TimelineEntry& entry, SchemeChoice scheme, QWidget* parent = nullptr);
  const TimelineEntry& entry() const { return entry_; }
  bool isHovered() const { return hover_; }
  // The action's button, or none for a row without an action.
  ChromeButton* actionButton() const { return button_; }
  // Whether the button is drawn: while the pointer is over the row or the button has the focus.
  bool buttonShown() const;
  void setHovered(bool hover);

 signals:
  void actionTriggered();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void revealButton();
  TimelineEntry entry_;
  SchemeChoice scheme_;
  ChromeButton* button_ = nullptr;
  bool hover_ = false;
};

// The dots of the timeline drawn into their 14 × 14 frame.
void drawTimelineDot(QPainter& painter, const QRectF& frame, TimelineEntry::Dot dot, ColorScheme scheme);

class HistoryPane : public InspectorPane {
  Q_OBJECT
 public:
  HistoryPane(AppModel& model, SchemeChoice scheme, QWidget* parent = nullptr);

  // The backup whose restore waits for the user's answer.
  const std::optional<BackupInfo>& pendingRestore() const { return confirm_; }
  void askToRestore(const BackupInfo& backup);
  void confirmRestore();
  void cancelRestore();
  QMessageBox* confirmationDialog() const { return dialog_; }
  // What a row's action does, with the labels the model holds now.
  void runAction(const TimelineEntry& entry);

 protected:
  void build(QWidget* host, QVBoxLayout* column) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool historyCut() const;
  std::optional<BackupInfo> confirm_;
  QPointer<QMessageBox> dialog_;
};

}  // namespace gridloom
