/*
 * A command palette overlay: a widget that covers its parent, dims it, and draws a glass panel
 * holding a search field, a scrolling list of result rows and a footer. The model's showPalette
 * flag drives visibility: open and close only set that flag, and the showPaletteChanged handler
 * calls appear or hide. Each text change, and each watched model signal while the palette is
 * visible, calls refresh, which recomputes results_ through paletteResults and then places the
 * field and scroll area inside panelRect. PaletteRowList draws from the palette's results_ and
 * index_ and sends hover and clicks back through setIndex and runRow, while keys reach the palette
 * through an event filter on the field.
 */
#include "Gridloom/organise/views/command_palette.h"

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
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/organise/views/organise_drawing.h"
#include "Gridloom/style/text_drawing.h"

namespace gridloom {

using catalogue::text;

namespace {
// Row geometry in points, shared by rowRect, contentHeight and painting.
constexpr double kListPadding = 8;
constexpr double kRowGap = 2;
// Each row slot is 44 high, and its first 2 points are the gap above the row.
constexpr double kRowBodyHeight = kRowGap + 42;  // a row of 42 points below a gap of 2
// The section title band: 8, 14 and 2 points, 24 in all.
constexpr double kSectionTitleHeight = 8 + 14 + 2;
}  // namespace

// The rows inside the scroll view: drawn, hovered and clicked here, the state kept by the palette.
class PaletteRowList : public QWidget {
 public:
  // Tracks the mouse even with no button held, so hovering can move the highlight.
  PaletteRowList(CommandPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  // Set by refresh before each repaint.
  ColorScheme scheme = ColorScheme::light;

  // Row i sits below the padding and section title: row 0 starts at 8 + 24 + 2 = 34 and is 42
  // high, row 1 starts at 78.
  QRectF rowRect(int row) const {
    return {kListPadding, kListPadding + kSectionTitleHeight + row * kRowBodyHeight + kRowGap,
            width() - 2 * kListPadding, kRowBodyHeight - kRowGap};
  }
  // A linear scan over the rows; -1 when the point falls in a gap or outside every row.
  int rowAt(QPointF p) const {
    for (int i = 0; i < int(palette_.results().size()); ++i)
      if (rowRect(i).contains(p)) return i;
    return -1;
  }
  // With no results the body is 38 points for the message; 3 rows give ceil(16 + 24 + 132) = 172.
  int contentHeight() const {
    const auto n = palette_.results().size();
    const double body = n == 0 ? 14 + 24 : n * kRowBodyHeight;
    return int(std::ceil(2 * kListPadding + kSectionTitleHeight + body));
  }

 protected:
  // Only entering a different row moves the highlight, so a mouse resting inside a row does not
  // undo keyboard moves.
  void mouseMoveEvent(QMouseEvent* e) override {
    const int row = rowAt(e->position());
    if (row >= 0 && row != hovered_) palette_.setIndex(row);
    hovered_ = row;
  }
  // Resetting hovered_ lets re-entering the same row highlight it again.
  void leaveEvent(QEvent*) override { hovered_ = -1; }
  // Only left clicks that land on a row run it.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    if (const int row = rowAt(e->position()); row >= 0) palette_.runRow(row);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::ink.resolve(scheme);
    const QColor secondary = Theme::inkSecondary.resolve(scheme);
    const QColor accent = Theme::accent.resolve(scheme);
    const QFont section = gridloom::font(Theme::captionMedium, this);
    // The title reads suggestions for an empty query and results otherwise.
    drawTextAt(p, QPointF(kListPadding + 12, kListPadding + 8 + 11),
               palette_.query().isEmpty() ? text("cmd.suggestions") : text("cmd.results"), section, secondary);
    const auto& rows = palette_.results();
    if (rows.empty()) {
      drawTextAt(p, QPointF(kListPadding + 12, kListPadding + kSectionTitleHeight + 12 + 13),
                    text("cmd.noResults"), gridloom::font(Theme::body, this), secondary);
      return;
    }
    const QFont title = gridloom::font(Theme::bodyMedium, this);
    const QFont caption = gridloom::font(Theme::caption, this);
    for (int i = 0; i < int(rows.size()); ++i) {
      const QRectF r = rowRect(i);
      // The highlighted row is filled with the accent, and its tile, symbol and text switch to
      // white tints.
      const bool lit = i == palette_.index();
      if (lit) p.fillPath(continuousRoundedRect(r, 10), accent);
      const QRectF tile(r.left() + 8, r.center().y() - 15, 30, 30);
      p.fillPath(continuousRoundedRect(tile, 8), lit ? whiteAt(0.2) : withAlpha(accent, 0.12));
      drawSymbol(p, rows[i].symbol, centredBox(tile, 14), lit ? QColor(Qt::white) : accent, FontWeight::semibold);
      const double textLeft = tile.right() + 12;
      // The highlighted row keeps 24 points free on the right for the return symbol.
      const double textWidthMax = r.right() - 8 - textLeft - (lit ? 24 : 0);
      const bool hasDetail = !rows[i].detail.isEmpty();
      // With a detail line the title baseline moves up to make room for it; without one it sits at
      // centre + 4.5.
      const double titleBaseline = hasDetail ? r.center().y() - 2 : r.center().y() + 4.5;
      drawTextAt(p, QPointF(textLeft, titleBaseline), elidedPlainText(rows[i].title, title, textWidthMax, this),
                    title, lit ? QColor(Qt::white) : ink);
      if (hasDetail)
        drawTextAt(p, QPointF(textLeft, titleBaseline + 15),
                      elidedPlainText(rows[i].detail, caption, textWidthMax, this), caption,
                      lit ? whiteAt(0.85) : secondary);
      if (lit) drawSymbol(p, "return", QRectF(r.right() - 8 - 14, r.center().y() - 6, 14, 12), whiteAt(0.8));
    }
  }

 private:
  // A size × size square centred in the tile.
  static QRectF centredBox(const QRectF& tile, double size) {
    return {tile.center().x() - size / 2, tile.center().y() - size / 2, size, size};
  }
  CommandPalette& palette_;
  int hovered_ = -1;
};

CommandPalette::CommandPalette(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  // The field's event filter takes the arrow keys, Return, Enter and Escape before the line edit
  // sees them.
  field_ = new QLineEdit(this);
  field_->setFrame(false);
  field_->setPlaceholderText(text("cmd.placeholder"));
  field_->setFont(gridloom::font(Theme::bodyLarge, this));
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  field_->installEventFilter(this);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Not resizable with the widget: layoutPanel sizes the list itself.
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  list_ = new PaletteRowList(*this, scroll_->viewport());
  scroll_->setWidget(list_);
  list_->setAutoFillBackground(false);

  // Typing resets the highlight to the first row.
  connect(field_, &QLineEdit::textChanged, this, [this] {
    index_ = 0;
    refresh();
  });
  connect(&model_, &AppModel::showPaletteChanged, this, [this] { model_.showPalette() ? appear() : hide(); });
  // The rows follow every change of the model while open.
  connect(&model_, &AppModel::derivedChanged, this, [this] { if (isVisible()) refresh(); });
  connect(&model_, &AppModel::selectionChanged, this, [this] { if (isVisible()) refresh(); });
  connect(&model_, &AppModel::heatOverlayChanged, this, [this] { if (isVisible()) refresh(); });
  connect(&model_, &AppModel::stageModeChanged, this, [this] { if (isVisible()) refresh(); });
  connect(&model_, &AppModel::undoStackChanged, this, [this] { if (isVisible()) refresh(); });
  // Watching the parent lets the overlay follow its resizes through eventFilter.
  if (parent) parent->installEventFilter(this);
  // Starts hidden, then appears at once if the model already asks for the palette.
  hide();
  if (model_.showPalette()) appear();
}

// open and close only change the model flag; the showPaletteChanged handler does the showing and
// hiding.
void CommandPalette::open() { model_.setShowPalette(true); }
void CommandPalette::close() { model_.setShowPalette(false); }

// The results area is as tall as at least one row plus 34, capped at 400.
double CommandPalette::resultsHeight(std::size_t n) {
  return std::min(double(std::max<std::size_t>(n, 1)) * kRowHeight + 34, 400.0);
}

QString CommandPalette::query() const { return field_->text(); }
void CommandPalette::setQuery(const QString& text) { field_->setText(text); }

// Follows the system colour scheme on each call.
ColorScheme CommandPalette::scheme() const { return systemColorScheme(); }

void CommandPalette::appear() {
  // The seed is typed once; the next opening starts empty.
  const QString seed = QString::fromStdString(model_.paletteSeed());
  model_.setPaletteSeed({});
  // Blocking signals keeps the seed from running the textChanged handler; refresh below runs once
  // instead.
  field_->blockSignals(true);
  field_->setText(seed);
  field_->blockSignals(false);
  index_ = 0;
  // The overlay covers the whole parent.
  if (parentWidget()) setGeometry(parentWidget()->rect());
  refresh();
  show();
  raise();
  // The field takes the keyboard once the overlay is on screen.
  QTimer::singleShot(60, field_, [f = field_] { f->setFocus(Qt::OtherFocusReason); });
  // Focus is also asked for at once, before the delayed call.
  field_->setFocus(Qt::OtherFocusReason);
}

void CommandPalette::refresh() {
  // The query goes to paletteResults as UTF-8 bytes; q keeps them alive for the string_view during
  // the call.
  const QByteArray q = field_->text().toUtf8();
  results_ = paletteResults(std::string_view(q.constData(), std::size_t(q.size())), model_, kPaletteRowLimit);
  list_->scheme = scheme();
  // Layout must follow every new result set, since the panel height depends on the row count.
  layoutPanel();
  list_->update();
  update();
}

QRectF CommandPalette::panelRect() const {
  // Search row, divider, results, divider and footer, stacked; the panel is centred horizontally
  // at kPanelTop.
  const double h = searchRowHeight_ + 1 + resultsHeight(results_.size()) + 1 + footerHeight_;
  return {(width() - kPanelWidth) / 2, kPanelTop, kPanelWidth, h};
}

void CommandPalette::layoutPanel() {
  const QFontMetricsF fieldMetrics(field_->font());
  const double symbolHeight = 20;  // the title-3 size of the "command" symbol
  // The search row is the taller of the field's text height plus 6 and the 20-point symbol,
  // rounded up, plus 28 of padding.
  searchRowHeight_ = std::ceil(std::max(fieldMetrics.height() + 6, symbolHeight)) + 28;
  footerHeight_ = std::ceil(QFontMetricsF(gridloom::font(Theme::caption, this)).height()) + 16;
  const QRectF panel = panelRect();
  // The field starts after a 16-point margin, the symbol and a 12-point gap.
  const double fieldLeft = panel.left() + 16 + symbolHeight + 12;
  field_->setGeometry(QRectF(fieldLeft, panel.top() + 14, panel.right() - 16 - fieldLeft, searchRowHeight_ - 28)
                          .toAlignedRect());
  // A transparent base lets the glass panel show through the field.
  QPalette pal = field_->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, Theme::ink.resolve(scheme()));
  pal.setColor(QPalette::PlaceholderText, Theme::inkTertiary.resolve(scheme()));
  field_->setPalette(pal);
  const QRectF results(panel.left(), panel.top() + searchRowHeight_ + 1, panel.width(), resultsHeight(results_.size()));
  scroll_->setGeometry(results.toAlignedRect());
  // The viewport's own size lags behind its new geometry until the next layout pass: size the rows from the frame.
  const int visible = int(results.height());
  // The scroll bar's width is taken from the list only when the content overflows, and the list is
  // never shorter than the visible area.
  const bool scrolls = list_->contentHeight() > visible;
  const int bar = scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
  list_->resize(int(results.width()) - bar, std::max(list_->contentHeight(), visible));
}

void CommandPalette::setIndex(int index) {
  // Returning early when the index is unchanged spares a scroll and a repaint on every mouse move.
  if (index == index_) return;
  index_ = index;
  // Only an index inside the results is scrolled to, with a vertical margin of half the row height
  // plus 2.
  if (index_ >= 0 && index_ < int(results_.size())) {
    const QRect r = list_->rowRect(index_).toAlignedRect();
    scroll_->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + 2);
  }
  list_->update();
}

// Clamps the new index to 0..n-1; with no results it stays at 0.
void CommandPalette::moveHighlight(int delta) {
  const int n = int(results_.size());
  setIndex(delta > 0 ? std::min(index_ + 1, std::max(n - 1, 0)) : std::max(index_ - 1, 0));
}

void CommandPalette::run() {
  // The action is copied out first, and the palette is closed before the action runs on the model.
  if (index_ < 0 || index_ >= int(results_.size())) return;
  const PaletteAction action = results_[std::size_t(index_)].action;
  close();
  performPaletteAction(action, model_);
}

// Highlights the row before running it, so run reads that row.
void CommandPalette::runRow(int row) {
  setIndex(row);
  run();
}

void CommandPalette::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Dims the whole parent behind the panel.
  p.fillRect(rect(), blackAt(0.18));
  const QRectF panel = panelRect();
  DrawContext ctx;
  ctx.scheme = scheme();
  drawGlassSurface(p, RoundedShape{panel, 22}, GlassSurface{std::nullopt, false, 0.94}, ctx);
  const QColor secondary = Theme::inkSecondary.resolve(ctx.scheme);
  drawSymbol(p, "command", QRectF(panel.left() + 16, panel.top() + searchRowHeight_ / 2 - 10, 20, 20), secondary,
             FontWeight::medium);
  const QColor divider = dividerColor(ctx.scheme);
  // Dividers sit below the search row and below the results, matching the 1-point gaps in
  // panelRect.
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

// Escape closes the palette when it has focus itself; other keys go to the base class.
void CommandPalette::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
  // Keeps the overlay the size of its parent and lays the panel out again.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    layoutPanel();
  } else if (watched == field_ && event->type() == QEvent::ShortcutOverride &&
             static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();  // Escape closes the palette, not whatever else lies under it
    return true;
  } else if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys, Return, Enter and Escape are consumed here; every other key goes on to the line
    // edit.
    switch (key->key()) {
      case Qt::Key_Down: moveHighlight(1); return true;
      case Qt::Key_Up: moveHighlight(-1); return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: run(); return true;
      case Qt::Key_Escape: close(); return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace gridloom
