/*
 * Shows the review step as one centred row: a drawn before-and-after pair of small phones beside a
 * fixed-width panel that lists the pending changes and ends in Cancel and Apply. PhonePair and
 * ReviewContent each read the model directly and redraw or rebuild when its signals fire.
 * ReviewContent turns a ReviewPresentation into FormSection rows and hands them to ReviewForm.
 * ReviewForm computes every rectangle in relayout and paints from that cache, so the only real
 * child widgets it has are the two bank buttons. ReviewScene passes its default and cancel actions
 * to the panel's press methods.
 */
#include "Gridloom/flows/review_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Gridloom/flows/sheet_colours.h"
#include "Gridloom/inspector/problem_row.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/mini_phone.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

using sheet_colours::kDark;
using sheet_colours::ink;
using sheet_colours::secondary;

// Builds a label in the sheet font whose colour comes from the palette's WindowText role; the
// parent owns the returned label.
QLabel* plainLabel(const FontToken& token, const QColor& color, double tracking, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // device names are outside text
  label->setFont(sheetFont(token, tracking));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// The small phones of the pair.
constexpr double kPairShift = 120;
// The After group sits kPairShift to the right of the Before group and kAfterDrop lower; sizeHint
// adds the drop at both top and bottom so the pair's visual middle stays on the widget's centre.
constexpr double kAfterDrop = 40;
constexpr double kLabelGap = 8;
// The After phone's shadow (radius 30, 20 down) reaches three blur deviations past the phone; the widget keeps that
// room on its right and below, so the shadow fades out instead of ending at the widget's edge.
const ShadowSpec kAfterShadow{blackAt(0.5), 30, QPointF(0, 20)};
// The shadow radius of 30 is taken as a blur deviation of 15, so 15 × 3 + 2 gives a reach of 47
// points.
constexpr double kShadowReach = 30.0 / 2 * 3 + 2;
// The shadow has no horizontal offset, so the right side needs exactly the reach; the room below
// is worked out separately in shadowRoomBelow because the After label already covers part of it.
constexpr double kShadowRoomRight = kShadowReach;

struct PairGroup {
  QSizeF phone;
  double labelHeight = 0;
  QSizeF size() const { return {phone.width(), phone.height() + kLabelGap + labelHeight}; }
};

}  // namespace

// ---- PhonePair ----

PhonePair::PhonePair(AppModel& model, const IconSource& icons, QWidget* parent)
    : QWidget(parent), model_(model), icons_(icons) {
  setAccessibleName(QString());
  // Clicks pass through to whatever lies beneath, and the fixed size policy makes the row give the
  // pair exactly its sizeHint.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Each of these changes can change which groups exist or what the phones show, so each one
  // reruns the size negotiation as well as the repaint.
  for (auto signal : {&AppModel::draftChanged, &AppModel::baselineLayoutChanged, &AppModel::derivedChanged})
    connect(&model, signal, this, [this] {
      updateGeometry();
      update();
    });
}

// The pair's own size, as the layout sees it: the larger group plus the room the After group is pushed into.
// The widget is taller by the After group's drop on both edges, so that nothing is cut while the pair stays centred.
QSize PhonePair::sizeHint() const {
  const DeviceProfile profile = model_.deviceProfile();
  const QSizeF before = miniPhoneSize(profile, sheetPhoneScale(profile, 0.39, 0.234));
  const QSizeF after = miniPhoneSize(profile, sheetPhoneScale(profile, 0.5, 0.3));
  const double label = QFontMetricsF(gridloom::font(Theme::headline)).height();
  // Without a baseline the Before group counts as zero size, so only the After phone sets the
  // size; the 120 shift is always included because the After group is always placed at that
  // offset.
  const double w = std::max(model_.baselineLayout() ? before.width() : 0.0, after.width()) + kPairShift;
  const double h = std::max(model_.baselineLayout() ? before.height() : 0.0, after.height()) + kLabelGap + label;
  const double room = shadowRoomBelow();
  // For example, a 400-tall group block with 39 points of shadow room gives 400 + 80 + 78 = 558
  // points of height.
  return QSizeF(w + kShadowRoomRight, h + 2 * kAfterDrop + 2 * room).toSize();
}

// Below the After phone its label already leaves some room; the rest is kept above and below alike, so the pair
// stays centred.
double PhonePair::shadowRoomBelow() const {
  const double label = QFontMetricsF(gridloom::font(Theme::headline)).height();
  // With a 20-point headline line this is 47 + 20 − 8 − 20 = 39 points; a taller label can bring
  // it down to zero but never below.
  return std::max(0.0, kShadowReach + kAfterShadow.offset.y() - kLabelGap - label);
}

void PhonePair::paintEvent(QPaintEvent*) {
  // Nothing is drawn without a draft, because the After group dereferences it further down.
  if (!model_.draft()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DeviceProfile profile = model_.deviceProfile();
  const std::vector<int> pages = sheetPages(profile);
  DrawContext ctx;
  ctx.scheme = kDark;
  ctx.iconAppearance = model_.iconAppearance();
  const QSize hint = sizeHint();
  // Centres the hint's box in the widget, then moves down past the top shadow room and one drop.
  // Below the After label, only the shadow room is left once the After group is the taller one.
  const QPointF origin((width() - hint.width()) / 2.0,
                       (height() - hint.height()) / 2.0 + shadowRoomBelow() + kAfterDrop);
  // A z-stack aligned top-leading: each group's phone above its centred label.
  const auto group = [&](const Layout& layout, double scale, const QString& label, const FontToken& token,
                         const QColor& color, QPointF at, bool shadow) {
    const QSizeF phone = miniPhoneSize(profile, scale);
    // The shadow is painted before the phone so the phone covers it, and its outline uses the
    // profile's corner radius scaled the same way as the phone.
    if (shadow) {
      const QPainterPath body = continuousRoundedRect(QRectF(at, phone), profile.cornerRadius * scale);
      drawShadow(p, body, kAfterShadow);
    }
    // The translation is undone before the label is drawn, so the label keeps the widget's own
    // coordinates.
    p.save();
    p.translate(at);
    drawMiniPhone(p, layout, pages, profile, scale, icons_, ctx);
    p.restore();
    const QFont f = gridloom::font(token);
    p.setFont(f);
    p.setPen(color);
    // The label box reaches 40 points past each side of the phone, so a label wider than the phone
    // still centres under it and is not clipped.
    const QRectF labelRect(at.x() - 40, at.y() + phone.height() + kLabelGap, phone.width() + 80,
                           QFontMetricsF(f).height());
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, label);
  };
  if (const auto& before = model_.baselineLayout()) {
    p.save();
    // The 55% opacity is limited to the Before group by save and restore, so the After group is
    // drawn fully opaque.
    p.setOpacity(0.55);
    group(*before, sheetPhoneScale(profile, 0.39, 0.234), catalogue::text("inspector.before"), Theme::bodyMedium,
          secondary(), origin, false);
    p.restore();
  }
  group(*model_.draft(), sheetPhoneScale(profile, 0.5, 0.3), catalogue::text("inspector.after"), Theme::headline, ink(),
        origin + QPointF(kPairShift, kAfterDrop), true);
}

// ---- ConfirmCheck ----

namespace {
constexpr double kBox = 16;
constexpr double kBoxGap = 8;
}  // namespace

ConfirmCheck::ConfirmCheck(QWidget* parent) : QAbstractButton(parent) {
  // The button is checkable and repaints on every toggle, because paintEvent reads isChecked
  // directly.
  setCheckable(true);
  setFont(gridloom::font(Theme::body));
  setCursor(Qt::PointingHandCursor);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Height-for-width lets the layout give the wrapping label more rows when the footer is narrow.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

int ConfirmCheck::heightForWidth(int width) const {
  // The text wraps in the width left after the 16-point box and the 8-point gap, and the row is
  // never shorter than the box. A 300-wide widget, for example, wraps its text at 276.
  return int(std::ceil(std::max(kBox, wrappedHeight(text(), font(), width - kBox - kBoxGap))));
}

QSize ConfirmCheck::sizeHint() const {
  // The preferred width is the one-line text width plus the box, the gap and 2 points of slack,
  // capped at 360. A 500-point sentence therefore asks for 360 and wraps.
  const int w = int(std::min(360.0, lineWidth(text(), font()) + kBox + kBoxGap + 2));
  return {w, heightForWidth(w)};
}

QSize ConfirmCheck::minimumSizeHint() const { return {140, heightForWidth(140)}; }

void ConfirmCheck::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-point offsets put the 1-point outline on pixel centres, leaving a 15-point box.
  const QRectF box(0.5, 1.5, kBox - 1, kBox - 1);
  const QPainterPath shape = continuousRoundedRect(box, 4);
  // A checked box is filled with the accent colour and shows a white checkmark inset by 3. An
  // unchecked box has a muted fill and an outline that brightens from 0.3 to 0.5 white while
  // pressed.
  if (isChecked()) {
    p.fillPath(shape, Theme::accent.resolve(kDark));
    drawSymbol(p, "checkmark", box.adjusted(3, 3, -3, -3), Qt::white, FontWeight::bold);
  } else {
    p.fillPath(shape, Theme::surfaceMuted.resolve(kDark));
    p.setPen(QPen(whiteAt(isDown() ? 0.5 : 0.3), 1));
    p.drawPath(shape);
  }
  p.setPen(ink());
  p.setFont(font());
  // The text box starts at the same box-plus-gap offset that heightForWidth subtracts, so the
  // wrapping matches the measured height.
  p.drawText(QRectF(kBox + kBoxGap, 0, width() - kBox - kBoxGap, height()),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}

// ---- ReviewForm: the grouped sections, drawn ----

struct FormRow {
  // With no symbol, the row's text starts at the row's left edge instead of after the icon and its
  // gap.
  std::string symbol;  // empty: plain text
  QColor symbolColor;
  QString text;
  QColor color;
  std::optional<QString> detail;  // a second, secondary line (a problem's fix)
};

struct FormSection {
  std::optional<QString> title;
  std::vector<FormRow> rows;
  // Marks the section whose rows are followed by the form's two bank buttons.
  bool bankButtons = false;
  std::optional<QString> footer;
};

// Paints grouped rows without a widget per row. setSections stores the sections and relayouts,
// relayout fills placed_ and moves the bank buttons, and paintEvent only reads placed_.
class ReviewForm : public QWidget {
 public:
  static constexpr double kInset = 20;       // the groups' distance from the panel's edges
  static constexpr double kRowPadV = 8, kRowPadH = 12, kIcon = 14, kIconGap = 10, kSectionGap = 16, kTitleGap = 6;

  explicit ReviewForm(AppModel& model, QWidget* parent) : QWidget(parent) {
    toLibrary = new ChromeButton(AppButtonKind::secondary, catalogue::text("review.bank.toLibrary"), this);
    newPage = new ChromeButton(AppButtonKind::secondary, catalogue::text("review.bank.newPage"), this);
    for (ChromeButton* b : {toLibrary, newPage}) {
      b->setColorScheme(kDark);
      b->setControlSize(ControlSize::regular);
    }
    // The lambdas capture the model by reference, so the model must outlive this form.
    connect(toLibrary, &QAbstractButton::clicked, this, [&model] { model.sendBankToLibrary(); });
    connect(newPage, &QAbstractButton::clicked, this, [&model] { model.placeBankOnNewPages(); });
  }

  void setSections(std::vector<FormSection> sections) {
    sections_ = std::move(sections);
    relayout();
  }
  const std::vector<FormSection>& sections() const { return sections_; }
  double contentHeight() const { return contentHeight_; }

  ChromeButton* toLibrary;
  ChromeButton* newPage;

 protected:
  // A width change alters where every text wraps, so all placements are recomputed.
  void resizeEvent(QResizeEvent*) override { relayout(); }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& placed : placed_) {
      if (placed.group.isValid()) {
        const QPainterPath shape = continuousRoundedRect(placed.group, 10);
        p.fillPath(shape, whiteAt(0.05));
        p.setPen(QPen(Theme::hairline.resolve(kDark), 1));
        p.drawPath(shape);
      }
      if (placed.title) {
        p.setFont(gridloom::font(Theme::headline));
        p.setPen(ink());
        p.drawText(placed.titleRect, Qt::AlignLeft | Qt::AlignTop, *placed.title);
      }
      for (std::size_t i = 0; i < placed.rows.size(); ++i) {
        const auto& [row, rect] = placed.rows[i];
        // Each separator sits kRowPadV above its row, halfway into the 2 × kRowPadV gap that
        // relayout leaves between rows. It runs from the row's left edge to the group's padded
        // right edge, and no separator is drawn above the first row.
        if (i > 0) {
          p.setPen(QPen(Theme::hairline.resolve(kDark), 1));
          p.drawLine(QPointF(rect.left(), rect.top() - kRowPadV), QPointF(placed.group.right() - kRowPadH,
                                                                          rect.top() - kRowPadV));
        }
        double x = rect.left();
        if (!row.symbol.empty()) {
          drawSymbol(p, row.symbol, QRectF(x, rect.top() + 1, kIcon, kIcon), row.symbolColor);
          x += kIcon + kIconGap;
        }
        const QRectF textRect(x, rect.top(), rect.right() - x, rect.height());
        p.setFont(gridloom::font(Theme::body));
        p.setPen(row.color);
        const double h = wrappedHeight(row.text, gridloom::font(Theme::body), textRect.width());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, row.text);
        if (row.detail) {
          p.setFont(gridloom::font(Theme::callout));
          p.setPen(secondary());
          p.drawText(textRect.adjusted(0, h + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *row.detail);
        }
      }
      if (placed.footer) {
        p.setFont(gridloom::font(Theme::caption));
        p.setPen(secondary());
        p.drawText(placed.footerRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *placed.footer);
      }
    }
  }

 private:
  // The cached result of relayout: a section's texts with the rectangles they were placed in.
  struct Placed {
    std::optional<QString> title;
    QRectF titleRect;
    QRectF group;
    std::vector<std::pair<FormRow, QRectF>> rows;
    std::optional<QString> footer;
    QRectF footerRect;
  };

  // A row is at least 16 points tall, and a symbol takes icon plus gap from the text width. In a
  // 600-wide form the inner width is 536, so text beside an icon wraps at 512.
  double rowHeight(const FormRow& row, double width) const {
    const double textWidth = width - (row.symbol.empty() ? 0 : kIcon + kIconGap);
    double h = std::max(kIcon + 2, wrappedHeight(row.text, gridloom::font(Theme::body), textWidth));
    if (row.detail) h += 2 + wrappedHeight(*row.detail, gridloom::font(Theme::callout), textWidth);
    return h;
  }

  // Placement runs top to bottom, one section at a time: title, group top, padding, rows, bank
  // buttons, padding, footer, then the section gap. For example, a titled section with one
  // 20-point row and a 20-point title goes 12 → 38 for the title, group top 38, rows 46 to 66,
  // group bottom 74, and 90 after the gap.
  void relayout() {
    placed_.clear();
    // Groups never get narrower than 100 points, even when the form is narrower than its insets.
    const double left = kInset, groupWidth = std::max(100.0, width() - 2 * kInset);
    const double inner = groupWidth - 2 * kRowPadH;
    double y = 12;
    bool bank = false;
    for (const auto& section : sections_) {
      Placed placed;
      if (section.title) {
        placed.title = section.title;
        const double h = QFontMetricsF(gridloom::font(Theme::headline)).height();
        placed.titleRect = QRectF(left + 4, y, groupWidth - 8, h);
        y += h + kTitleGap;
      }
      const double top = y;
      y += kRowPadV;
      for (std::size_t i = 0; i < section.rows.size(); ++i) {
        if (i > 0) y += 2 * kRowPadV;
        const double h = rowHeight(section.rows[i], inner);
        placed.rows.emplace_back(section.rows[i], QRectF(left + kRowPadH, y, inner, h));
        y += h;
      }
      if (section.bankButtons) {
        bank = true;
        // The buttons sit 10 points below the rows at their natural sizes, 8 apart, and the group
        // grows by the taller of the two.
        y += 10;
        const QSize a = toLibrary->sizeHint(), b = newPage->sizeHint();
        toLibrary->setGeometry(int(left + kRowPadH), int(y), a.width(), a.height());
        newPage->setGeometry(int(left + kRowPadH) + a.width() + 8, int(y), b.width(), b.height());
        y += std::max(a.height(), b.height());
      }
      y += kRowPadV;
      placed.group = QRectF(left, top, groupWidth, y - top);
      if (section.footer) {
        const double h = wrappedHeight(*section.footer, gridloom::font(Theme::caption), groupWidth - 8);
        placed.footer = section.footer;
        placed.footerRect = QRectF(left + 4, y + 6, groupWidth - 8, h);
        y += 6 + h;
      }
      y += kSectionGap;
      placed_.push_back(std::move(placed));
    }
    // The two button widgets always exist, so they are hidden whenever no section asks for them.
    toLibrary->setVisible(bank);
    newPage->setVisible(bank);
    contentHeight_ = y;
    // The minimum height stops the resizable scroll area from squeezing the form below its
    // content; a vertical scroll bar appears instead.
    setMinimumHeight(int(std::ceil(y)));
    update();
  }

  std::vector<FormSection> sections_;
  std::vector<Placed> placed_;
  double contentHeight_ = 0;
};

// ---- ReviewContent ----

ReviewContent::ReviewContent(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("reviewContent"));
  // The panel is always 600 wide, which sets the width the form's text wraps in.
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QVBoxLayout;
  header->setContentsMargins(24, 24, 24, 0);
  header->setSpacing(2);
  title_ = plainLabel(Theme::title, ink(), -0.35, this);
  title_->setText(catalogue::text("review.title"));
  device_ = plainLabel(Theme::callout, secondary(), 0, this);
  header->addWidget(title_);
  header->addWidget(device_);
  column->addLayout(header);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // A resizable widget makes the form follow the viewport's width, and horizontal scrolling is
  // turned off.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A long form shows a thin, quiet bar on the dark card instead of the platform's light scroll bar.
  scroll_->setStyleSheet(QStringLiteral(
      "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
      "QScrollBar:vertical { width: 10px; margin: 2px 2px 2px 0; background: transparent; }"
      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 0.22); border-radius: 4px; min-height: 32px; }"
      "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 0.36); }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  formWidget_ = new ReviewForm(model, scroll_);
  formWidget_->setAutoFillBackground(false);
  scroll_->setWidget(formWidget_);
  // The form and the viewport do not fill their backgrounds, so the panel's glass surface shows
  // through behind the rows.
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll_);

  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette dp = divider->palette();
  dp.setColor(QPalette::Window, Theme::hairline.resolve(kDark));
  divider->setPalette(dp);
  column->addWidget(divider);

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(16, 16, 16, 16);
  footer->setSpacing(8);
  check_ = new ConfirmCheck(this);
  unsupported_ = plainLabel(Theme::body, Theme::danger.resolve(kDark), 0, this);
  unsupported_->setWordWrap(true);
  cancel_ = new ChromeButton(AppButtonKind::secondary, catalogue::text("common.cancel"), this);
  apply_ = new ChromeButton(AppButtonKind::primary, catalogue::text("review.apply"), this);
  for (ChromeButton* b : {cancel_, apply_}) {
    b->setColorScheme(kDark);
    b->setControlSize(ControlSize::large);
  }
  // The checkbox and the unsupported notice share the stretching slot; refresh shows at most one
  // of them.
  footer->addWidget(check_, 1);
  footer->addWidget(unsupported_, 1);
  footer->addStretch(0);
  footer->addSpacing(8);
  footer->addWidget(cancel_);
  footer->addWidget(apply_);
  column->addLayout(footer);

  // Toggling the box writes to the model. refresh sets the box back from the model with its
  // signals blocked, so mirroring the model's state never writes back to it.
  connect(check_, &QAbstractButton::toggled, this, [this](bool on) { model_.setUntestedConfirmed(on); });
  connect(cancel_, &QAbstractButton::clicked, this, &ReviewContent::pressCancel);
  connect(apply_, &QAbstractButton::clicked, this, &ReviewContent::pressApply);
  for (auto signal : {&AppModel::derivedChanged, &AppModel::draftChanged, &AppModel::selectedDeviceChanged,
                      &AppModel::untestedConfirmedChanged, &AppModel::isSampleChanged, &AppModel::baselineChanged})
    connect(&model, signal, this, &ReviewContent::refresh);
  // built_ is still false at this point, so this first call builds the panel even while it is
  // hidden.
  refresh();
}

QAbstractButton* ReviewContent::toLibraryButton() const { return formWidget_->toLibrary; }
QAbstractButton* ReviewContent::newPageButton() const { return formWidget_->newPage; }

void ReviewContent::showEvent(QShowEvent*) {
  // Catches up on a rebuild that refresh put off while the panel was hidden.
  if (stale_) refresh();
}

void ReviewContent::refresh() {
  // Hidden with the sheet, the panel waits: edits in the editor would otherwise rebuild it each time.
  if (!isVisible() && built_) {
    stale_ = true;
    return;
  }
  stale_ = false;
  built_ = true;
  shown_ = reviewPresentation(reviewInputs(model_));
  device_->setVisible(shown_.deviceLine.has_value());
  device_->setText(shown_.deviceLine.value_or(QString()));

  const QColor info = secondary();
  std::vector<FormSection> sections;
  // The Changes section is always present. It holds either a "nothing" row or one arrow row per
  // change, followed by the "and more" row when there is one.
  FormSection changes{catalogue::text("changes.title"), {}, false, {}};
  if (shown_.nothingToApply) changes.rows.push_back({{}, {}, catalogue::text("review.nothing"), info, {}});
  for (const QString& line : shown_.changeRows) changes.rows.push_back({"arrow.right", info, line, ink(), {}});
  if (shown_.andMore) changes.rows.push_back({{}, {}, *shown_.andMore, info, {}});
  sections.push_back(std::move(changes));
  if (shown_.bankNames)
    sections.push_back({catalogue::text("review.bank.title"), {{{}, {}, *shown_.bankNames, info, {}}}, true, {}});
  const auto nameOf = [this](const ItemID& id) { return QString::fromStdString(model_.itemName(id)); };
  const auto problemSection = [&](const std::vector<LayoutValidator::Problem>& problems,
                                   std::optional<QString> title) {
    FormSection s{std::move(title), {}, false, {}};
    // Problem rows take their symbol and icon colour from problemRows, resolved for the dark
    // scheme, and put the fix in the secondary detail line.
    for (const ProblemRow& row : problemRows(problems, nameOf, model_.deviceProfile().folderPageCapacity))
      s.rows.push_back({row.symbol.toStdString(), row.iconColor.resolve(kDark), row.message, ink(), row.fix});
    return s;
  };
  if (!shown_.blocking.empty()) sections.push_back(problemSection(shown_.blocking, catalogue::text("review.blocking")));
  // Non-blocking problems get no title of their own and follow directly after the blocking ones.
  if (!shown_.nonBlocking.empty()) sections.push_back(problemSection(shown_.nonBlocking, std::nullopt));
  FormSection side{catalogue::text("review.sideEffects"), {}, false, {}};
  // These four side-effect rows appear on every review, whatever the draft contains.
  for (const char* key : {"review.side.hiddenPages", "review.side.focus", "review.side.gaps", "review.side.stack"})
    side.rows.push_back({"info.circle", info, catalogue::text(key), ink(), {}});
  sections.push_back(std::move(side));
  FormSection backup{std::nullopt,
                     {{"externaldrive.badge.checkmark", Theme::accent.resolve(kDark), catalogue::text("review.backup"),
                       ink(), {}}},
                     false,
                     {}};
  if (shown_.sampleNote) backup.footer = catalogue::text("review.sampleNote");
  sections.push_back(std::move(backup));
  formWidget_->setSections(std::move(sections));
  // The scroll area's height follows the content but is clamped to 380 to 560. For example, 300
  // points of content still get 380, while 700 get 560 and scroll.
  const int formHeight = std::clamp(int(std::ceil(formWidget_->contentHeight())), kFormMinHeight, kFormMaxHeight);
  scroll_->setFixedHeight(formHeight);

  check_->setVisible(shown_.note == ReviewNote::untestedCheckbox);
  unsupported_->setVisible(shown_.note == ReviewNote::unsupported);
  if (shown_.note == ReviewNote::untestedCheckbox) {
    check_->setText(shown_.noteText);
    const QSignalBlocker block(check_);
    // The signal blocker keeps this sync from firing toggled and writing the same value back to
    // the model.
    check_->setChecked(model_.untestedConfirmed());
  }
  if (shown_.note == ReviewNote::unsupported) unsupported_->setText(shown_.noteText);
  // Apply turns itself off once pressed: a second press never starts a second write.
  apply_->setEnabled(shown_.applyEnabled && !applyPressed_);
}

// Returns the header, the device line, each section's title, rows and footer in order, then the
// note. The bank buttons' labels are not included.
QStringList ReviewContent::texts() const {
  QStringList out{title_->text()};
  if (shown_.deviceLine) out << *shown_.deviceLine;
  for (const auto& section : formWidget_->sections()) {
    if (section.title) out << *section.title;
    for (const auto& row : section.rows) out << row.text;
    if (section.footer) out << *section.footer;
  }
  if (shown_.note != ReviewNote::none) out << shown_.noteText;
  return out;
}

void ReviewContent::pressApply() {
  // The guard makes repeated calls harmless, whether they come from a click or from the scene's
  // default action.
  if (!apply_->isEnabled() || applyPressed_) return;
  applyPressed_ = true;
  apply_->setEnabled(false);
  model_.apply();  // runs to its end by itself; the sheet moves on to the running scene
}

void ReviewContent::pressCancel() { model_.closeReview(); }

void ReviewContent::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  DrawContext ctx;
  ctx.scheme = kDark;
  // The glass shape is inset by half a point with a corner radius of 26, so its edge lands on
  // pixel centres.
  drawGlassSurface(p, RoundedShape{QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 26}, GlassSurface{std::nullopt, false, 0.8},
                   ctx);
}

// ---- ReviewScene ----

ReviewScene::ReviewScene(AppModel& model, const ApplySceneContext& context, QWidget* parent)
    : ApplyScene(parent), model_(model) {
  setObjectName(QStringLiteral("reviewScene"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // context.icons is dereferenced here, so the context must carry an icon source.
  phones_ = new PhonePair(model, *context.icons, this);
  content_ = new ReviewContent(model, this);
  // Equal stretches on both ends keep the pair and the panel centred together in the scene.
  row->addStretch(1);
  row->addWidget(phones_, 0, Qt::AlignVCenter);
  // 56 between the pair and the panel; the pair's shadow room lies inside that gap.
  row->addSpacing(static_cast<int>(56 - kShadowRoomRight));
  row->addWidget(content_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  connect(&model, &AppModel::draftChanged, this, &ReviewScene::refresh);
  refresh();
}

// The pair has nothing to draw without a draft, so it is hidden and takes no space in the row.
void ReviewScene::refresh() { phones_->setVisible(model_.draft().has_value()); }

// The scene's default action goes through pressApply, so the same one-write guard applies to it.
void ReviewScene::defaultAction() { content_->pressApply(); }
void ReviewScene::cancelAction() { content_->pressCancel(); }

}  // namespace gridloom
