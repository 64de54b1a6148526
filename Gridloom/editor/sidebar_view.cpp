/*
 * Builds the sidebar beside the canvas: a device header, a grid of page thumbnails, collapsible
 * Profiles and History sections, and a pinned Read Again button. SidebarView lays out the
 * scrolling column once and then rebuilds parts of it on AppModel signals. A change of derived
 * state or of width rebuilds the thumbnails, and profile, undo and backup signals rebuild their
 * sections. Each page thumbnail is a drag source through the editor hooks, and while the sidebar
 * is visible each also registers a page-header drop zone clipped to the scroll viewport. Every
 * sync removes the old zones and measures them again, so the registry holds only frames measured
 * now. CollapsibleSection keeps its open flag through the getter and setter it is given (here
 * QSettings) and animates its body's height with openIn_.
 */
#include "Gridloom/editor/sidebar_view.h"

#include <QAccessible>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Gridloom/canvas/page_menu.h"
#include "Gridloom/canvas/stage_layout.h"
#include "Gridloom/editor/editor_rules.h"
#include "Gridloom/editor/editor_toolbar.h"
#include "Gridloom/editor/painted_widget.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/focus_succession.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/mini_phone.h"
#include "Gridloom/style/mnemonic_text.h"
#include "Gridloom/style/model_icon_source.h"
#include "Gridloom/style/read_again_question.h"
#include "Gridloom/style/section_label.h"
#include "Gridloom/style/shadow.h"

namespace gridloom {

// With no stored value, the default is true only for the profiles key, so Profiles starts open and
// every other section starts closed.
bool sectionOpen(QSettings& settings, const char* key) {
  return settings.value(QString::fromLatin1(key), QString::fromLatin1(key) == QLatin1String(kProfilesOpenKey))
      .toBool();
}

// ---- SidebarRow ----------------------------------------------------------------------------------------------------

SidebarRow::SidebarRow(std::string symbol, AdaptiveColor tint, QString title, std::optional<QString> detail,
                       std::function<void()> action, QWidget* parent)
    : PressableButton(parent),
      symbol_(std::move(symbol)),
      tint_(tint),
      title_(std::move(title)),
      detail_(std::move(detail)) {
  setFixedHeight(28);
  setAccessibleName(title_);
  // The action is moved into the slot's lambda, so the row owns it for as long as the connection
  // lives.
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
  setContentPainter([this](QPainter& p, const QRectF& r, const ControlState& state) {
    const ColorScheme scheme = systemColorScheme();
    if (state.hover > 0) {  // the hover fill fades in and out with the control's quick animation
      const QColor fill = Theme::fillSubtle.resolve(scheme);
      // The fill's own alpha is scaled by the hover value, capped at 1: a fill at alpha 0.5 with
      // hover 0.4 paints at 0.2.
      p.fillPath(RoundedShape{r, 8}.path(), withAlpha(fill, fill.alphaF() * std::min(1.0, state.hover)));
    }
    // Contents sit 8 in from each side; the symbol takes a 16-wide column at the left.
    const QRectF inner = r.adjusted(8, 0, -8, 0);
    drawSymbolAt(p, QRectF(inner.left(), inner.top(), 16, inner.height()), symbol_, 11, FontWeight::semibold,
                 tint_.resolve(scheme));
    double right = inner.right();
    if (detail_) {
      FontToken token = Theme::caption;
      token.monospacedDigits = true;
      // The detail is measured in the caption font with monospaced digits, plus 1 so it is not
      // elided. With the inner right edge at 200 and w = 30, the detail spans 170–200 and the
      // title ends at 162.
      const double w = QFontMetricsF(gridloom::font(token)).horizontalAdvance(*detail_) + 1;
      drawLine(p, QRectF(right - w, inner.top(), w, inner.height()), *detail_, token,
               Theme::inkSecondary.resolve(scheme), Qt::AlignRight);
      right -= w + 8;
    }
    // The title starts 24 past the inner left (the 16 symbol column and an 8 gap) and takes
    // whatever width the detail leaves.
    drawLine(p, QRectF(inner.left() + 24, inner.top(), right - inner.left() - 24, inner.height()), title_,
             Theme::body, Theme::ink.resolve(scheme));
  });
}

// ---- CollapsibleSection --------------------------------------------------------------------------------------------

CollapsibleSection::CollapsibleSection(QString title, std::function<bool()> isOpen, std::function<void(bool)> setOpen,
                                       std::function<void(QVBoxLayout&)> content, QWidget* parent,
                                       AnimationDriver& driver)
    : QWidget(parent),
      title_(std::move(title)),
      isOpen_(std::move(isOpen)),
      setOpen_(std::move(setOpen)),
      content_(std::move(content)),
      header_(new PressableButton(this)),
      clip_(new QWidget(this)),
      body_(nullptr),
      openIn_(driver, isOpen_(), [this] { placeBody(); }) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  // The header is the section label's height plus 8, measured with no paint device.
  header_->setFixedHeight(int(sectionLabelSize(title_).height()) + 8);
  header_->setAccessibleName(title_);
  header_->setContentPainter([this](QPainter& p, const QRectF& r, const ControlState& state) {
    const ColorScheme scheme = systemColorScheme();
    const QSizeF label = sectionLabelSize(title_, p.device());
    drawSectionLabel(p, QPointF(r.left(), r.center().y() - label.height() / 2), title_, scheme);
    const bool open = isOpen_();
    p.save();
    const QRectF chevron(r.right() - 12, r.center().y() - 6, 12, 12);
    p.translate(chevron.center());
    // The chevron turns with the section: a quarter turn while open.
    p.rotate(90 * openIn_.value());
    // While the section is open the chevron is dimmed to 0.6 unless hovered; closed or hovered it
    // is fully opaque.
    p.setOpacity(open && state.hover == 0 ? 0.6 : 1);
    drawSymbolAt(p, QRectF(-6, -6, 12, 12), "chevron.right", 9, FontWeight::bold, Theme::inkTertiary.resolve(scheme));
    p.restore();
  });
  // The click flips the stored flag through setOpen_; rebuild then reads it back through isOpen_,
  // so the flag's owner stays the one source of truth.
  connect(header_, &QAbstractButton::clicked, this, [this] {
    setOpen_(!isOpen_());
    rebuild();
  });
  layout->addWidget(header_);
  layout->addWidget(clip_);
  // The clip's resizes re-place the body so it tracks the new width.
  clip_->installEventFilter(this);
  rebuild();
}

// The slot is the body's full height at the clip's width (heightForWidth when positive, else the
// size hint) scaled by the animation. A 120-tall body at 0.5 gets a 60 slot; with no body the slot
// is 0.
int CollapsibleSection::bodySlot() const {
  if (!body_) return 0;
  const int height = body_->heightForWidth(clip_->width()) > 0 ? body_->heightForWidth(clip_->width())
                                                               : body_->sizeHint().height();
  return int(std::lround(height * openIn_.value()));
}

// Opening always builds a fresh body from content_ and drops the previous one. Closing builds
// nothing and leaves the existing body for placeBody to shrink and finally drop when the animation
// ends.
void CollapsibleSection::rebuild() {
  const bool open = isOpen_();
  // Assistive technology reads the open state as "selected" on the header.
  header_->setAccessibleDescription(open ? QStringLiteral("selected") : QString());
  openIn_.setShown(open);
  if (open) {
    // Rows come from the owner's values of now; a closing section keeps the rows it had. The keyboard stays on the
    // row that stands for the focused one (a profile saved from its chip: the profile's new row).
    const FocusPlace focus = FocusPlace::in(body_);
    QWidget* old = body_;
    body_ = new QWidget(clip_);
    auto* content = new QVBoxLayout(body_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(2);
    content_(*content);
    body_->installEventFilter(this);
    body_->show();
    placeBody();
    // Activating the layout first gives the new rows their geometry before the keyboard focus is
    // placed on one of them.
    if (focus.holdsFocus()) {
      content->activate();
      focus.restore(body_);
    }
    // The old body is dropped only after the new one is shown, so the section never shows an empty
    // slot between the two.
    dropBody(old);
  }
  // This runs for closing too, so the clip's height starts following the closing animation at
  // once.
  placeBody();
}

void CollapsibleSection::dropBody(QWidget* body) {
  // Later: the click of one of its rows may be what rebuilds the section.
  if (!body) return;
  // The filter comes off first, so the dying body's layout requests no longer re-place the
  // section; a null body does nothing, and body_ is cleared only when it is the one dropped.
  body->removeEventFilter(this);
  body->hide();
  body->deleteLater();
  if (body == body_) body_ = nullptr;
}

// The filter only listens: every event still goes on to its target.
bool CollapsibleSection::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == clip_ && event->type() == QEvent::Resize) ||
      (watched == body_ && event->type() == QEvent::LayoutRequest))
    placeBody();
  return QWidget::eventFilter(watched, event);
}

// This runs on each step of openIn_. Once openIn_ reports not present, a closed section has
// finished closing and its body is dropped.
void CollapsibleSection::placeBody() {
  header_->update();
  if (!openIn_.present()) dropBody(body_);
  const int slot = bodySlot();
  clip_->setFixedHeight(slot);
  // The clip is hidden when there is no body or the slot is 0.
  clip_->setVisible(body_ && slot > 0);
  if (!body_) return;
  // The body keeps its full height and is placed with its bottom at the clip's bottom, so it
  // slides out from under the header. With slot 60 at value 0.5, height is 120 and the body sits
  // at y = -60, its top half clipped.
  const int height = slot > 0 && openIn_.value() > 0 ? int(std::lround(slot / openIn_.value())) : 0;
  body_->setGeometry(0, slot - height, clip_->width(), height);
  setWidgetOpacity(clip_, openIn_.value());
}

// ---- Device header -------------------------------------------------------------------------------------------------

namespace {

// Open foldables and tablets get landscape symbols; phones fall through to the plain phone symbol.
std::string deviceSymbol(DeviceProfile::Form form) {
  switch (form) {
    case DeviceProfile::Form::foldableOpen: return "iphone.landscape";
    case DeviceProfile::Form::tablet: return "ipad.landscape";
    case DeviceProfile::Form::phone: break;
  }
  return "iphone";
}

// A 32-pixel device icon beside a column holding the sample picker, the device name and a status
// line. The picker shows for a sample and the name otherwise.
class DeviceHeader : public QWidget {
 public:
  DeviceHeader(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The icon reads the profile's form when painted, so a repaint is enough to follow a new
    // device.
    auto* icon = new PaintedWidget([this](QPainter& p, const QRectF& r, ColorScheme scheme) {
      const QColor accent = Theme::accent.resolve(scheme);
      p.fillPath(RoundedShape{r, 9}.path(), withAlpha(accent, 0.12));
      drawSymbolAt(p, r, deviceSymbol(model_.deviceProfile().form), 15, FontWeight::medium, accent);
    });
    icon->setFixedSize(32, 32);
    row->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    picker_ = new SampleDevicePicker(model, this);
    name_ = new PaintedWidget([this](QPainter& p, const QRectF& r, ColorScheme scheme) {
      const auto& device = model_.selectedDevice();
      // With no selected device the name line draws empty.
      drawLine(p, r, device ? QString::fromStdString(device->name) : QString(), Theme::headline,
               Theme::ink.resolve(scheme));
    });
    name_->setFixedHeight(18);
    status_ = new PaintedWidget([this](QPainter& p, const QRectF& r, ColorScheme scheme) {
      // A status with a dot gets a 6-pixel circle, and its text starts 10 further right.
      const DeviceStatus status = deviceStatus(model_);
      double x = r.left();
      if (status.dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(status.dot->resolve(scheme));
        p.drawEllipse(QRectF(x, r.center().y() - 3, 6, 6));
        x += 10;
      }
      drawLine(p, QRectF(x, r.top(), r.right() - x, r.height()), status.text, Theme::caption,
               Theme::inkSecondary.resolve(scheme));
    });
    status_->setObjectName(QStringLiteral("deviceStatus"));
    status_->setFixedHeight(15);
    column->addWidget(picker_);
    column->addWidget(name_);
    column->addWidget(status_);
    row->addLayout(column, 1);
    refresh();
    // Each of these four model signals calls refresh.
    for (auto signal : {&AppModel::isSampleChanged, &AppModel::selectedDeviceChanged, &AppModel::derivedChanged,
                        &AppModel::sampleDeviceChanged})
      connect(&model, signal, this, &DeviceHeader::refresh);
  }

 private:
  // The painters read the model when they paint, so refresh only switches picker and name and asks
  // each to repaint.
  void refresh() {
    picker_->setVisible(model_.isSample());
    name_->setVisible(!model_.isSample());
    update();
    status_->update();
    name_->update();
  }
  AppModel& model_;
  SampleDevicePicker* picker_;
  PaintedWidget* name_;
  PaintedWidget* status_;
};

// ---- Page thumbnails -----------------------------------------------------------------------------------------------

// One spread on the shared mini phone, its caption below; click shows it, drag reorders, menu edits the page. To
// assistive technology it is one button, selected while its spread is in view, that moves its page by one.
class PageThumb : public QWidget, public AccessibleElement {
 public:
  // Room around the phone for the focus ring (3.5 out), the hover scale and the shadow.
  static constexpr int kMargin = 6;
  // The ring starts at 1 when the spread is already in view, so a rebuilt thumbnail shows it at
  // once instead of fading it in.
  PageThumb(AppModel& model, std::vector<int> pages, double scale, EditorHooks hooks, AnimationDriver& driver,
            QWidget* parent)
      : QWidget(parent), model_(model), pages_(std::move(pages)), scale_(scale), hooks_(std::move(hooks)),
        icons_(model), hover_(driver, 0), focus_(driver, focused() ? 1 : 0) {
    hover_.setOnChange([this] { update(); });
    focus_.setOnChange([this] { update(); });
    setAttribute(Qt::WA_Hover);
    setToolTip(catalogue::text("sidebar.reorderHint"));
    setAccessibleName(title());
    const QSizeF body = miniPhoneSize(model.deviceProfile(), scale_);
    // Width is the phone body rounded up plus a margin on each side. Height is the top margin, the
    // body, a 4 gap and 18 for the caption: a 50 × 100.3 body gives 62 × 129.
    setFixedSize(int(std::ceil(body.width())) + 2 * kMargin, kMargin + int(std::ceil(body.height())) + 4 + 18);
    setContextMenuPolicy(Qt::DefaultContextMenu);
  }

  // Page numbers are shown from 1. A spread is titled by its first and last page.
  QString title() const {
    if (pages_.size() == 1) return catalogue::pageTitle(pages_.front() + 1);
    return catalogue::pageSpreadTitle(pages_.front() + 1, pages_.back() + 1);
  }
  // The page in view on the canvas lies in this spread.
  bool focused() const {
    // The spread size is at least 1, so the division never divides by zero. With two pages shown
    // together, pages 2 and 3 fall in spread 1, so a focused page 3 lights the thumbnail that
    // starts at page 2.
    const int spread = int(std::max<std::int64_t>(1, model_.deviceProfile().pagesShownTogether));
    return pages_.front() / spread == model_.focusedPage() / spread;
  }
  // The focus ring moves with the panel animation.
  void followFocus() {
    // The ring animates and the selected-state change is announced only when the target changes; a
    // repaint is always asked for.
    const double target = focused() ? 1 : 0;
    if (focus_.target() != target) {
      focus_.animateTo(target, Theme::stateChange(reduceMotionEnabled()));
      QAccessible::State changed;
      changed.selected = true;
      QAccessibleStateChangeEvent event(this, changed);
      announceControlEvent(event);
    }
    update();
  }

  QAccessible::State accessibleState() const override {
    QAccessible::State s;
    s.selected = focused();
    return s;
  }
  QStringList accessibleActionNames() const override {
    return {QAccessibleActionInterface::pressAction(), catalogue::text("canvas.movePageLeft"),
            catalogue::text("canvas.movePageRight")};
  }
  // Every action works on the spread's first page; the moves ask movePage for one place left or
  // right of it.
  void doAccessibleAction(const QString& name) override {
    const int first = pages_.front();
    if (name == QAccessibleActionInterface::pressAction())
      model_.showPage(first);
    else if (name == catalogue::text("canvas.movePageLeft"))
      model_.movePage(first, first - 1);
    else if (name == catalogue::text("canvas.movePageRight"))
      model_.movePage(first, first + 1);
  }

 protected:
  void enterEvent(QEnterEvent* e) override {
    hover_.animateTo(1, Theme::press(reduceMotionEnabled()));
    QWidget::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    hover_.animateTo(0, Theme::press(reduceMotionEnabled()));
    QWidget::leaveEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = systemColorScheme();
    const DeviceProfile profile = model_.deviceProfile();
    const bool focused = this->focused();
    // The ring is drawn at full strength while a page drag hovers this spread's page header.
    const bool dropTarget = model_.dragPage() && model_.hoverTarget() &&
                            *model_.hoverTarget() == DropTarget{drop_target::PageHeader{pages_.front()}};
    bool overflowing = false;
    // The caption turns to the danger colour if any page of the spread overflows; the search stops
    // at the first one found.
    for (int page : pages_)
      if ((overflowing = model_.pageOverflows(page))) break;
    const QRectF thumb(QPointF(kMargin, kMargin), miniPhoneSize(profile, scale_));
    // With no displayed layout only the caption is drawn.
    if (const Layout* layout = model_.displayedLayoutRef()) {
      // Hover lifts it: a stronger shadow, and 4 % larger unless reduce motion is on.
      const double hover = std::clamp(hover_.value(), 0.0, 1.0);
      p.save();
      if (!reduceMotionEnabled()) {
        // Scaling is about the thumb's centre: hover 0.5 draws it 2 % larger.
        const double grow = 1 + 0.04 * hover;
        p.translate(thumb.center());
        p.scale(grow, grow);
        p.translate(-thumb.center());
      }
      DrawContext ctx;
      ctx.scheme = scheme;
      ctx.iconAppearance = model_.iconAppearance();
      // Each shadow value moves from its resting to its hovered value with the hover. At 0.5 the
      // alpha is 0.16, the blur 5.5 and the drop 3.
      auto mix = [hover](double rest, double hovered) { return rest + (hovered - rest) * hover; };
      const ShadowSpec shadow{blackAt(mix(0.1, 0.22)), mix(3, 8), QPointF(0, mix(2, 4))};
      drawWithLayerShadow(p, thumb.adjusted(-3, -3, 3, 3), shadow, [&](QPainter& layer) {
        layer.translate(thumb.topLeft());
        drawMiniPhone(layer, *layout, pages_, profile, scale_, icons_, ctx);
      });
      p.restore();
      // A drop target gets a full ring 2.5 wide; otherwise the ring follows the focus animation at
      // width 2.
      const double ring = dropTarget ? 1 : std::clamp(focus_.value(), 0.0, 1.0);
      if (ring > 0) {
        const double w = dropTarget ? 2.5 : 2;
        p.setPen(QPen(withAlpha(Theme::accent.resolve(scheme), ring), w));
        p.setBrush(Qt::NoBrush);
        // The path is inset by half the pen, so the stroke's outer edge lies 3.5 outside the phone
        // for either width. For width 2 the path sits 2.5 out and the stroke adds 1.
        p.drawPath(RoundedShape{thumb.adjusted(-3.5 + w / 2, -3.5 + w / 2, 3.5 - w / 2, 3.5 - w / 2), 11}.path());
      }
    }
    FontToken token = focused ? Theme::captionMedium : Theme::caption;
    token.monospacedDigits = true;
    // Overflow beats focus: an overflowing spread in view still has a red caption.
    const QColor color = overflowing ? Theme::danger.resolve(scheme)
                         : focused   ? Theme::accent.resolve(scheme)
                                     : Theme::inkSecondary.resolve(scheme);
    drawLine(p, QRectF(0, thumb.bottom() + 4, width(), 16), title(), token, color, Qt::AlignHCenter);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Only the left button records a press, so other buttons neither click nor drag.
    if (e->button() == Qt::LeftButton) press_ = e->scenePosition();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // A drag starts once per press, after the pointer crosses the drag threshold.
    if (!press_ || dragging_ || !dragThresholdCrossed(*press_, e->scenePosition())) return;
    dragging_ = true;
    // The other drag kinds are cleared, so the page is the only thing being dragged.
    model_.setDragIDs({});
    model_.setDragLibrary({});
    model_.setDragPage(pages_.front());
    if (hooks_.beginDrag) {
      EditorDragStart start;
      start.kind = EditorDragStart::Kind::page;
      start.page = pages_.front();
      start.size = QSizeF(60, 120);
      // The origin is this thumbnail's frame in window coordinates; the drag preview is a fixed 60
      // × 120.
      start.origin = QRectF(mapTo(window(), QPoint(0, 0)), size());
      start.pressWindow = *press_;
      start.windowPoint = e->scenePosition();
      hooks_.beginDrag(start);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A click shows the spread only when there was no drag and the release falls inside the
    // thumbnail.
    if (press_ && !dragging_ && rect().contains(e->position().toPoint())) model_.showPage(pages_.front());
    // Without a beginDrag hook nothing else ends the drag, so its model state is cleared here.
    if (dragging_ && !hooks_.beginDrag) model_.clearDragState();
    press_.reset();
    dragging_ = false;
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    // The page's own menu, the same as its caption's on the canvas.
    buildPageMenu(model_, pages_.front(), this)->popup(e->globalPos());
  }

 private:
  AppModel& model_;
  std::vector<int> pages_;
  double scale_;
  EditorHooks hooks_;
  ModelIconSource icons_;
  std::optional<QPointF> press_;
  bool dragging_ = false;
  AnimatedValue hover_;
  AnimatedValue focus_;
};

}  // namespace

// ---- SidebarView ---------------------------------------------------------------------------------------------------

void SidebarView::historyAction(AppModel& model, int steps) {
  // Undoes the given number of steps, then switches the inspector to History and shows it. With 0
  // steps it only reveals the panel.
  for (int i = 0; i < steps; ++i) model.undo();
  if (model.inspectorTab() != InspectorTab::history) model.setInspectorTab(InspectorTab::history);
  if (!model.inspectorShown()) model.setInspectorShown(true);
}

// A null settings pointer makes the sidebar create its own QSettings.
SidebarView::SidebarView(AppModel& model, EditorHooks hooks, std::shared_ptr<QSettings> settings, QWidget* parent,
                         AnimationDriver& driver)
    : QWidget(parent),
      model_(model),
      hooks_(std::move(hooks)),
      driver_(driver),
      settings_(settings ? std::move(settings)
                         : std::make_shared<QSettings>(QStringLiteral("com.vantiro"), QStringLiteral("gridloom"))) {
  setObjectName(QStringLiteral("sidebar"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* scroll = scroll_ = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // a Tab stop only for its rows and buttons, which scroll into view
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(16, 16, 16, 16);
  stack->setSpacing(24);
  header_ = new DeviceHeader(model, content);
  stack->addWidget(header_);
  pages_ = new QWidget(content);
  stack->addWidget(pages_);

  auto* lower = new QVBoxLayout;
  lower->setSpacing(8);
  // Each section's lambdas hold their own copy of the shared pointer, so the settings object lives
  // as long as they do.
  auto settingsRef = settings_;
  profiles_ = new CollapsibleSection(
      catalogue::text("sidebar.profiles"), [settingsRef] { return sectionOpen(*settingsRef, kProfilesOpenKey); },
      [settingsRef](bool open) { settingsRef->setValue(QString::fromLatin1(kProfilesOpenKey), open); },
      [this](QVBoxLayout& rows) {
        for (const SavedProfile& profile : model_.profiles()) {
          const QString name = QString::fromStdString(profile.name);
          // The save time is cut to whole seconds since the epoch and shown as a short
          // month-and-day date in the current locale.
          const QDateTime saved = QDateTime::fromSecsSinceEpoch(
              std::chrono::duration_cast<std::chrono::seconds>(profile.savedAt.time_since_epoch()).count());
          auto* row = new SidebarRow("rectangle.stack", Theme::accent, name, QLocale().toString(saved.date(), "MMM d"),
                                     [this, profile] { model_.loadProfile(profile); });
          row->setToolTip(catalogue::text("profiles.load"));
          row->setContextMenuPolicy(Qt::CustomContextMenu);
          // The menu offers load, save over (saving under the profile's own name) and delete, and
          // runs modally at the click.
          connect(row, &QWidget::customContextMenuRequested, row, [this, row, profile, name](const QPoint& at) {
            QMenu menu(row);
            // Menus read "&" as a mnemonic; profile names mean the character.
            auto plain = [](const QString& t) { return withoutMnemonics(t); };
            menu.addAction(plain(catalogue::text("profiles.load")), row, [this, profile] { model_.loadProfile(profile); });
            menu.addAction(plain(catalogue::text("profiles.saveTo", {name})), row,
                           [this, profile] { model_.saveProfile(profile.name); });
            menu.addAction(plain(catalogue::text("profiles.delete")), row, [this, profile] { model_.deleteProfile(profile); });
            menu.exec(row->mapToGlobal(at));
          });
          rows.addWidget(row);
        }
        // This row only opens the save prompt through the model's flag.
        auto* save = new SidebarRow("plus", Theme::accent, catalogue::text("profiles.saveShort"), std::nullopt,
                                    [this] { model_.setShowSaveProfile(true); });
        save->setToolTip(catalogue::text("profiles.save"));
        rows.addWidget(save);
        // Starter names become chips that save straight under that name; the row of chips appears
        // only when there is at least one.
        const auto starters = starterNames(model_.profiles());
        if (!starters.empty()) {
          auto* chips = new QHBoxLayout;
          chips->setContentsMargins(8, 4, 0, 0);
          chips->setSpacing(4);
          for (const QString& name : starters) {
            auto* chip = new ChipButton(name);
            chip->setToolTip(catalogue::text("profiles.saveTo", {name}));
            connect(chip, &QAbstractButton::clicked, chip, [this, name] { model_.saveProfile(name.toStdString()); });
            chips->addWidget(chip);
          }
          chips->addStretch(1);
          rows.addLayout(chips);
        }
      },
      content, driver);
  history_ = new CollapsibleSection(
      catalogue::text("sidebar.history"), [settingsRef] { return sectionOpen(*settingsRef, kHistoryOpenKey); },
      [settingsRef](bool open) { settingsRef->setValue(QString::fromLatin1(kHistoryOpenKey), open); },
      [this](QVBoxLayout& rows) {
        const auto& labels = model_.undoLabels();
        // Up to three rows, newest first, and row k undoes k steps. With labels a, b, c, d the
        // rows read d, c, b and undo 0, 1 and 2 steps, so the newest only opens History.
        for (int k = 0; k < 3 && k < int(labels.size()); ++k) {
          const QString label = QString::fromStdString(labels[labels.size() - 1 - std::size_t(k)]);
          auto* row = new SidebarRow(k == 0 ? "smallcircle.filled.circle" : "circle",
                                     k == 0 ? Theme::accent : Theme::inkTertiary, label, std::nullopt,
                                     [this, k] { historyAction(model_, k); });
          row->setToolTip(catalogue::text("history.undoTo"));
          rows.addWidget(row);
        }
        // These two rows undo nothing and only reveal the History panel; the backups row shows the
        // backup count.
        rows.addWidget(new SidebarRow("iphone.gen3", Theme::inkSecondary, catalogue::text("history.read"),
                                      std::nullopt, [this] { historyAction(model_, 0); }));
        rows.addWidget(new SidebarRow("externaldrive.badge.checkmark", Theme::inkSecondary,
                                      catalogue::text("history.backups"),
                                      QLocale().toString(qlonglong(model_.backups().size())),
                                      [this] { historyAction(model_, 0); }));
      },
      content, driver);
  lower->addWidget(profiles_);
  lower->addWidget(history_);
  stack->addLayout(lower);
  stack->addStretch(1);
  scroll->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget turns it on; the panel paints the background
  outer->addWidget(scroll, 1);

  // The pinned bar: a hairline and Read Again on the surface colour.
  auto* bar = new PaintedWidget([](QPainter& p, const QRectF& r, ColorScheme scheme) {
    // A half-pixel hairline along the bar's top edge.
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 0.5), Theme::hairline.resolve(scheme));
  });
  auto* barLayout = new QVBoxLayout(bar);
  barLayout->setContentsMargins(12, 12, 12, 12);
  readAgain_ = new ChromeButton(AppButtonKind::secondary, catalogue::text("toolbar.readAgain"), bar);
  readAgain_->setSymbol("arrow.clockwise");
  readAgain_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  readAgain_->setToolTip(catalogue::helpWithShortcut(catalogue::text("toolbar.readAgain.help"), QStringLiteral("⌘R")));
  barLayout->addWidget(readAgain_);
  outer->addWidget(bar);
  connect(readAgain_, &QAbstractButton::clicked, this, &SidebarView::readAgain);

  rebuildPages();
  // Read Again is disabled while the model holds a read status.
  auto refreshReading = [this] { readAgain_->setEnabled(!model_.readStatus().has_value()); };
  refreshReading();
  connect(&model, &AppModel::readStatusChanged, this, refreshReading);
  connect(&model, &AppModel::derivedChanged, this, &SidebarView::rebuildPages);
  // A new focused page only moves the rings, without rebuilding the thumbnails.
  connect(&model, &AppModel::focusedPageChanged, this, [this] {
    for (QObject* child : pages_->children())
      if (auto* thumb = dynamic_cast<PageThumb*>(child)) thumb->followFocus();
  });
  for (auto signal : {&AppModel::dragPageChanged, &AppModel::hoverTargetChanged, &AppModel::iconsChanged})
    connect(&model, signal, pages_, qOverload<>(&QWidget::update));
  // A drag starts: the zones are measured where the thumbnails are now.
  for (auto signal : {&AppModel::dragIDsChanged, &AppModel::dragLibraryChanged, &AppModel::dragPageChanged})
    connect(&model, signal, this, &SidebarView::syncDropZones);
  // Scrolling moves the thumbnails within the window, so their zones are measured again.
  connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarView::syncDropZones);
  // Each section rebuilds only on the signals its rows read from.
  connect(&model, &AppModel::profilesChanged, profiles_, &CollapsibleSection::rebuild);
  for (auto signal : {&AppModel::undoLabelsChanged, &AppModel::backupsChanged})
    connect(&model, signal, history_, &CollapsibleSection::rebuild);
}

// The old thumbnails are deleted later, so they still exist until the event loop runs; thumbs_ is
// cleared so that zones come only from the new ones.
void SidebarView::rebuildPages() {
  delete pages_->layout();
  for (QWidget* child : pages_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->deleteLater();
  auto* stack = new QVBoxLayout(pages_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  stack->addWidget(new SectionLabel(catalogue::text("sidebar.pages"), pages_));
  // The thumbnails' margins (ring, shadow) stand in for the space between the columns.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(0);
  // With the thumb's top margin added back, the gap from one caption to the next row's phone is
  // 16.
  grid->setVerticalSpacing(16 - PageThumb::kMargin);
  const DeviceProfile profile = model_.deviceProfile();
  const bool wide = profile.form != DeviceProfile::Form::phone;
  // Phones get three columns; every other form gets two.
  const int columns = wide ? 2 : 3;
  // A body drawn wider than its column (a tablet held in landscape) is scaled down to fit the column.
  const int sidebarWidth = builtForWidth_ = width() > 0 && testAttribute(Qt::WA_Resized) ? width() : kWidth;
  const double column = (sidebarWidth - 2 * 16) / double(columns) - 2 * PageThumb::kMargin;
  const double nominal = wide ? 0.088 : 0.118;
  // A width of 280 gives 3 phone columns of (280 − 32) / 3 − 12 ≈ 70.7. The nominal 0.118 holds
  // when the phone is narrower than that; a phone 100 wide at 0.118 drops to about 0.083.
  const double scale = std::min(nominal, nominal * column / miniPhoneSize(profile, nominal).width());
  const Layout* layout = model_.displayedLayoutRef();
  // With no displayed layout there are no spreads and no thumbnails.
  const auto spreads = pageSpreads(layout ? int(layout->pages.size()) : 0, int(profile.pagesShownTogether));
  thumbs_.clear();
  for (std::size_t i = 0; i < spreads.size(); ++i) {
    auto* thumb = new PageThumb(model_, spreads[i], scale, hooks_, driver_, pages_);
    thumbs_.emplace_back(thumb, spreads[i].front());
    // Spreads fill the grid row by row: index 4 of 3 columns lands in row 1, column 1.
    grid->addWidget(thumb, int(i) / columns, int(i) % columns, Qt::AlignTop | Qt::AlignHCenter);
  }
  stack->addLayout(grid);
  // Measured once the layout has placed the new thumbnails.
  QMetaObject::invokeMethod(this, &SidebarView::syncDropZones, Qt::QueuedConnection);
}

// Zones are taken out of the registry so none outlive the sidebar.
SidebarView::~SidebarView() { removeDropZones(); }

void SidebarView::setDropRegistry(DropRegistry* registry) {
  // Zones come out of the old registry before the pointer changes; otherwise they would stay
  // there.
  removeDropZones();
  registry_ = registry;
  syncDropZones();
}

void SidebarView::removeDropZones() {
  // With no registry the keys are only forgotten.
  if (registry_)
    for (const FrameKey& key : zoneKeys_) registry_->removeZone(key);
  zoneKeys_.clear();
}

// Every sync starts from no zones, and a hidden sidebar or a missing registry leaves none. Each
// frame is clipped to the viewport in window coordinates: a thumbnail half scrolled out gets half
// a zone, and one fully out gets none.
void SidebarView::syncDropZones() {
  removeDropZones();
  if (!registry_ || !isVisible()) return;
  QWidget* window = this->window();
  QWidget* viewport = scroll_->viewport();
  const QRectF shown(viewport->mapTo(window, QPoint()), viewport->size());
  for (const auto& [thumb, page] : thumbs_) {
    if (!thumb || !thumb->isVisible()) continue;
    const QRectF frame = QRectF(thumb->mapTo(window, QPoint()), thumb->size()).intersected(shown);
    if (frame.isEmpty()) continue;
    // Zones are keyed by the spread's first page, the same page the drop target names.
    FrameKey key = "sidebar/page-" + std::to_string(page);
    registry_->setZone(key, DropZone{drop_target::PageHeader{page}, frame, std::nullopt, 0});
    zoneKeys_.push_back(std::move(key));
  }
}

void SidebarView::showEvent(QShowEvent*) { syncDropZones(); }
void SidebarView::hideEvent(QHideEvent*) { removeDropZones(); }
void SidebarView::resizeEvent(QResizeEvent*) {
  // Rebuilding only on a real width change keeps plain moves and height changes from recreating
  // the thumbnails.
  if (width() != builtForWidth_) rebuildPages();  // the thumbnails' scale follows the width they have
  syncDropZones();
}

void SidebarView::readAgain() {
  // Read Again replaces unapplied changes: ask first when the draft differs from the layout as read.
  if (reviewState(model_).hasChanges) {
    // A confirmReadAgain hook replaces the built-in question.
    const bool confirmed = hooks_.confirmReadAgain ? hooks_.confirmReadAgain(this) : askBeforeReadAgain(this);
    if (!confirmed) return;
  }
  model_.readLayout();
}

}  // namespace gridloom
