/*
 * Covers its parent with a dimmed backdrop and draws a glass panel holding a search field, a
 * scrolling list of result rows and a footer. Typing in the field, or any of the listed model
 * signals, runs the query against a PaletteIndex that is built lazily and dropped on every model
 * change. PaletteRowList draws the results and reports hover and clicks back through setIndex and
 * runRow. Visibility follows AppModel::showPalette: appear and leave animate presence_, and
 * followPresence hides the widget only once a fade-out has finished. The field's event filter
 * turns arrows, Return and Escape into palette actions while other keys edit the query.
 */
#include "Gridloom/organise_views/command_palette.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise_views/organise_drawing.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/plain_text.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/text_drawing.h"
#include "Gridloom/style/transition_picture.h"

namespace gridloom {

using catalogue::text;

namespace {
constexpr double kListPadding = 8;
constexpr double kRowGap = 2;
constexpr double kRowBodyHeight = kRowGap + 42;  // a row of 42 points below a gap of 2
// The section title takes 8 above, 14 of text and 2 below, 24 in all.
constexpr double kSectionTitleHeight = 8 + 14 + 2;

// The rows' list with its section title and padding; no rows take the height of the "no results" line.
double rowsHeight(std::size_t n) {
  // For example, no rows gives 16 + 24 + 38 = 78, and three rows give 16 + 24 + 3 × 44 = 172.
  return 2 * kListPadding + kSectionTitleHeight + (n == 0 ? 14 + 24 : double(n) * kRowBodyHeight);
}
}  // namespace

// The rows inside the scroll view: drawn, hovered and clicked here, the state kept by the palette. The highlight
// cross-fades from row to row as it moves (hover feedback, quickAnimation); a new result list starts without a fade.
// To assistive technology a list of the result rows by title, the highlighted one selected.
class PaletteRowList : public QWidget, public AccessibleElement {
 public:
  PaletteRowList(CommandPalette& palette, AnimationDriver& driver, QWidget* parent)
      : QWidget(parent), palette_(palette), driver_(driver) {
    setObjectName(QStringLiteral("paletteRows"));
    // Tracking delivers moves with no button held, so the pointer alone can move the highlight.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::List; }
  std::vector<AccessiblePart> accessibleParts() const override {
    std::vector<AccessiblePart> parts;
    const auto& rows = palette_.results();
    for (int i = 0; i < int(rows.size()); ++i)
      parts.push_back({rows[std::size_t(i)].title, rowRect(i), QAccessible::ListItem, i == palette_.index()});
    return parts;
  }

  // Row i starts at 8 + 24 + i × 44 + 2 and is 42 high: row 0 spans 34…76, and row 1 starts at 78.
  QRectF rowRect(int row) const {
    return {kListPadding, kListPadding + kSectionTitleHeight + row * kRowBodyHeight + kRowGap,
            width() - 2 * kListPadding, kRowBodyHeight - kRowGap};
  }
  // The 2-point gaps and the space below the last row belong to no row, so those points give -1.
  int rowAt(QPointF p) const {
    for (int i = 0; i < int(palette_.results().size()); ++i)
      if (rowRect(i).contains(p)) return i;
    return -1;
  }
  // Rounded up so a fractional height never cuts off the last row's bottom pixel.
  int contentHeight() const { return int(std::ceil(rowsHeight(palette_.results().size()))); }

  // New results: every row at rest, the highlighted one fully lit.
  void resetHighlight(std::size_t rows, int index) {
    // Each result gets a fresh value, so no row carries a fade left over from an earlier list.
    lit_.clear();
    for (std::size_t i = 0; i < rows; ++i) {
      lit_.push_back(std::make_unique<AnimatedValue>(driver_, int(i) == index ? 1.0 : 0.0));
      // Any row's change repaints the whole list, since rows are drawn together in paintEvent.
      lit_.back()->setOnChange([this] { update(); });
    }
  }
  // Indexes outside the current list are ignored, so -1, or an index left from a longer earlier
  // list, does nothing.
  void moveHighlight(int from, int to) {
    if (from >= 0 && from < int(lit_.size())) lit_[std::size_t(from)]->animateTo(0, Theme::press());
    if (to >= 0 && to < int(lit_.size())) lit_[std::size_t(to)]->animateTo(1, Theme::press());
  }
  double litAmount(int row) const {
    // Clamped so a value outside 0…1 still yields a valid opacity; rows without a value count as
    // unlit.
    return row >= 0 && row < int(lit_.size()) ? std::clamp(lit_[std::size_t(row)]->value(), 0.0, 1.0) : 0.0;
  }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    const int row = rowAt(e->position());
    // Only crossing into a different row sets the index, so a highlight moved with the arrow keys
    // stays until the pointer enters another row.
    if (row >= 0 && row != hovered_) palette_.setIndex(row);
    hovered_ = row;
  }
  // Forgetting the row lets the pointer re-entering that same row highlight it again.
  void leaveEvent(QEvent*) override { hovered_ = -1; }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // runRow selects the row, then runs it, which closes the palette.
    if (const int row = rowAt(e->position()); row >= 0) palette_.runRow(row);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = systemColorScheme();
    const QColor secondary = Theme::inkSecondary.resolve(scheme);
    const QFont section = gridloom::font(Theme::captionMedium, this);
    drawTextAt(p, QPointF(kListPadding + 12, kListPadding + 8 + 11),
               palette_.query().isEmpty() ? text("cmd.suggestions") : text("cmd.results"), section, secondary);
    const auto& rows = palette_.results();
    if (rows.empty()) {
      drawTextAt(p, QPointF(kListPadding + 12, kListPadding + kSectionTitleHeight + 12 + 13),
                    text("cmd.noResults"), gridloom::font(Theme::body, this), secondary);
      return;
    }
    for (int i = 0; i < int(rows.size()); ++i) {
      const double lit = litAmount(i);
      // Cross-fade: a row mid-change is drawn twice with complementary opacities, e.g. lit 0.3
      // draws the plain look at 0.7 and the lit look at 0.3; rows at 0 or 1 are drawn once.
      if (lit < 1) {
        p.setOpacity(1 - lit);
        drawRow(p, i, false, scheme);
      }
      if (lit > 0) {
        p.setOpacity(lit);
        drawRow(p, i, true, scheme);
      }
      // Restored so the next row, and anything drawn after the loop, starts opaque.
      p.setOpacity(1);
    }
  }

 private:
  void drawRow(QPainter& p, int i, bool lit, ColorScheme scheme) const {
    const PaletteCommand& row = palette_.results()[std::size_t(i)];
    const QColor accent = Theme::accent.resolve(scheme);
    const QFont title = gridloom::font(Theme::bodyMedium, this);
    const QFont caption = gridloom::font(Theme::caption, this);
    const QRectF r = rowRect(i);
    // Only the lit look has the accent fill; the plain look draws on the transparent list.
    if (lit) p.fillPath(continuousRoundedRect(r, 10), accent);
    const QRectF tile(r.left() + 8, r.center().y() - 15, 30, 30);
    p.fillPath(continuousRoundedRect(tile, 8), lit ? whiteAt(0.2) : withAlpha(accent, 0.12));
    drawSymbol(p, row.symbol, centredBox(tile, 14), lit ? QColor(Qt::white) : accent, FontWeight::semibold);
    const double textLeft = tile.right() + 12;
    // A lit row keeps 24 points on the right for the return symbol, so its texts elide before
    // reaching it.
    const double textWidthMax = r.right() - 8 - textLeft - (lit ? 24 : 0);
    const bool hasDetail = !row.detail.isEmpty();
    // With a detail line the title sits 2 above centre and the detail 15 below it; alone, the
    // title's baseline is 4.5 below centre.
    const double titleBaseline = hasDetail ? r.center().y() - 2 : r.center().y() + 4.5;
    drawTextAt(p, QPointF(textLeft, titleBaseline), elidedPlainText(row.title, title, textWidthMax, this), title,
               lit ? QColor(Qt::white) : Theme::ink.resolve(scheme));
    if (hasDetail)
      drawTextAt(p, QPointF(textLeft, titleBaseline + 15), elidedPlainText(row.detail, caption, textWidthMax, this),
                 caption, lit ? whiteAt(0.85) : Theme::inkSecondary.resolve(scheme));
    if (lit) drawSymbol(p, "return", QRectF(r.right() - 8 - 14, r.center().y() - 6, 14, 12), whiteAt(0.8));
  }
  static QRectF centredBox(const QRectF& tile, double size) {
    return {tile.center().x() - size / 2, tile.center().y() - size / 2, size, size};
  }
  CommandPalette& palette_;
  AnimationDriver& driver_;
  std::vector<std::unique_ptr<AnimatedValue>> lit_;
  int hovered_ = -1;
};

CommandPalette::CommandPalette(AppModel& model, QWidget* parent, AnimationDriver& driver)
    : QWidget(parent), model_(model), presence_(driver) {
  // Every step of the presence animation re-evaluates the effect and visibility.
  presence_.setOnChange([this] { followPresence(); });
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  field_ = new QLineEdit(this);
  field_->setFrame(false);
  field_->setPlaceholderText(text("cmd.placeholder"));
  field_->setFont(gridloom::font(Theme::bodyLarge, this));
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Filtering the field's events is how the arrow, Return and Escape keys reach the palette before
  // the line edit sees them.
  field_->installEventFilter(this);
  followTokenColours(field_, {{QPalette::Base, Theme::surface, 0},
                              {QPalette::Text, Theme::ink},
                              {QPalette::PlaceholderText, Theme::inkTertiary}});
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);  // the field keeps the keyboard: its arrows move the highlight
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Not resizable: layoutPanel sizes the list itself from the results area and the scroll bar.
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  list_ = new PaletteRowList(*this, driver, scroll_->viewport());
  scroll_->setWidget(list_);
  list_->setAutoFillBackground(false);

  connect(field_, &QLineEdit::textChanged, this, [this] {
    // A new query starts with the first row highlighted; refresh then lights that row in the new
    // list.
    index_ = 0;
    refresh();
  });
  connect(&model_, &AppModel::showPaletteChanged, this, [this] {
    if (model_.showPalette())
      appear();
    else
      leave();
  });
  // The rows follow every change of the model while open: each change the catalogue reads drops the index.
  const auto modelChanged = [this] {
    // Dropping the index makes the next refresh rebuild it from the current model; while hidden
    // nothing is searched until appear refreshes.
    search_.reset();
    if (isVisible()) refresh();
  };
  for (auto signal : {&AppModel::derivedChanged, &AppModel::selectionChanged, &AppModel::heatOverlayChanged,
                      &AppModel::stageModeChanged, &AppModel::undoStackChanged, &AppModel::redoStackChanged,
                      &AppModel::undoLabelsChanged, &AppModel::redoLabelsChanged})
    connect(&model_, signal, this, modelChanged);
  // The parent's resize events reach eventFilter, which keeps the palette covering it.
  if (parent) parent->installEventFilter(this);
  hide();
  // A palette made while showPalette is already true opens at once.
  if (model_.showPalette()) appear();
}

void CommandPalette::open() { model_.setShowPalette(true); }
void CommandPalette::close() { model_.setShowPalette(false); }

// For example: n = 0 gives max(80, 78) = 80; n = 1 gives max(80, 84) = 84; n = 2 gives max(126,
// 128) = 128; n = 3 gives 172 both ways; n = 9 gives 448, capped at 400.
double CommandPalette::resultsHeight(std::size_t n) {
  // The rows' 2-point gaps make one or two rows a few points taller than the rule's figure: the area holds them
  // whole rather than scroll them by those few points.
  return std::min(std::max(double(std::max<std::size_t>(n, 1)) * kRowHeight + 34, std::ceil(rowsHeight(n))), 400.0);
}

QString CommandPalette::query() const { return field_->text(); }
void CommandPalette::setQuery(const QString& text) { field_->setText(text); }

ColorScheme CommandPalette::scheme() const { return systemColorScheme(); }

void CommandPalette::appear() {
  // The seed is typed once; the next opening starts empty.
  const QString seed = QString::fromStdString(model_.paletteSeed());
  model_.setPaletteSeed({});
  // Blocked so setting the seed does not fire textChanged; the index reset and refresh below do
  // that work once.
  field_->blockSignals(true);
  field_->setText(seed);
  field_->blockSignals(false);
  index_ = 0;
  search_.reset();
  if (parentWidget()) setGeometry(parentWidget()->rect());
  refresh();
  setEnabled(true);
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  // Only a hidden palette restarts from 0; reopening during a fade-out continues from the current
  // value.
  if (!isVisible()) presence_.jumpTo(0);
  show();
  raise();
  presence_.animateTo(1, Theme::press(reduceMotionEnabled()));
  followPresence();
  // The field takes the keyboard once the overlay is on screen.
  QTimer::singleShot(60, field_, [f = field_] { f->setFocus(Qt::OtherFocusReason); });
  // Focus is taken now and again after the delay; the field as the timer's context means the
  // delayed call is dropped if the field is gone.
  field_->setFocus(Qt::OtherFocusReason);
}

void CommandPalette::leave() {
  // The index is dropped even if the palette is already hidden, so the next opening searches the
  // current model.
  search_.reset();
  if (!isVisible()) return;
  // Leaving, it takes no more input; disabling hands the keyboard on as hiding would.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setEnabled(false);
  presence_.animateTo(0, Theme::press(reduceMotionEnabled()));
  followPresence();
}

void CommandPalette::followPresence() {
  const double v = std::clamp(presence_.value(), 0.0, 1.0);
  // Hidden only when the property is false, the animation has stopped and the value has reached 0,
  // so reopening mid-fade keeps it on screen.
  if (!model_.showPalette() && !presence_.isAnimating() && v <= 0) {
    setGraphicsEffect(nullptr);
    hide();
    return;
  }
  if (v >= 1 && !presence_.isAnimating()) {
    setGraphicsEffect(nullptr);  // at rest it draws itself, not through a picture
    return;
  }
  auto* effect = dynamic_cast<TransitionEffect*>(graphicsEffect());
  if (!effect) {
    effect = new TransitionEffect(this);
    setGraphicsEffect(effect);
  }
  // The scale runs from 0.98 to 1 as v goes from 0 to 1, about the top centre: at v = 0.5 it is
  // 0.99.
  effect->setLook(0.98 + 0.02 * v, QPointF(width() / 2.0, 0), v);
}

void CommandPalette::refresh() {
  if (!search_) search_ = std::make_unique<PaletteIndex>(model_);
  const QByteArray q = field_->text().toUtf8();
  // The query goes in as UTF-8, and at most kPaletteRowLimit rows come back.
  results_ = search_->results(std::string_view(q.constData(), std::size_t(q.size())), kPaletteRowLimit);
  // The highlight is rebuilt with index_ lit; an index past the new list lights no row.
  list_->resetHighlight(results_.size(), index_);
  layoutPanel();
  list_->update();
  update();
}

QRectF CommandPalette::panelRect() const {
  // Search row, divider, results area, divider, footer, top to bottom.
  const double h = searchRowHeight_ + 1 + resultsHeight(results_.size()) + 1 + footerHeight_;
  return {(width() - kPanelWidth) / 2, kPanelTop, kPanelWidth, h};
}

void CommandPalette::layoutPanel() {
  const QFontMetricsF fieldMetrics(field_->font());
  const double symbolHeight = 20;  // the title-3 size of the "command" symbol
  // The field's line height plus 6, or the 20-point symbol if taller, rounded up, plus 14 above
  // and 14 below.
  searchRowHeight_ = std::ceil(std::max(fieldMetrics.height() + 6, symbolHeight)) + 28;
  footerHeight_ = std::ceil(QFontMetricsF(gridloom::font(Theme::caption, this)).height()) + 16;
  const QRectF panel = panelRect();
  // The field starts after a 16-point inset, the 20-point symbol and a 12-point gap.
  const double fieldLeft = panel.left() + 16 + symbolHeight + 12;
  field_->setGeometry(QRectF(fieldLeft, panel.top() + 14, panel.right() - 16 - fieldLeft, searchRowHeight_ - 28)
                          .toAlignedRect());
  const QRectF results(panel.left(), panel.top() + searchRowHeight_ + 1, panel.width(), resultsHeight(results_.size()));
  scroll_->setGeometry(results.toAlignedRect());
  // The viewport's own size lags behind its new geometry until the next layout pass: size the rows from the frame.
  const int visible = int(results.height());
  const bool scrolls = list_->contentHeight() > visible;
  // When the rows overflow, the list narrows by the scroll bar's width so rows are not drawn under
  // it.
  const int bar = scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
  // At least the visible height, so the list fills the area even with few rows.
  list_->resize(int(results.width()) - bar, std::max(list_->contentHeight(), visible));
}

void CommandPalette::setIndex(int index) {
  // An unchanged index returns early, so no fade restarts on the same row.
  if (index == index_) return;
  list_->moveHighlight(index_, index);
  index_ = index;
  if (index_ >= 0 && index_ < int(results_.size())) {
    const QRect r = list_->rowRect(index_).toAlignedRect();
    // A vertical margin of half a row plus 2 scrolls the whole highlighted row into view.
    scroll_->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + 2);
  }
  list_->update();
}

double CommandPalette::rowHighlight(int row) const { return list_->litAmount(row); }

void CommandPalette::moveHighlight(int delta) {
  const int n = int(results_.size());
  // The index stays in 0…n − 1: with no results both directions give 0; at the last row, down
  // stays put.
  setIndex(delta > 0 ? std::min(index_ + 1, std::max(n - 1, 0)) : std::max(index_ - 1, 0));
}

void CommandPalette::run() {
  // Nothing runs when the index is outside the list, e.g. with no results.
  if (index_ < 0 || index_ >= int(results_.size())) return;
  // Copied out first: closing and performing the action emit model signals that can refresh the
  // list and replace results_.
  const PaletteAction action = results_[std::size_t(index_)].action;
  close();
  performPaletteAction(action, model_);
}

void CommandPalette::runRow(int row) {
  setIndex(row);
  run();
}

void CommandPalette::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The backdrop dims the parent with 18 % black beneath the panel.
  p.fillRect(rect(), blackAt(0.18));
  const QRectF panel = panelRect();
  DrawContext ctx;
  ctx.scheme = scheme();
  drawGlassSurface(p, RoundedShape{panel, 22}, GlassSurface{std::nullopt, false, 0.94}, ctx);
  const QColor secondary = Theme::inkSecondary.resolve(ctx.scheme);
  // The 20-point command symbol is centred vertically in the search row.
  drawSymbol(p, "command", QRectF(panel.left() + 16, panel.top() + searchRowHeight_ / 2 - 10, 20, 20), secondary,
             FontWeight::medium);
  const QColor divider = dividerColor(ctx.scheme);
  const double d1 = panel.top() + searchRowHeight_;
  const double d2 = d1 + 1 + resultsHeight(results_.size());
  p.fillRect(QRectF(panel.left(), d1, panel.width(), 1), divider);
  p.fillRect(QRectF(panel.left(), d2, panel.width(), 1), divider);
  drawTextAt(p, QPointF(panel.left() + 16, d2 + 1 + 8 + 11), text("cmd.footer"), gridloom::font(Theme::caption, this),
                secondary);
}

void CommandPalette::mousePressEvent(QMouseEvent* event) {
  // The backdrop closes; the panel swallows its own clicks.
  if (!panelRect().contains(event->position())) close();
}

void CommandPalette::keyPressEvent(QKeyEvent* event) {
  // Escape also closes when the palette itself, not the field, has the keyboard.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
  // Both the cover and the panel layout follow the parent's new size.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    layoutPanel();
  } else if (watched == field_ && event->type() == QEvent::ShortcutOverride &&
             static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Accepting the override delivers Escape to the field as a key press, whose case below closes
    // the palette.
    event->accept();  // Escape closes the palette, not whatever else lies under it
    return true;
  } else if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      // Returning true keeps these keys from the line edit, so Up and Down never move its cursor.
      case Qt::Key_Down: moveHighlight(1); return true;
      case Qt::Key_Up: moveHighlight(-1); return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: run(); return true;
      case Qt::Key_Escape: close(); return true;
      default: break;
    }
  }
  // Everything else goes on to the watched object unchanged.
  return QWidget::eventFilter(watched, event);
}

}  // namespace gridloom
