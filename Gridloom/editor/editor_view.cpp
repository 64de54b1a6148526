#include "Gridloom/editor/editor_view.h"

#include <QEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Gridloom/canvas/canvas_anchors.h"
#include "Gridloom/canvas/canvas_overlays.h"
#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/editor/editor_rules.h"
#include "Gridloom/editor/editor_toolbar.h"
#include "Gridloom/editor/painted_widget.h"
#include "Gridloom/editor/sheets.h"
#include "Gridloom/editor/shelf_view.h"
#include "Gridloom/editor/sidebar_view.h"
#include "Gridloom/inspector/inspector_view.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise_views/organise_gallery.h"
#include "Gridloom/organise_views/proposals_tray.h"
#include "Gridloom/style/coach_anchors.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/focus_succession.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/mnemonic_text.h"
#include "Gridloom/style/panel_surface.h"

namespace gridloom {

// ---- EditorContent -------------------------------------------------------------------------------------------------

namespace {

constexpr int kPillHeight = 34;
constexpr int kPillTop = 8;
// Room around the pill's capsule for its glass shadows (radius 20, 8 down): cut off at the capsule's edge, the dark
// glass would hardly stand apart from the dark stage.
constexpr QMargins kPillShadow(24, 16, 24, 32);

// The notice pill, to assistive technology a notification named by its text: a screen reader speaks a notification
// when it comes to show, so the pill says it again whenever a new text replaces the one it shows.
class NoticePill : public PaintedWidget, public AccessibleElement {
 public:
  using PaintedWidget::PaintedWidget;
  QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }
  void say(const QString& text) {
    if (text == accessibleName()) return;
    setAccessibleName(text);
    if (!isVisible()) return;  // showing it tells the news
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    announceControlEvent(shown);
  }
};

}  // namespace

EditorContent::EditorContent(AppModel& model, DropRegistry& registry, EditorHooks hooks, AnimationDriver& driver,
                             QWidget* parent)
    : QWidget(parent),
      model_(model),
      galleryIn_(driver, model.showGallery(), [this] { placeGallery(); }),
      pillIn_(driver, noticePillText(model).has_value(), [this] { placeNotice(); }) {
  setObjectName(QStringLiteral("editorContent"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  // The canvas column: its top band (the Organise gallery while shown, else the suggestions tray while proposals
  // wait) above the stage, without spacing.
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  galleryHost_ = new PaintedWidget([this](QPainter& p, const QRectF&, ColorScheme) {
    if (leavingGallery_.isNull() || (gallery_ && gallery_->isVisible())) return;
    p.setOpacity(galleryIn_.value());
    p.drawPixmap(gallery_->pos(), leavingGallery_);
  }, this);
  galleryHost_->setObjectName(QStringLiteral("galleryHost"));
  // Ahead of the gallery's own connection: the picture for its exit is taken while it still shows.
  connect(&model, &AppModel::showGalleryChanged, this, &EditorContent::followGallery);
  galleryHost_->installEventFilter(this);
  column->addWidget(galleryHost_);
  tray_ = new ProposalsTray(model, this);
  tray_->installEventFilter(this);
  column->addWidget(tray_);
  canvas_ = new CanvasView(model, registry, AnimationDriver::shared(), this);
  // Reduce motion is the desktop's, followed while the editor shows.
  followAppearance(canvas_, [c = canvas_](ColorScheme) {
    if (c->reduceMotion() != reduceMotionEnabled()) c->setReduceMotion(reduceMotionEnabled());
  });
  registerCoachMark(canvas_, coach::drag, CoachEdge::trailing, [c = canvas_] { return firstColumnArea(*c, &ColumnLayout::phone); }, &CanvasView::framesChanged);
  registerCoachMark(canvas_, coach::reach, CoachEdge::top, [c = canvas_] { return firstColumnArea(*c, &ColumnLayout::caption); }, &CanvasView::framesChanged);
  if (hooks.attachCanvas) hooks.attachCanvas(*canvas_);
  std::function<void(const PageDragStart&)> pageDrag;  // captions are dragged only when a drag engine is there
  if (hooks.beginDrag)
    pageDrag = [begin = hooks.beginDrag](const PageDragStart& s) {
      begin(EditorDragStart{EditorDragStart::Kind::page, {}, {}, s.page, s.size, s.origin, s.press, s.current});
    };
  installCanvasOverlays(*canvas_, std::move(pageDrag));
  column->addWidget(canvas_, 1);
  stack->addLayout(column, 1);
  shelf_ = new ShelfView(model, registry, std::move(hooks), this, driver);
  stack->addWidget(shelf_);
  pill_ = new NoticePill([this](QPainter& p, const QRectF& r, ColorScheme scheme) {
    if (pillText_.isEmpty()) return;
    DrawContext ctx;
    ctx.scheme = scheme;
    p.setOpacity(pillIn_.value());
    const QRectF capsule = r.marginsRemoved(QMarginsF(kPillShadow));
    drawGlassSurface(p, RoundedShape::capsule(capsule), GlassSurface{std::nullopt, false, 0.8}, ctx);
    drawLine(p, capsule.adjusted(16, 0, -16, 0), pillText_, Theme::bodyMedium, Theme::ink.resolve(scheme),
             Qt::AlignHCenter);
  }, this);
  pill_->setObjectName(QStringLiteral("noticePill"));
  pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (auto signal : {&AppModel::noticeChanged, &AppModel::readStatusChanged, &AppModel::readErrorChanged})
    connect(&model, signal, this, &EditorContent::refreshNotice);
  refreshNotice();
  placeGallery();
}

void EditorContent::refreshNotice() {
  // The pill slides in from the top edge and out again; a text that replaces another one shows at once.
  if (const auto text = noticePillText(model_)) pillText_ = QString::fromStdString(*text);
  pillIn_.setShown(noticePillText(model_).has_value());
  // Named before it shows, so that what a screen reader reads when it appears is the new text.
  if (!pillText_.isEmpty()) static_cast<NoticePill*>(pill_)->say(pillText_);
  placeNotice();
}

void EditorContent::placeNotice() {
  const bool present = pillIn_.present() && !pillText_.isEmpty();
  pill_->setVisible(present);
  if (!present) {
    pillText_.clear();
    return;
  }
  const double w = QFontMetricsF(gridloom::font(Theme::bodyMedium)).horizontalAdvance(pillText_) + 34;
  const int width = int(std::min<double>(w, this->width() - 20));
  const double hidden = -(kPillTop + kPillHeight);
  const int y = int(std::lround(hidden + (kPillTop - hidden) * pillIn_.value()));
  pill_->setGeometry(QRect((this->width() - width) / 2, y, width, kPillHeight).marginsAdded(kPillShadow));
  pill_->raise();
  pill_->update();
}

QRect EditorContent::noticePillCapsule() const { return pill_->geometry().marginsRemoved(kPillShadow); }

OrganiseGallery* EditorContent::gallery() {
  if (!gallery_) {
    gallery_ = new OrganiseGallery(model_, galleryHost_);
    gallery_->installEventFilter(this);
  }
  return gallery_;
}

void EditorContent::followGallery() {
  // Before the gallery hides (it follows the same change after this).
  if (!model_.showGallery() && gallery_) passFocusOn(gallery_, {canvas_});
  if (!model_.showGallery() && gallery_ && gallery_->isVisible() && galleryIn_.shown())
    leavingGallery_ = gallery_->grab();
  galleryIn_.setShown(model_.showGallery());
  placeGallery();
}

bool EditorContent::eventFilter(QObject* watched, QEvent* event) {
  // The gallery or the tray leaves while the keyboard is on one of its cards (one was used): the keyboard goes to
  // the stage, which shows the arrangement now, not to the window's next control. A hidden widget is told before
  // the focus leaves it.
  if ((watched == gallery_ || watched == tray_) && event->type() == QEvent::Hide)
    passFocusOn(static_cast<QWidget*>(watched), {canvas_});
  // The gallery's height follows its content (its cards arrive after a computation); its width, the stage's.
  if ((watched == gallery_ && event->type() == QEvent::LayoutRequest) ||
      (watched == galleryHost_ && event->type() == QEvent::Resize))
    placeGallery();
  return QWidget::eventFilter(watched, event);
}

void EditorContent::placeGallery() {
  // Padded 16 left and right and 12 on top; it moves in from the top edge while it fades in, and back out.
  const bool present = galleryIn_.present();
  if (!present) leavingGallery_ = QPixmap();
  if (!present && !gallery_) {
    galleryHost_->setFixedHeight(0);
    galleryHost_->setVisible(false);
    return;
  }
  OrganiseGallery* gallery = this->gallery();
  const int height = gallery->sizeHint().height();
  const double in = galleryIn_.value();
  const int width = std::min(OrganiseGallery::kMaxWidth, std::max(0, galleryHost_->width() - 32));
  const int slot = int(std::lround((12 + height) * in));
  galleryHost_->setFixedHeight(present ? slot : 0);
  galleryHost_->setVisible(present && slot > 0);
  gallery->setGeometry((galleryHost_->width() - width) / 2, slot - height, width, height);
  setWidgetOpacity(gallery, in);
  galleryHost_->update();
}

void EditorContent::resizeEvent(QResizeEvent*) {
  placeNotice();
  placeGallery();
}

// ---- EditorView ----------------------------------------------------------------------------------------------------

namespace {

QWidget* panel(QWidget* content, int width, QWidget* parent) {
  auto* surface = new PanelSurfaceWidget(16, parent);
  surface->resize(width, surface->height());
  auto* layout = new QVBoxLayout(surface);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->addWidget(content);
  // The surface draws the panel with its rounded corners; the content's own square fills would cover them.
  content->setAutoFillBackground(false);
  return surface;
}

}  // namespace

EditorView::EditorView(AppModel& model, EditorHooks hooks, std::shared_ptr<QSettings> settings, QWidget* parent,
                       AnimationDriver* driver)
    : QWidget(parent),
      model_(model),
      hooks_(std::move(hooks)),
      driver_(driver ? *driver : AnimationDriver::shared()),
      sidebarIn_(driver_, model.sidebarShown(), [this] { layoutSplit(); }),
      inspectorIn_(driver_, model.inspectorShown(), [this] { layoutSplit(); }),
      applyIn_(driver_, model.showReview(), [this] { followApplyLayer(); }) {
  setObjectName(QStringLiteral("editor"));
  // The backdrop covers every pixel: the window need not fill its background under it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  toolbar_ = new EditorToolbar(model, this, driver_);
  column->addWidget(toolbar_);
  // The split is placed by hand (layoutSplit): the side panels slide in from their edges while the stage between
  // them grows and shrinks.
  split_ = new QWidget(this);
  split_->installEventFilter(this);
  sidebar_ = new SidebarView(model, hooks_, settings, nullptr, driver_);
  sidebar_->setDropRegistry(&registry_);
  sidebarPanel_ = panel(sidebar_, SidebarView::kWidth, split_);
  content_ = new EditorContent(model, registry_, hooks_, driver_, split_);
  inspector_ = new InspectorView(model, std::nullopt, settings);
  inspectorPanel_ = panel(inspector_, InspectorView::kWidth, split_);
  column->addWidget(split_, 1);

  // The layers above the split: the drag layer always, then the palette, then the apply overlay on top. The
  // palette and the overlay are made when first shown (refreshOverlays): the first frame has no use for them.
  if (hooks_.makeDragLayer) dragLayer_ = hooks_.makeDragLayer(this);

  refreshPanels();
  refreshOverlays();
  for (auto signal : {&AppModel::sidebarShownChanged, &AppModel::inspectorShownChanged})
    connect(&model, signal, this, &EditorView::refreshPanels);
  for (auto signal : {&AppModel::showPaletteChanged, &AppModel::showReviewChanged})
    connect(&model, signal, this, &EditorView::refreshOverlays);
  for (auto signal : {&AppModel::folderDraftChanged, &AppModel::moveRequestChanged, &AppModel::showSaveProfileChanged,
                      &AppModel::showFindChanged, &AppModel::profileReportChanged})
    connect(&model, signal, this, &EditorView::presentSheets, Qt::QueuedConnection);
  connect(&model, &AppModel::widgetToRemoveChanged, this, &EditorView::confirmWidgetRemoval, Qt::QueuedConnection);
}

EditorView::~EditorView() {
  // The canvas and the shelf write the registry while they go: delete them while it still exists.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

void EditorView::refreshPanels() {
  sidebarIn_.setShown(model_.sidebarShown());
  inspectorIn_.setShown(model_.inspectorShown());
  layoutSplit();
}

bool EditorView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == split_ && event->type() == QEvent::Resize) layoutSplit();
  return QWidget::eventFilter(watched, event);
}

void EditorView::layoutSplit() {
  // Inset 10 on every side, 10 between the columns. A panel's slot (its width and the gap) grows with its
  // presence while the panel itself moves in from its edge, fading in.
  const QRect inner = split_->rect().adjusted(10, 10, -10, -10);
  const double sidebar = sidebarIn_.value(), inspector = inspectorIn_.value();
  const int sideSlot = int(std::lround((SidebarView::kWidth + 10) * sidebar));
  const int inspectorSlot = int(std::lround((InspectorView::kWidth + 10) * inspector));
  // A panel widget keeps room for its shadows around the visible panel: place the visible part.
  auto place = [](QWidget* panel, const QRect& visible) {
    panel->setGeometry(visible.marginsAdded(panel->contentsMargins()));
  };
  place(sidebarPanel_, QRect(inner.left() - (SidebarView::kWidth + 10) + sideSlot, inner.top(), SidebarView::kWidth,
                             inner.height()));
  place(inspectorPanel_, QRect(inner.right() + 1 + 10 - inspectorSlot, inner.top(), InspectorView::kWidth,
                               inner.height()));
  content_->setGeometry(inner.left() + sideSlot, inner.top(), std::max(0, inner.width() - sideSlot - inspectorSlot),
                        inner.height());
  sidebarPanel_->setVisible(sidebarIn_.present());
  inspectorPanel_->setVisible(inspectorIn_.present());
  setWidgetOpacity(sidebarPanel_, sidebar);
  setWidgetOpacity(inspectorPanel_, inspector);
}

void EditorView::refreshOverlays() {
  // Made when first shown; from then on the palette shows and hides itself with showPalette, moving in and out.
  if (!palette_ && model_.showPalette() && hooks_.makePalette) palette_ = hooks_.makePalette(this);
  if (!apply_ && model_.showReview() && hooks_.makeApplyOverlay) apply_ = hooks_.makeApplyOverlay(this);
  if (apply_) {
    const bool reviewing = model_.showReview();
    // Leaving, the overlay takes no more input while it fades; the keyboard goes back to the canvas.
    apply_->setAttribute(Qt::WA_TransparentForMouseEvents, !reviewing);
    // The window's focus widget, not the application's: the window may not be active.
    const QWidget* focused = window()->focusWidget();
    if (!reviewing && focused && (focused == apply_ || apply_->isAncestorOf(focused)))
      content_->canvas()->setFocus(Qt::OtherFocusReason);
    applyIn_.setShown(reviewing);
  }
  followApplyLayer();
  placeLayers();
}

void EditorView::followApplyLayer() {
  if (apply_) {
    apply_->setVisible(applyIn_.present());
    setWidgetOpacity(apply_, applyIn_.value());
  }
  // While reviewing the toolbar is hidden: once the overlay covers it, so it does not vanish under a fading sheet.
  toolbar_->setVisible(!model_.showReview() || (apply_ && applyIn_.moving()));
}

void EditorView::settleApplyLayer() {
  applyIn_.settle(applyIn_.shown());
  followApplyLayer();
}

void EditorView::placeLayers() {
  for (QWidget* layer : {dragLayer_, palette_, apply_})
    if (layer) {
      layer->setGeometry(rect());
      layer->raise();
    }
  if (dragLayer_) dragLayer_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EditorView::resizeEvent(QResizeEvent*) { placeLayers(); }

void EditorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawStageBackdrop(p, QRectF(rect()), systemColorScheme());
}

void EditorView::presentSheets() {
  if (sheet_) return;  // one at a time; the next is presented when this one closes
  EditorSheet* sheet = nullptr;
  std::function<void()> clear;
  // Closing clears only the request the sheet was for: a newer one that closed it gets its own sheet.
  if (model_.folderDraft()) {
    sheet = new CreateFolderSheet(model_, *model_.folderDraft(), this);
    clear = [this, id = model_.folderDraft()->id] {
      if (model_.folderDraft() && model_.folderDraft()->id == id) model_.setFolderDraft(std::nullopt);
    };
  } else if (model_.moveRequest()) {
    sheet = new MoveSheet(model_, *model_.moveRequest(), this);
    clear = [this, id = model_.moveRequest()->id] {
      if (model_.moveRequest() && model_.moveRequest()->id == id) model_.setMoveRequest(std::nullopt);
    };
  } else if (model_.showSaveProfile()) {
    sheet = new SaveProfileSheet(model_, this);
    clear = [this] { model_.setShowSaveProfile(false); };
  } else if (model_.showFind()) {
    sheet = new FindSheet(model_, this);
    clear = [this] { model_.setShowFind(false); };
  } else if (model_.profileReport()) {
    sheet = new ProfileReportSheet(model_, this);
    clear = [this, id = model_.profileReport()->id] {
      if (model_.profileReport() && model_.profileReport()->id == id) model_.setProfileReport(std::nullopt);
    };
  }
  if (!sheet) return;
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet_ = sheet;
  connect(sheet, &QDialog::finished, this, [this, clear] {
    sheet_ = nullptr;
    clear();
    QMetaObject::invokeMethod(this, &EditorView::presentSheets, Qt::QueuedConnection);
  });
  sheet->open();
}

void EditorView::confirmWidgetRemoval() {
  if (!model_.widgetToRemove() || confirming_) return;
  confirming_ = true;
  auto* box = new QMessageBox(QMessageBox::Warning, catalogue::text("action.removeWidget.title"),
                              catalogue::text("action.removeWidget.body"), QMessageBox::NoButton, this);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* remove =
      box->addButton(withoutMnemonics(catalogue::text("action.remove")), QMessageBox::DestructiveRole);
  box->addButton(withoutMnemonics(catalogue::text("common.cancel")), QMessageBox::RejectRole);
  connect(box, &QMessageBox::finished, this, [this, box, remove] {
    if (box->clickedButton() == remove)
      if (auto id = model_.widgetToRemove()) model_.removeWidget(*id);
    model_.setWidgetToRemove(std::nullopt);
    confirming_ = false;
  });
  box->open();
}

}  // namespace gridloom
