#include "Gridloom/inspector/history_pane.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "Gridloom/inspector/date_text.h"
#include "Gridloom/inspector/inspector_card.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/transition_picture.h"

namespace gridloom {

namespace {
constexpr double kDotColumn = 14;
constexpr double kDotTop = 3;

// A short word on a tinted capsule beside a backup's date ("Original", "Damaged").
QLabel* makeBackupBadge(const QString& text, const AdaptiveColor& color, SchemeChoice scheme, QWidget* parent) {
  auto* badge = makeTextLabel(text, Theme::captionMedium, color, scheme, false, parent);
  badge->setContentsMargins(6, 1, 6, 1);
  // The text colour goes in the style sheet with the fill: setting a style sheet again puts back the palette the
  // label had when it was first styled, which would undo the label's own change of colour.
  followAppearance(badge, [badge, color, scheme](ColorScheme desktop) {
    const QColor ink = color.resolve(scheme.value_or(desktop));
    badge->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border-radius: 7px;")
                             .arg(ink.name(QColor::HexArgb), withAlpha(ink, 0.14).name(QColor::HexArgb)));
  });
  return badge;
}
}  // namespace

void drawTimelineDot(QPainter& p, const QRectF& frame, TimelineEntry::Dot dot, ColorScheme scheme) {
  using Dot = TimelineEntry::Dot;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = Theme::accent.resolve(scheme);
  switch (dot) {
    case Dot::current: {
      // The accent glow: a soft ring of the accent behind the dot.
      for (int i = 4; i >= 1; --i) {
        QColor glow = accent;
        glow.setAlphaF(0.42 * 0.18);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(frame.adjusted(-i, -i, i, i));
      }
      p.setBrush(accent);
      p.drawEllipse(frame);
      QColor ring(Qt::white);
      ring.setAlphaF(0.8);
      p.setPen(QPen(ring, 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(frame.adjusted(1, 1, -1, -1));  // inside the edge
      break;
    }
    case Dot::filled: {
      QColor c = accent;
      c.setAlphaF(0.55);
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(frame.adjusted(2, 2, -2, -2));
      break;
    }
    case Dot::hollow: {
      QPen pen(Theme::inkSecondary.resolve(scheme), 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
      pen.setDashPattern({2 / 1.5, 2 / 1.5});  // in pen widths: 2 on, 2 off
      pen.setMiterLimit(10);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(frame.adjusted(2.75, 2.75, -2.75, -2.75));
      break;
    }
    case Dot::device: {
      const QSizeF s = symbolSize("iphone.gen3", 11);
      drawSymbol(p, "iphone.gen3",
                 QRectF(frame.center().x() - s.width() / 2, frame.center().y() - s.height() / 2, s.width(), s.height()),
                 Theme::inkSecondary.resolve(scheme), FontWeight::semibold);
      break;
    }
  }
  p.restore();
}

TimelineRow::TimelineRow(const TimelineEntry& entry, SchemeChoice scheme, QWidget* parent)
    : QWidget(parent), entry_(entry), scheme_(scheme) {
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(int(kDotColumn) + 8, 0, 0, 0);
  h->setSpacing(8);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(1);
  texts->setContentsMargins(0, 0, 0, entry.last ? 0 : 12);
  using Dot = TimelineEntry::Dot;
  auto* title = makeTextLabel(entry.title, entry.dot == Dot::current ? Theme::headline : Theme::body,
                              entry.dot == Dot::hollow ? Theme::inkSecondary : Theme::ink, scheme, true, this);
  texts->addWidget(title);
  if (entry.detail) texts->addWidget(makeTextLabel(*entry.detail, Theme::callout, Theme::inkSecondary, scheme, true, this));
  h->addLayout(texts, 1);
  if (entry.action != TimelineEntry::Action::none) {
    button_ = new ChromeButton(AppButtonKind::secondary, catalogue::text("history.undoTo"), this);
    button_->setControlSize(ControlSize::mini);
    button_->setColorScheme(scheme);
    // Drawn while the pointer is over the row or the keyboard is on it, but always there: Tab reaches it and a
    // screen reader finds it.
    button_->installEventFilter(this);
    connect(button_, &QAbstractButton::clicked, this, &TimelineRow::actionTriggered);
    h->addWidget(button_, 0, Qt::AlignTop);
    revealButton();
  }
}

void TimelineRow::setHovered(bool hover) {
  hover_ = hover;
  revealButton();
}

bool TimelineRow::buttonShown() const { return button_ && (hover_ || button_->hasFocus()); }

void TimelineRow::revealButton() {
  if (button_) setWidgetOpacity(button_, buttonShown() ? 1 : 0);
}

bool TimelineRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == button_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) revealButton();
  return QWidget::eventFilter(watched, event);
}

void TimelineRow::enterEvent(QEnterEvent*) { setHovered(true); }
void TimelineRow::leaveEvent(QEvent*) { setHovered(false); }

void TimelineRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF dot(0, kDotTop, kDotColumn, kDotColumn);
  const ColorScheme scheme = resolveScheme(scheme_);
  if (!entry_.last) p.fillRect(QRectF(kDotColumn / 2 - 0.75, dot.bottom(), 1.5, height() - dot.bottom()),
                               Theme::hairline.resolve(scheme));
  drawTimelineDot(p, dot, entry_.dot, scheme);
}

HistoryPane::HistoryPane(AppModel& model, SchemeChoice scheme, QWidget* parent) : InspectorPane(model, scheme, parent) {
  for (auto signal : {&AppModel::undoLabelsChanged, &AppModel::redoLabelsChanged, &AppModel::undoStackChanged,
                      &AppModel::backupsChanged})
    connect(&model, signal, this, &HistoryPane::rebuild);
  rebuild();
}

void HistoryPane::showEvent(QShowEvent* event) {
  InspectorPane::showEvent(event);
  // Once per showing of the pane (its tab chosen, the inspector shown again); a window coming back from the
  // taskbar is no new showing.
  if (event->spontaneous()) return;
  model().refreshBackups();  // runs to its end by itself; the list follows the model's backups
}

bool HistoryPane::historyCut() const {
  const AppModel& m = model();
  return !m.undoStack().empty() && m.baselineLayout() && !(m.undoStack().front() == *m.baselineLayout());
}

void HistoryPane::runAction(const TimelineEntry& entry) {
  AppModel& m = model();
  if (entry.action == TimelineEntry::Action::backToRead) {
    // The oldest steps are gone: put the layout as read back as one new step.
    if (m.baselineLayout()) m.replaceDraft(*m.baselineLayout());
    return;
  }
  if (entry.action != TimelineEntry::Action::undoToStep) return;
  const int n = undoCountToStep(entry.step, int(m.undoLabels().size()));
  if (n > 0) m.undoSteps(n);
}

void HistoryPane::askToRestore(const BackupInfo& backup) {
  confirm_ = backup;
  if (dialog_) dialog_->deleteLater();
  auto* box = new QMessageBox(this);
  box->setWindowModality(Qt::WindowModal);
  box->setTextFormat(Qt::PlainText);
  box->setText(catalogue::restoreConfirmTitle(abbreviatedDate(backup.createdAt, true)));
  box->setInformativeText(catalogue::text("history.confirmBody"));
  auto* restore = box->addButton(catalogue::text("history.restore"), QMessageBox::AcceptRole);
  auto* cancel = box->addButton(catalogue::text("common.cancel"), QMessageBox::RejectRole);
  box->setDefaultButton(restore);  // Return confirms, Escape cancels
  box->setEscapeButton(cancel);
  // Decided once the box is done, from the button that ended it: the box finishes before the button's own
  // clicked signal reaches anyone else, so a separate clicked handler would find nothing pending any more.
  // Cancel and every other dismissal leave nothing pending.
  connect(box, &QMessageBox::finished, this, [this, box, restore] {
    if (box != dialog_ || !confirm_) return;
    if (box->clickedButton() == restore) confirmRestore();
    else cancelRestore();
  });
  dialog_ = box;
  box->open();
}

void HistoryPane::confirmRestore() {
  if (!confirm_) return;
  const BackupInfo backup = *confirm_;
  confirm_.reset();
  if (dialog_) dialog_->close();
  model().restore(backup);  // not tied to the pane: it runs to its end even if the pane goes
}

void HistoryPane::cancelRestore() {
  confirm_.reset();
  if (dialog_) dialog_->close();
}

void HistoryPane::build(QWidget* host, QVBoxLayout* column) {
  const AppModel& m = model();
  const SchemeChoice s = schemeChoice();

  auto* timeline = new InspectorCard(catalogue::text("history.session"), std::string("clock.arrow.circlepath"),
                                     Theme::accent, s, host);
  timeline->setObjectName("timelineCard");
  auto* rows = new QVBoxLayout();
  rows->setSpacing(0);
  for (const TimelineEntry& entry : timelineEntries(m.undoLabels(), m.redoLabels(), m.undoStack().empty(), historyCut())) {
    auto* row = new TimelineRow(entry, s, timeline);
    connect(row, &TimelineRow::actionTriggered, this, [this, entry] { runAction(entry); });
    rows->addWidget(row);
  }
  timeline->addContentLayout(rows);
  column->addWidget(timeline);

  auto* backups = new InspectorCard(catalogue::text("history.backups"), std::string("externaldrive.badge.checkmark"),
                                    Theme::success, s, host);
  backups->setObjectName("backupsCard");
  const auto& list = m.backups();
  if (list.empty()) {
    backups->addContent(makeTextLabel(catalogue::text("history.empty"), Theme::body, Theme::inkSecondary, s, true, backups));
  } else {
    auto* entries = new QVBoxLayout();
    entries->setSpacing(8);
    for (const BackupInfo& backup : list) {
      auto* row = new QHBoxLayout();
      row->setSpacing(8);
      auto* texts = new QVBoxLayout();
      texts->setSpacing(2);
      auto* first = new QHBoxLayout();
      first->setSpacing(6);
      // The date wraps rather than widen the pane past the panel (a long date beside the badge and the button);
      // it never grows past its one line, so the badge stays beside it.
      QLabel* date = makeTextLabel(abbreviatedDate(backup.createdAt, true), Theme::bodyMedium, Theme::ink, s, true,
                                   backups);
      date->setMaximumWidth(int(std::ceil(QFontMetricsF(date->font()).horizontalAdvance(date->text()))) + 1);
      first->addWidget(date, 1);
      // A damaged backup is only that: whether it was the first matters no more, and two badges crowd the date.
      if (backup.isOriginal && !backup.damage) {
        auto* badge = makeBackupBadge(catalogue::text("history.original"), Theme::success, s, backups);
        badge->setObjectName("originalBadge");
        first->addWidget(badge, 0, Qt::AlignTop);
      }
      if (backup.damage) {
        auto* badge = makeBackupBadge(catalogue::text("history.damaged"), Theme::danger, s, backups);
        badge->setObjectName("damagedBadge");
        first->addWidget(badge, 0, Qt::AlignTop);
      }
      first->addStretch(0);  // what the date leaves, once it stands on one line
      texts->addLayout(first);
      // A damaged backup says why in place of its item count, which it may not hold.
      QLabel* detail = backup.damage ? makeTextLabel(catalogue::backupDamageText(*backup.damage), Theme::callout,
                                                     Theme::inkSecondary, s, true, backups)
                                     : makeTextLabel(catalogue::itemCountText(backup.itemCount), Theme::callout,
                                                     Theme::inkSecondary, s, false, backups);
      detail->setObjectName(QString::fromStdString("backupDetail-" + backup.id));
      texts->addWidget(detail);
      row->addLayout(texts, 1);
      auto* restore = new ChromeButton(AppButtonKind::secondary, catalogue::text("history.restore"), backups);
      restore->setControlSize(ControlSize::small);
      restore->setColorScheme(s);
      restore->setObjectName(QString::fromStdString("restore-" + backup.id));
      restore->setEnabled(!backup.damage);  // the device service refuses it too
      connect(restore, &QAbstractButton::clicked, this, [this, backup] { askToRestore(backup); });
      row->addWidget(restore, 0, Qt::AlignVCenter);
      entries->addLayout(row);
      if (backup.id != list.back().id) entries->addWidget(new SeparatorLine(s, backups));
    }
    backups->addContentLayout(entries);
  }
  column->addWidget(backups);
}

}  // namespace gridloom
