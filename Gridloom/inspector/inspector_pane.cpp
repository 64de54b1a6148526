/*
 * Carries the state every inspector pane shares and a rebuild that swaps in fresh content built by
 * the subclass's build. Focus moves to the matching control of the new content, and old content is
 * removed from the tree at once but deleted later. It also provides the link-style button and the
 * name lookup and change lines taken from the model.
 */
#include "Gridloom/inspector/inspector_pane.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "Gridloom/model/app_model.h"
#include "Gridloom/style/focus_succession.h"
#include "Gridloom/style/text_drawing.h"
#include "layout/layout_diff.h"

namespace gridloom {

InspectorPane::InspectorPane(AppModel& model, SchemeChoice scheme, QWidget* parent)
    : QWidget(parent), model_(model), scheme_(scheme) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
}

InspectorPane::~InspectorPane() {
  // An entry whose deferred deletion has already run is null, and deleting null does nothing.
  for (const QPointer<QWidget>& w : discarded_) delete w.data();
}

void InspectorPane::rebuild() {
  auto* root = static_cast<QVBoxLayout*>(layout());
  QWidget* old = content_;
  // The keyboard stays where it was: on the new content's control that stands where the focused one stood.
  const FocusPlace focus = FocusPlace::in(old);
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  build(content_, column);
  while (root->count() > 0) delete root->takeAt(0);  // the old content and stretch
  root->addWidget(content_);
  root->addStretch(1);
  // The new content is shown and laid out first so that the focused control can be matched by
  // position; a hidden pane has nothing to restore focus to.
  if (focus.holdsFocus() && isVisible()) {
    content_->show();
    root->activate();
    focus.restore(content_);
  }
  if (old) {
    // Out of the tree at once (so nothing finds it any more), deleted once the current event is done.
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
    // Entries that are already deleted are pruned, so the list only holds contents still waiting.
    std::erase_if(discarded_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    discarded_.emplace_back(old);
  }
}

LinkButton::LinkButton(const QString& title, const FontToken& font, SchemeChoice scheme, QWidget* parent)
    : QAbstractButton(parent), font_(font), scheme_(scheme) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
  const QFontMetricsF m(gridloom::font(font_));
  // The size is the text's advance and the font's line height, rounded up so the last pixel is not
  // clipped.
  return QSize(int(std::ceil(m.horizontalAdvance(text()))), int(std::ceil(m.height())));
}

void LinkButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  QColor c = Theme::accent.resolve(resolveScheme(scheme_));
  // While pressed the link is drawn at 70% alpha as feedback.
  if (isDown()) c.setAlphaF(0.7);
  p.setPen(c);
  const QFont f = gridloom::font(font_);
  // Text is placed on its baseline, one ascent down, so it fills the sizeHint box from the top.
  drawTextRun(p, QPointF(0, QFontMetricsF(f).ascent()), text(), f, false);
}

NameLookup modelNames(const AppModel& model) {
  // The model is captured by reference, so the lookup must not be called after the model is gone.
  return [&model](const ItemID& id) { return QString::fromStdString(model.itemName(id)); };
}

std::vector<QString> diffLines(const AppModel& model) { return diffLines(model.diff(), modelNames(model)); }

}  // namespace gridloom
