/*
 * Draws the add-page card over the canvas, highlights it while an item drag hovers its drop
 * target, and turns a click on it into one AddPage edit. The constructor subscribes to the model's
 * hover and drag signals, and refresh() repaints only the card's area when the highlight actually
 * flips. Painting, the accessibility node and hit testing all read the card's rectangle from the
 * canvas's stage layout on each call, so they do nothing while the layout has no card. A left
 * press must land on the card, and the release must land on it too, before a page is added.
 */
#include "Gridloom/canvas/add_page_card.h"

#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <utility>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/theme.h"
#include "layout/layout_edit.h"

namespace gridloom {

// The card's target is the container slot one past the last page: with 4 pages in the draft, the
// hover must equal PageAt{4}. With no draft the count is 0.
bool addPageCardHighlighted(const AppModel& model) {
  const auto& hover = model.hoverTarget();
  // The card is lit only during a drag that has a hover target.
  if (!hover || !model.isDragging()) return false;
  const int count = model.draft() ? static_cast<int>(model.draft()->pages.size()) : 0;
  return *hover == DropTarget{drop_target::InContainer{container::PageAt{count}}};
}

void addPageAtEnd(AppModel& model) {
  const std::vector<LayoutEdit> edits{edit::AddPage{}};
  // The undo label comes from the same edit list that is applied.
  model.applyEdits(edits, catalogue::editLabel(edits).toStdString());
}

AddPageCard::AddPageCard(CanvasView& canvas) : OverlayLayer(canvas) {
  // This layer draws the card, so the canvas must not draw its own outline as well.
  canvas.setDrawsAddPageCard(false);
  for (auto signal : {&AppModel::hoverTargetChanged, &AppModel::dragIDsChanged, &AppModel::dragLibraryChanged})
    connect(&canvas.model(), signal, this, [this] { refresh(); });
  // Seeds the cached state so the first refresh compares against the real current highlight.
  lit_ = addPageCardHighlighted(canvas.model());
}

void AddPageCard::refresh() {
  const bool lit = addPageCardHighlighted(canvas_.model());
  // std::exchange stores the new state and returns the old one; if nothing changed, no repaint is
  // requested.
  if (lit == std::exchange(lit_, lit)) return;
  // The border is stroked inside the card's edge.
  if (const auto& card = canvas_.stageLayout().addPageCard) canvas_.updateStageArea(card->adjusted(-1, -1, 1, 1));
}

void AddPageCard::paintStage(QPainter& painter, const CanvasView& canvas, const QRectF& stageRect) {
  const auto& card = canvas.stageLayout().addPageCard;
  if (!card || !card->intersects(stageRect)) return;
  const ColorScheme scheme = canvas.drawContext().scheme;
  const bool lit = addPageCardHighlighted(canvas.model());
  QColor color = lit ? Theme::accent.resolve(scheme) : Theme::inkSecondary.resolve(scheme);
  QColor border = color;
  if (!lit) border.setAlphaF(border.alphaF() * 0.5);
  // Dash lengths are divided by the width so they stay 6 and 5 points: a lit width of 2 gives {3,
  // 2.5}.
  const double width = lit ? 2 : 1;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Dashes of 6 points with gaps of 5, in units of the pen width.
  strokeInside(painter, RoundedShape{*card, canvas.stageLayout().addPageRadius}, width, border,
               {6 / width, 5 / width});
  // The label: the plus (title-2 size, medium) over "Add Page", 8 points apart, centred.
  const QFont labelFont = font(Theme::bodyMedium, painter.device());
  const QFontMetricsF metrics(labelFont);
  const QSizeF symbol = symbolSize("plus", 17);
  // The plus, an 8-point gap and one text line form a block whose middle sits on the card's
  // centre, so top = centre.y − height / 2.
  const double height = symbol.height() + 8 + metrics.height();
  const QPointF c = card->center();
  const double top = c.y() - height / 2;
  drawSymbol(painter, "plus", QRectF(c.x() - symbol.width() / 2, top, symbol.width(), symbol.height()), color,
             FontWeight::medium);
  painter.setFont(labelFont);
  painter.setPen(color);
  painter.drawText(QRectF(card->left(), top + symbol.height() + 8, card->width(), metrics.height()),
                   Qt::AlignCenter | Qt::TextSingleLine, catalogue::text("canvas.addPage"));
  painter.restore();
}

std::vector<CanvasAccessNode> AddPageCard::accessNodes() const {
  const auto& card = canvas_.stageLayout().addPageCard;
  if (!card) return {};
  CanvasAccessNode n;
  n.key = "add-page";
  n.name = catalogue::text("canvas.addPage");
  n.stageRect = *card;
  n.actions << QAccessibleActionInterface::pressAction();
  // The QPointer makes the action do nothing once the model is gone.
  n.perform = [m = QPointer<AppModel>(&canvas_.model())](const QString&) {
    if (m) addPageAtEnd(*m);
  };
  return {std::move(n)};
}

bool AddPageCard::onCard(const QPointF& widgetPoint) const {
  const auto& card = canvas_.stageLayout().addPageCard;
  // The widget point is mapped to stage space before it is tested against the card.
  return card && containsHalfOpen(*card, canvas_.widgetToStage(widgetPoint));
}

bool AddPageCard::mousePress(CanvasView&, QMouseEvent* event) {
  // Other buttons and points off the card return false, so this layer does not take the event.
  if (event->button() != Qt::LeftButton || !onCard(event->position())) return false;
  pressed_ = true;
  return true;
}

bool AddPageCard::mouseRelease(CanvasView&, QMouseEvent* event) {
  // A release is taken only after a press that this layer took.
  if (!pressed_ || event->button() != Qt::LeftButton) return false;
  pressed_ = false;
  // A button: the click counts only when released over it.
  if (onCard(event->position())) addPageAtEnd(canvas_.model());
  return true;
}

}  // namespace gridloom
