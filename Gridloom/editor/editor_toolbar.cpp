/*
 * Builds the editor's toolbar row and its two custom buttons. Two local helpers create quiet icon
 * buttons and chips. The constructor groups some of them under titled containers, wires each click
 * to an AppModel setter or toggle, and calls refresh again whenever one of eight model signals
 * fires. The review button rebuilds its title, count, icon and enabled state from reviewState on
 * derivedChanged, and pops through an animated scale drawn by ScaleEffect. The sample device
 * picker paints the current device name with a chevron and, on click, opens a checkable menu of
 * every sample device.
 */
#include "Gridloom/editor/editor_toolbar.h"

#include <QActionGroup>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "Gridloom/editor/editor_rules.h"
#include "Gridloom/editor/painted_widget.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/focus_succession.h"
#include "Gridloom/style/coach_anchors.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/mnemonic_text.h"

namespace gridloom {

namespace {

// Draws its widget scaled about the widget's centre, also beyond the widget's edges.
class ScaleEffect : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;
  // The bounding rect is recomputed first, through boundingRectFor with the new scale, so the
  // repaint covers the grown area and not just the old one.
  void setScale(double scale) {
    scale_ = scale;
    updateBoundingRect();
    update();
  }

 protected:
  QRectF boundingRectFor(const QRectF& rect) const override {
    // Half the excess scale is added on each side. At scale 1.07 a 100-wide rect gains 3.5 on each
    // side and becomes 107 wide. Scales below 1 never shrink the rect, because of the max with 0.
    const double grow = std::max(0.0, scale_ - 1) / 2;
    return rect.adjusted(-rect.width() * grow, -rect.height() * grow, rect.width() * grow, rect.height() * grow);
  }
  void draw(QPainter* painter) override {
    QPoint offset;
    // NoPad asks for no transparent border around the pixmap; offset is where the pixmap's
    // top-left belongs in logical coordinates.
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating to the centre, scaling, then translating back makes the scale act about the
    // centre rather than the painter's origin.
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

 private:
  double scale_ = 1;
};

// With iconOnly the button gets no visible text, only the symbol; the accessible name still
// carries the title. A caller that passes an empty title has to name the button later.
ChromeButton* toolButton(QWidget* parent, const char* name, const QString& title, std::string symbol,
                         bool iconOnly = true) {
  auto* b = new ChromeButton(AppButtonKind::quiet, iconOnly ? QString() : title, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setSymbol(std::move(symbol));
  b->setControlSize(ControlSize::small);
  b->setAccessibleName(title);
  return b;
}

// Works like toolButton for chips, except the caller always says whether the chip shows its title.
ChipButton* chip(QWidget* parent, const char* name, const QString& title, std::string symbol, bool iconOnly) {
  auto* c = new ChipButton(iconOnly ? QString() : title, parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setSymbol(std::move(symbol));
  c->setAccessibleName(title);
  return c;
}

}  // namespace

// ---- SampleDevicePicker --------------------------------------------------------------------------------------------

SampleDevicePicker::SampleDevicePicker(AppModel& model, QWidget* parent) : PressableButton(parent), model_(model) {
  setObjectName(QStringLiteral("sampleDevicePicker"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The name is drawn in the rect less 12 on the right; the chevron sits in the rightmost 10 of
  // the rect.
  setContentPainter([this](QPainter& p, const QRectF& r, const ControlState&) {
    const ColorScheme scheme = systemColorScheme();
    const QString name = catalogue::sampleDeviceName(model_.sampleDevice());
    drawLine(p, r.adjusted(0, 0, -12, 0), name, Theme::headline, Theme::ink.resolve(scheme));
    drawSymbolAt(p, QRectF(r.right() - 10, r.top(), 10, r.height()), "chevron.down", 8, FontWeight::bold,
                 Theme::inkSecondary.resolve(scheme));
  });
  // Runs once now and again on each sampleDeviceChanged. updateGeometry is needed because sizeHint
  // depends on the device name.
  auto refresh = [this] {
    setToolTip(helpText());
    setAccessibleName(catalogue::sampleDeviceName(model_.sampleDevice()));
    updateGeometry();
    update();
  };
  refresh();
  connect(&model, &AppModel::sampleDeviceChanged, this, refresh);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The menu lives on the stack and exec blocks until it closes. The actions and the exclusive
    // group belong to the menu and go with it.
    QMenu menu(this);
    menu.setTitle(withoutMnemonics(catalogue::text("sample.device.picker")));
    auto* group = new QActionGroup(&menu);
    for (SampleDevice device : allSampleDevices) {
      QAction* action = menu.addAction(withoutMnemonics(catalogue::sampleDeviceName(device)));
      action->setCheckable(true);
      action->setChecked(device == model_.sampleDevice());
      group->addAction(action);
      connect(action, &QAction::triggered, this, [this, device] { model_.setSampleDevice(device); });
    }
    // The menu opens at the button's bottom-left corner.
    menu.exec(mapToGlobal(QPoint(0, height())));
  });
}

QSize SampleDevicePicker::sizeHint() const {
  const double w = QFontMetricsF(gridloom::font(Theme::headline)).horizontalAdvance(catalogue::sampleDeviceName(model_.sampleDevice()));
  // The width is the name's advance plus 16: the 12 kept for the chevron and 4 more. For example,
  // an advance of 80.3 gives ceil 81 + 16 = 97. The height is fixed at 18.
  return {int(std::ceil(w)) + 16, 18};
}

QString SampleDevicePicker::helpText() const {
  const SampleDevice d = model_.sampleDevice();
  // Only these two devices get the previewGrid help text; every other device gets the picker text.
  return catalogue::text(d == SampleDevice::iPhoneDuo || d == SampleDevice::iPadAir11 ? "sample.device.previewGrid"
                                                                                       : "sample.device.picker");
}

// ---- ReviewButton --------------------------------------------------------------------------------------------------

ReviewButton::ReviewButton(AppModel& model, QWidget* parent, AnimationDriver& driver)
    : ChromeButton(AppButtonKind::primary, {}, parent), model_(model), scale_(driver, 1), title_(driver) {
  // Each step of the scale animation reapplies the graphics effect, and each step of the rolling
  // title redraws the figure.
  scale_.setOnChange([this] { applyScale(); });
  title_.setOnChange([this] { setTitleRoll(title_.state()); });
  setObjectName(QStringLiteral("review"));
  hadChanges_ = reviewState(model).hasChanges;  // shown with changes already present: no pop
  refresh();
  connect(&model, &AppModel::derivedChanged, this, &ReviewButton::refresh);
  // The same entry as the palette's: a finished or failed write's phase is cleared, a running one kept.
  connect(this, &QAbstractButton::clicked, this, [this] { model_.openReview(); });
}

void ReviewButton::refresh() {
  const ReviewState state = reviewState(model_);
  setSymbol(state.hasChanges ? "checkmark.circle.fill" : "");
  setText(state.hasChanges ? catalogue::reviewButtonTitle(state.changeCount) : catalogue::text("toolbar.review"));
  // The rolling figure is given the change count, or 0 when nothing has changed, so it rolls from
  // the old count to the new one.
  title_.show(text(), state.hasChanges ? double(state.changeCount) : 0);
  setTitleRoll(title_.state());
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));  // after setText, which resets it to the text's mnemonic
  setEnabled(state.hasChanges);
  const QString detail = state.hasChanges ? catalogue::text("cmd.review.detail") : catalogue::text("review.moveFirst");
  setToolTip(state.hasChanges ? catalogue::helpWithShortcut(detail, QStringLiteral("⌘↩")) : detail);
  setAccessibleDescription(detail);
  // The pop happens only when changes go from none to some, and only while the button is visible
  // and reduce motion is off. A refresh while changes persist does not pop again.
  if (state.hasChanges && !hadChanges_ && isVisible() && !reduceMotionEnabled()) {
    // Grow with the pop spring, and 0.18 s later settle back with the panel animation; each rise schedules its own
    // settle, on the model's scheduler.
    pop_ = true;
    scale_.animateTo(1.07, Spring{0.5, 0.74});
    // The settle is scheduled with this as context, 180 ms after the rise.
    model_.scheduler().schedule(std::chrono::milliseconds(180), this, [this] {
      pop_ = false;
      scale_.animateTo(1, Theme::stateChange(reduceMotionEnabled()));
    });
  }
  hadChanges_ = state.hasChanges;
  updateGeometry();
  update();
}

// Measures label widths in the button's current size class, so every measurement is compared at
// one scale.
int ReviewButton::reservedWidth() const {
  const ButtonSizeClass sizeClass = buttonSizeClass(controlSize());
  const auto labelWidth = [&](const QString& title, const std::string& symbol) {
    return chromeButtonSize({title, symbol}, sizeClass, this).width();
  };
  // Padding is whatever the size hint adds beyond the current label. For example, a hint of 110
  // with a label of 90 gives padding 20, which is added back to the widest label.
  const double padding = sizeHint().width() - labelWidth(text(), this->symbol());
  double widest = labelWidth(catalogue::text("toolbar.review"), "");
  // Counts of one or two equal digits: the widest digit doubled is the widest two-digit count.
  for (int digit = 1; digit <= 9; ++digit)
    for (const int count : {digit, digit * 11})
      widest = std::max(widest, labelWidth(catalogue::reviewButtonTitle(count), "checkmark.circle.fill"));
  // Rounded up, so the reserved slot is never a fraction narrower than the widest button.
  return int(std::ceil(widest + padding));
}

void ReviewButton::applyScale() {
  // The pop draws the finished button larger about its centre; no effect at rest.
  const double scale = scale_.value();
  auto* effect = dynamic_cast<ScaleEffect*>(graphicsEffect());
  // Near 1 the effect is removed, so a button at rest is drawn directly without an effect.
  if (std::abs(scale - 1) < 1e-4) {
    if (effect) setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    // setGraphicsEffect hands ownership of the effect to the widget.
    effect = new ScaleEffect(this);
    setGraphicsEffect(effect);
  }
  effect->setScale(scale);
}

// ---- EditorToolbar -------------------------------------------------------------------------------------------------

EditorToolbar::EditorToolbar(AppModel& model, QWidget* parent, AnimationDriver& driver)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("editorToolbar"));
  // A fixed 44 high with 6 top and bottom margins leaves 32 for the controls.
  setFixedHeight(44);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 12, 6);
  row->setSpacing(6);
  using catalogue::helpWithShortcut;
  using catalogue::text;
  // The panel toggles start untitled; refresh gives them names and tool tips that depend on
  // whether their panel shows.
  sidebar_ = toolButton(this, "sidebarToggle", {}, "sidebar.left");
  undo_ = toolButton(this, "undo", text("toolbar.undo"), "arrow.uturn.backward");
  undo_->setToolTip(helpWithShortcut(text("toolbar.undo"), QStringLiteral("⌘Z")));
  redo_ = toolButton(this, "redo", text("toolbar.redo"), "arrow.uturn.forward");
  redo_->setToolTip(helpWithShortcut(text("toolbar.redo"), QStringLiteral("⇧⌘Z")));
  row_ = chip(this, "stageRow", text("stage.row"), "rectangle.split.3x1", true);
  row_->setToolTip(helpWithShortcut(text("stage.row"), QStringLiteral("⌘1")));
  focus_ = chip(this, "stageFocus", text("stage.focus"), "iphone", true);
  focus_->setToolTip(helpWithShortcut(text("stage.focus"), QStringLiteral("⌘2")));
  organise_ = chip(this, "organise", text("toolbar.organise"), "wand.and.sparkles", false);
  organise_->setToolTip(helpWithShortcut(text("cmd.gallery.detail"), QStringLiteral("⇧⌘O")));
  heat_ = chip(this, "usageMap", text("heat.toggle"), "hand.point.up.left", false);
  heat_->setToolTip(helpWithShortcut(text("heat.note"), QStringLiteral("⇧⌘H")));
  commands_ = toolButton(this, "commands", text("toolbar.commands"), "command", false);
  commands_->setToolTip(helpWithShortcut(text("cmd.menu"), QStringLiteral("⌘K")));
  zoomOut_ = toolButton(this, "zoomOut", text("toolbar.zoomOut"), "minus.magnifyingglass");
  zoomOut_->setToolTip(helpWithShortcut(text("toolbar.zoomOut"), QStringLiteral("⌘−")));
  zoomIn_ = toolButton(this, "zoomIn", text("toolbar.zoomIn"), "plus.magnifyingglass");
  zoomIn_->setToolTip(helpWithShortcut(text("toolbar.zoomIn"), QStringLiteral("⌘+")));
  inspector_ = toolButton(this, "inspectorToggle", {}, "sidebar.right");
  review_ = new ReviewButton(model, this, driver);
  registerCoachMark(review_, coach::review, CoachEdge::bottom);

  row->addWidget(sidebar_);
  row->addWidget(undo_);
  row->addWidget(redo_);
  row->addStretch(1);
  // The picker and the zoom pair are titled groups to assistive technology.
  auto group = [this](const QString& title, const QString& help, std::initializer_list<QWidget*> members) {
    // Each member is reparented into the ControlGroup and laid out in a box with 2 spacing and no
    // margins.
    auto* g = new ControlGroup(title, help, this);
    auto* box = new QHBoxLayout(g);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    for (QWidget* w : members) {
      w->setParent(g);
      box->addWidget(w);
    }
    return g;
  };
  row->addWidget(group(text("stage.layout"), text("cmd.focus.detail"), {row_, focus_}));
  row->addStretch(1);
  row->addWidget(organise_);
  row->addWidget(heat_);
  row->addWidget(commands_);
  row->addSpacing(6);
  auto* zoom = group(text("toolbar.zoom"), {}, {zoomOut_, zoomIn_});
  // The zoom pair overrides the group's 2 spacing with 6.
  zoom->layout()->setSpacing(6);
  row->addWidget(zoom);
  row->addSpacing(6);
  // Moving into the groups put their buttons last in the Tab order; it follows the row again.
  QWidget* const order[] = {sidebar_, undo_,     redo_,   row_,       focus_,     organise_,
                            heat_,    commands_, zoomOut_, zoomIn_, inspector_, review_};
  // Chains setTabOrder over neighbouring pairs, so Tab follows the array from sidebar_ to review_.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  row->addWidget(inspector_);
  // The review button sits at the end of a slot as wide as it can grow: changes appearing widen the button into the
  // slot, and nothing else in the row moves.
  auto* reviewSlot = new QWidget(this);
  reviewSlot->setObjectName(QStringLiteral("reviewSlot"));
  auto* slotRow = new QHBoxLayout(reviewSlot);
  slotRow->setContentsMargins(0, 0, 0, 0);
  slotRow->addStretch(1);
  slotRow->addWidget(review_);
  // The slot is fixed at the larger of the reserved width and the current hint, so a hint wider
  // than the reservation is still not clipped.
  reviewSlot->setFixedWidth(std::max(review_->reservedWidth(), review_->sizeHint().width()));
  row->addWidget(reviewSlot);

  connect(sidebar_, &QAbstractButton::clicked, this, [this] { model_.setSidebarShown(!model_.sidebarShown()); });
  connect(inspector_, &QAbstractButton::clicked, this, [this] { model_.setInspectorShown(!model_.inspectorShown()); });
  connect(undo_, &QAbstractButton::clicked, this, [this] { model_.undo(); });
  connect(redo_, &QAbstractButton::clicked, this, [this] { model_.redo(); });
  connect(row_, &QAbstractButton::clicked, this, [this] { model_.setStageMode(StageMode::row); });
  connect(focus_, &QAbstractButton::clicked, this, [this] { model_.setStageMode(StageMode::focus); });
  connect(organise_, &QAbstractButton::clicked, this, [this] { model_.setShowGallery(!model_.showGallery()); });
  connect(heat_, &QAbstractButton::clicked, this, [this] { model_.setHeatOverlay(!model_.heatOverlay()); });
  connect(commands_, &QAbstractButton::clicked, this, [this] { model_.setShowPalette(true); });
  // zoomStep returns none when the step changes nothing; in that case setZoom is not called. For
  // example, 1.5 + 0.2 is clamped to 1.6, and 1.6 + 0.2 yields none.
  auto zoomBy = [this](double delta) {
    if (auto next = zoomStep(model_.zoom(), delta)) model_.setZoom(*next);
  };
  connect(zoomOut_, &QAbstractButton::clicked, this, [zoomBy] { zoomBy(-0.2); });
  connect(zoomIn_, &QAbstractButton::clicked, this, [zoomBy] { zoomBy(0.2); });

  // Buttons are brought in line with the model once before the signal connections keep them
  // current.
  refresh();
  for (auto signal : {&AppModel::sidebarShownChanged, &AppModel::inspectorShownChanged, &AppModel::undoStackChanged,
                      &AppModel::redoStackChanged, &AppModel::stageModeChanged, &AppModel::showGalleryChanged,
                      &AppModel::heatOverlayChanged, &AppModel::zoomChanged})
    connect(&model, signal, this, &EditorToolbar::refresh);
}

void EditorToolbar::refresh() {
  // The title depends on whether the sidebar shows, so the same button reads as show or hide.
  const QString sidebarTitle = catalogue::sidebarToggleTitle(model_.sidebarShown());
  sidebar_->setAccessibleName(sidebarTitle);
  sidebar_->setToolTip(catalogue::helpWithShortcut(sidebarTitle, QStringLiteral("⌃⌘S")));
  const QString inspectorTitle = catalogue::inspectorToggleTitle(model_.inspectorShown());
  inspector_->setAccessibleName(inspectorTitle);
  inspector_->setToolTip(catalogue::helpWithShortcut(inspectorTitle, QStringLiteral("⌥⌘I")));
  // A pair's button that comes to its end (nothing left to undo, the zoom at its limit) hands the keyboard to its
  // partner before it is disabled.
  const auto enablePair = [](QAbstractButton* a, bool aOn, QAbstractButton* b, bool bOn) {
    // Buttons coming on are enabled first, so a partner that is about to take focus is already
    // enabled when passFocusOn runs. Only then are the others disabled.
    if (aOn) a->setEnabled(true);
    if (bOn) b->setEnabled(true);
    if (!aOn) passFocusOn(a, {b});
    if (!bOn) passFocusOn(b, {a});
    a->setEnabled(aOn);
    b->setEnabled(bOn);
  };
  enablePair(undo_, !model_.undoStack().empty(), redo_, !model_.redoStack().empty());
  row_->setSelected(model_.stageMode() == StageMode::row);
  focus_->setSelected(model_.stageMode() == StageMode::focus);
  organise_->setSelected(model_.showGallery());
  heat_->setSelected(model_.heatOverlay());
  // These limits match zoomStep's range of 0.6 to 1.6: at either end, the button pointing past it
  // is disabled.
  enablePair(zoomOut_, model_.zoom() > 0.6, zoomIn_, model_.zoom() < 1.6);
}

QAbstractButton* EditorToolbar::button(const QString& objectName) const {
  // findChild searches all descendants, so buttons moved into the control groups are still found
  // by their object names.
  return findChild<QAbstractButton*>(objectName);
}

void EditorToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ColorScheme scheme = systemColorScheme();
  // The surface is filled at 72% alpha, and a hairline 0.5 high runs along the bottom edge.
  p.fillRect(rect(), withAlpha(Theme::surface.resolve(scheme), 0.72));
  p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Theme::hairline.resolve(scheme));
}

}  // namespace gridloom
