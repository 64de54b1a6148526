/*
 * Picks, sizes, paints and announces the status pill at the bottom centre of the canvas.
 * stagePillContent chooses what the model calls for, checking in order: comparing, previewing a
 * proposal, the heat key, then the compare hint. The StagePill layer listens to the model's
 * signals. Its refresh stores the content in shown_ and drives presence_, an animated value from 0
 * to 1. paint fades and slightly scales the pill by that value. shown_ outlives the content while
 * the pill fades out, so the last pill keeps being drawn until presence_ stops.
 */
#include "Gridloom/canvas/stage_pill.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Gridloom/canvas/heat_key.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/theme.h"
#include "layout/layout_diff.h"

namespace gridloom {

namespace {

// Horizontal and vertical padding inside the capsule, and the gap between the symbol and the text.
constexpr double kPadX = 16, kPadY = 8, kSymbolGap = 6;

// The tinted pills (comparing and previewing) use the headline font; the others use the body font.
const FontToken& pillFont(const StagePillContent& content) { return content.tinted ? Theme::headline : Theme::body; }

}  // namespace

std::optional<StagePillContent> stagePillContent(const AppModel& model) {
  using K = StagePillContent::Kind;
  if (model.comparing()) return StagePillContent{K::comparing, catalogue::text("stage.compare.before"), true};
  if (model.previewTitle())
    return StagePillContent{K::previewing,
                            catalogue::text("stage.previewing", {QString::fromStdString(*model.previewTitle())}), true};
  if (model.heatOverlay()) return StagePillContent{K::heatKey, {}, false};
  // The compare hint shows only when the diff has changes and the gallery is hidden.
  if (const auto& diff = model.diff(); diff && !diff->isEmpty() && !model.showGallery())
    return StagePillContent{K::compareHint, catalogue::text("stage.compare.hint"), false};
  return std::nullopt;
}

std::string_view stagePillSymbol(StagePillContent::Kind kind) {
  switch (kind) {
    case StagePillContent::Kind::comparing:
      return "clock.arrow.trianglehead.counterclockwise.rotate.90";
    case StagePillContent::Kind::previewing:
      return "eye.fill";
    case StagePillContent::Kind::compareHint:
      return "space";
    case StagePillContent::Kind::heatKey:
      // The heat key has no symbol: its pill is drawn by the heat key code.
      break;
  }
  return {};
}

QSizeF stagePillSize(const StagePillContent& content, PhoneGeometry::Form form, const QPaintDevice* device) {
  if (content.kind == StagePillContent::Kind::heatKey) return heatKeySize(form, device);
  const QFont f = font(pillFont(content), device);
  const QFontMetricsF metrics(f);
  // The symbol is sized from the font's pixel size when one is set, otherwise from its point size.
  const QSizeF symbol = symbolSize(stagePillSymbol(content.kind), f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF());
  const double width = symbol.width() + kSymbolGap + metrics.horizontalAdvance(content.text);
  // Both sides are rounded up to whole points, and the height takes the taller of the text and the
  // symbol.
  return {std::ceil(width + 2 * kPadX), std::ceil(std::max(metrics.height(), symbol.height()) + 2 * kPadY)};
}

void drawStagePill(QPainter& painter, const QRectF& rect, const StagePillContent& content, PhoneGeometry::Form form,
                   ColorScheme scheme) {
  if (content.kind == StagePillContent::Kind::heatKey) {
    drawHeatKey(painter, rect, form, scheme);
    return;
  }
  DrawContext ctx;
  ctx.scheme = scheme;
  // Only tinted pills get the accent tint on their glass.
  const auto tint = content.tinted ? std::optional<QColor>(Theme::accent.resolve(scheme)) : std::nullopt;
  drawGlassSurface(painter, RoundedShape::capsule(rect), GlassSurface{tint, false, 0.8}, ctx);
  const QFont f = font(pillFont(content), painter.device());
  const QFontMetricsF metrics(f);
  const QColor ink = (content.tinted ? Theme::ink : Theme::inkSecondary).resolve(scheme);
  const std::string_view name = stagePillSymbol(content.kind);
  const QSizeF symbol = symbolSize(name, f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF());
  const double cy = rect.center().y();
  const double left = rect.left() + kPadX;
  drawSymbol(painter, name, QRectF(left, cy - symbol.height() / 2, symbol.width(), symbol.height()), ink,
             content.tinted ? FontWeight::semibold : FontWeight::regular);
  painter.save();
  painter.setFont(f);
  painter.setPen(ink);
  // The text fills whatever width is left after the symbol, the gap and the trailing padding.
  const QRectF text(left + symbol.width() + kSymbolGap, rect.top(), rect.right() - kPadX - left - symbol.width() - kSymbolGap,
                    rect.height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   metrics.elidedText(content.text, Qt::ElideRight, text.width() + 1));
  painter.restore();
}

namespace {
// The pill with its glass shadow, which reaches well below it: a smaller repaint left the shadow's foot behind.
QRect paintedArea(const QRectF& pill) {
  // The extra point covers anti-aliasing at the edge of the shadow.
  const double reach = kGlassSurfaceReach + 1;
  return pill.adjusted(-reach, -reach, reach, reach).toAlignedRect();
}
}  // namespace

// ---- The layer ----------------------------------------------------------------------------------------------------

StagePill::StagePill(CanvasView& canvas, AnimationDriver& driver) : OverlayLayer(canvas), presence_(driver) {
  // The pill draws the heat key itself, so the canvas must not draw it as well.
  canvas.setDrawsHeatKey(false);
  // Repaints the pill's area on every step of the presence animation.
  presence_.setOnChange([this] {
    if (const auto r = pillRect()) canvas_.update(paintedArea(*r));
  });
  AppModel& m = canvas.model();
  for (auto signal : {&AppModel::comparingChanged, &AppModel::previewTitleChanged, &AppModel::heatOverlayChanged,
                      &AppModel::derivedChanged, &AppModel::showGalleryChanged})
    connect(&m, signal, this, [this] { refresh(); });
  // The starting state is seeded so that the first refresh sees no change and does not animate.
  // jumpTo puts the pill straight into its resting presence.
  comparing_ = m.comparing();
  previewTitle_ = m.previewTitle();
  presence_.jumpTo(stagePillContent(m) ? 1 : 0);
  refresh();
}

void StagePill::refresh() {
  const AppModel& m = canvas_.model();
  // Only a change of comparing or of the preview animates; the model reports it again as a derived change, which
  // must not cut the running animation short.
  const bool animated = m.comparing() != comparing_ || m.previewTitle() != previewTitle_;
  // These are stored before anything else so the next call compares against the current state.
  comparing_ = m.comparing();
  previewTitle_ = m.previewTitle();
  const auto content = stagePillContent(m);
  const auto animation = animated ? std::optional<Animation>(Theme::press(canvas_.reduceMotion())) : std::nullopt;
  // The old rect is taken before shown_ changes, so both the old and the new areas get repainted.
  const auto old = pillRect();
  const double target = content ? 1 : 0;
  if (content) shown_ = content;  // a change of text swaps at once; entering and leaving fade
  // animateTo is called only when the target changes, so repeated refreshes do not restart a
  // running animation.
  if (presence_.target() != target) presence_.animateTo(target, animation);
  if (!content && !presence_.isAnimating()) shown_.reset();  // a fading pill keeps its last content
  if (old) canvas_.update(paintedArea(*old));
  if (const auto r = pillRect()) canvas_.update(paintedArea(*r));
}

std::optional<QRectF> StagePill::pillRect() const {
  if (!shown_) return std::nullopt;
  return rectFor(*shown_);
}

QRectF StagePill::rectFor(const StagePillContent& content) const {
  // The canvas is passed as the paint device so the font resolves as it will when painted.
  const QSizeF size = stagePillSize(content, canvas_.geometry().form, &canvas_);
  // Centred horizontally, with the pill's bottom 12 points above the canvas's bottom edge.
  return QRectF(QPointF((canvas_.width() - size.width()) / 2, canvas_.height() - 12 - size.height()), size);
}

std::vector<CanvasAccessNode> StagePill::accessNodes() const {
  const AppModel& m = canvas_.model();
  const auto content = stagePillContent(m);
  // Like paint, no node is given when there is nothing to show or no displayed layout.
  if (!content || !m.displayedLayoutRef()) return {};
  CanvasAccessNode n;
  n.key = "pill";
  n.role = QAccessible::StaticText;
  n.name = content->text;
  if (content->kind == StagePillContent::Kind::heatKey) {
    n.name = catalogue::text("heat.more");
    // The reach bar runs from easy to hard; the tablet key has none.
    if (canvas_.geometry().form == PhoneGeometry::Form::phone)
      n.description = catalogue::text("heat.easy") + QStringLiteral(" – ") + catalogue::text("heat.hard");
  }
  const QRectF widgetRect = rectFor(*content);
  // Widget coordinates are turned into stage coordinates by moving only the top-left corner; the
  // size is kept.
  n.stageRect = QRectF(canvas_.widgetToStage(widgetRect.topLeft()), widgetRect.size());
  return {std::move(n)};
}

void StagePill::paint(QPainter& painter, const CanvasView& canvas) {
  const double v = presence_.value();
  // A near-zero presence is skipped to avoid painting an invisible pill.
  if (!shown_ || v <= 0.001) return;
  if (!canvas.model().displayedLayoutRef()) return;
  // Never empty here, since shown_ was checked above.
  const auto rect = pillRect();
  painter.save();
  painter.setOpacity(painter.opacity() * std::clamp(v, 0.0, 1.0));
  const QPointF c = rect->center();
  // The pill grows from 96 % to full size as it appears. For example, v = 0.5 gives a scale of
  // 0.98 about its centre.
  const double k = 0.96 + 0.04 * v;
  painter.translate(c);
  painter.scale(k, k);
  painter.translate(-c);
  drawStagePill(painter, *rect, *shown_, canvas.geometry().form, canvas.drawContext().scheme);
  painter.restore();
}

}  // namespace gridloom
