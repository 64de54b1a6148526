#include "Gridloom/editor/editor_view.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Gridloom/canvas/canvas_anchors.h"
#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/editor/editor_rules.h"
#include "Gridloom/editor/editor_toolbar.h"
#include "Gridloom/editor/painted_widget.h"
#include "Gridloom/shell/mnemonic_text.h"
#include "Gridloom/editor/sheets.h"
#include "Gridloom/editor/shelf_view.h"
#include "Gridloom/editor/sidebar_view.h"
#include "Gridloom/inspector/inspector_view.h"
#include "Gridloom/style/chrome_controls.h"
#include "Gridloom/style/coach_anchors.h"
#include "Gridloom/style/glass.h"

namespace gridloom {

// ---- EditorContent -------------------------------------------------------------------------------------------------

EditorContent::EditorContent(AppModel& model, DropRegistry& registry, EditorHooks hooks, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("editorContent"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  canvas_ = new CanvasView(model, registry, AnimationDriver::shared(), this);
  canvas_->setReduceMotion(reduceMotionEnabled());
  registerCoachMark(canvas_, coach::drag, CoachEdge::trailing, [c = canvas_] { return firstColumnArea(*c, &ColumnLayout::phone); }, &CanvasView::framesChanged);
  registerCoachMark(canvas_, coach::reach, CoachEdge::top, [c = canvas_] { return firstColumnArea(*c, &ColumnLayout::caption); }, &CanvasView::framesChanged);
  if (hooks.attachCanvas) hooks.attachCanvas(*canvas_);
  shelf_ = new ShelfView(model, registry, std::move(hooks), this);
  stack->addWidget(canvas_, 1);
  stack->addWidget(shelf_);
  pill_ = new PaintedWidget([this](QPainter& p, const QRectF& r, ColorScheme scheme) {
    const auto text = noticePillText(model_);
    if (!text) return;
    DrawContext ctx;
    ctx.scheme = scheme;
    drawGlassSurface(p, RoundedShape::capsule(r.adjusted(1, 1, -1, -1)), GlassSurface{std::nullopt, false, 0.8}, ctx);
    drawLine(p, r.adjusted(16, 0, -16, 0), QString::fromStdString(*text), Theme::bodyMedium, Theme::ink.resolve(scheme),
             Qt::AlignHCenter);
  }, this);
  pill_->setObjectName(QStringLiteral("noticePill"));
  pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (auto signal : {&AppModel::noticeChanged, &AppModel::readStatusChanged, &AppModel::readErrorChanged})
    connect(&model, signal, this, &EditorContent::refreshNotice);
  refreshNotice();
}

void EditorContent::refreshNotice() {
  const auto text = noticePillText(model_);
  pill_->setVisible(text.has_value());
  if (text) {
    const double w = QFontMetricsF(gridloom::font(Theme::bodyMedium)).horizontalAdvance(QString::fromStdString(*text)) + 34;
    const int width = int(std::min<double>(w, this->width() - 20));
    pill_->setGeometry((this->width() - width) / 2, 8, width, 34);
    pill_->raise();
    pill_->update();
  }
}

void EditorContent::resizeEvent(QResizeEvent*) { refreshNotice(); }

// ---- EditorView ----------------------------------------------------------------------------------------------------

namespace {

QWidget* panel(QWidget* content, int width, QWidget* parent) {
  auto* surface = new PanelSurfaceWidget(16, parent);
  surface->setFixedWidth(width);
  auto* layout = new QVBoxLayout(surface);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->addWidget(content);
  return surface;
}

}  // namespace

EditorView::EditorView(AppModel& model, EditorHooks hooks, std::shared_ptr<QSettings> settings, QWidget* parent)
    : QWidget(parent), model_(model), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("editor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  toolbar_ = new EditorToolbar(model, this);
  column->addWidget(toolbar_);
  split_ = new QWidget(this);
  auto* row = new QHBoxLayout(split_);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  sidebar_ = new SidebarView(model, hooks_, settings);
  sidebarPanel_ = panel(sidebar_, SidebarView::kWidth, split_);
  content_ = new EditorContent(model, registry_, hooks_, split_);
  inspector_ = new InspectorView(model, std::nullopt, settings);
  inspectorPanel_ = panel(inspector_, InspectorView::kWidth, split_);
  row->addWidget(sidebarPanel_);
  row->addWidget(content_, 1);
  row->addWidget(inspectorPanel_);
  column->addWidget(split_, 1);

  // The layers above the split: the drag layer always, then the palette, then the apply overlay on top.
  if (hooks_.makeDragLayer) dragLayer_ = hooks_.makeDragLayer(this);
  if (hooks_.makePalette) palette_ = hooks_.makePalette(this);
  if (hooks_.makeApplyOverlay) apply_ = hooks_.makeApplyOverlay(this);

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
  sidebarPanel_->setVisible(model_.sidebarShown());
  inspectorPanel_->setVisible(model_.inspectorShown());
}

void EditorView::refreshOverlays() {
  // While reviewing, the apply overlay covers the window and the toolbar is hidden.
  toolbar_->setVisible(!model_.showReview());
  if (palette_) palette_->setVisible(model_.showPalette());
  if (apply_) apply_->setVisible(model_.showReview());
  placeLayers();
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
  if (model_.folderDraft()) {
    sheet = new CreateFolderSheet(model_, *model_.folderDraft(), this);
    clear = [this] { model_.setFolderDraft(std::nullopt); };
  } else if (model_.moveRequest()) {
    sheet = new MoveSheet(model_, *model_.moveRequest(), this);
    clear = [this] { model_.setMoveRequest(std::nullopt); };
  } else if (model_.showSaveProfile()) {
    sheet = new SaveProfileSheet(model_, this);
    clear = [this] { model_.setShowSaveProfile(false); };
  } else if (model_.showFind()) {
    sheet = new FindSheet(model_, this);
    clear = [this] { model_.setShowFind(false); };
  } else if (model_.profileReport()) {
    sheet = new ProfileReportSheet(*model_.profileReport(), this);
    clear = [this] { model_.setProfileReport(std::nullopt); };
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
