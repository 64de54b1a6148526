#pragma once
// EditorView: the main window's screen while the model is in editor mode. The toolbar over a split of sidebar,
// stage (the Organise gallery or the suggestions tray above the canvas, the shelf below it, the notice pill at its
// top) and inspector on the stage backdrop; the drag layer, the command palette and the apply overlay above the
// split, in that order; and the five sheets and the widget-removal confirmation, each presented from one model
// property and clearing it when it closes. Panels, the gallery and the notice slide in and out on the shared
// animation driver.
#include <QPixmap>
#include <QPointer>
#include <QSettings>
#include <QWidget>
#include <memory>

#include "Gridloom/canvas/drop_registry.h"
#include "Gridloom/editor/editor_hooks.h"
#include "Gridloom/editor/presence.h"
#include "Gridloom/model/app_model.h"

namespace gridloom {

class CanvasView;
class EditorToolbar;
class InspectorView;
class OrganiseGallery;
class ProposalsTray;
class ShelfView;
class SidebarView;

class EditorContent : public QWidget {
  Q_OBJECT
 public:
  EditorContent(AppModel& model, DropRegistry& registry, EditorHooks hooks, AnimationDriver& driver,
                QWidget* parent = nullptr);
  CanvasView* canvas() const { return canvas_; }
  ShelfView* shelf() const { return shelf_; }
  // Made when first shown (or asked for): the editor's first frame has no use for it.
  OrganiseGallery* gallery();
  ProposalsTray* tray() const { return tray_; }
  // The slot above the canvas that the gallery slides into.
  QWidget* galleryHost() const { return galleryHost_; }
  QWidget* noticePill() const { return pill_; }
  // The pill's capsule, in this widget's coordinates (the pill widget also holds its shadows).
  QRect noticePillCapsule() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshNotice();
  void placeNotice();
  void followGallery();
  void placeGallery();
  AppModel& model_;
  QWidget* galleryHost_;
  OrganiseGallery* gallery_ = nullptr;
  QPixmap leavingGallery_;  // the gallery as it looked when it closed, drawn while it slides out
  ProposalsTray* tray_;
  CanvasView* canvas_;
  ShelfView* shelf_;
  QWidget* pill_;
  QString pillText_;  // kept while the pill leaves
  Presence galleryIn_;
  Presence pillIn_;
};

class EditorView : public QWidget {
  Q_OBJECT
 public:
  // `driver`: none is the application's shared animation driver.
  explicit EditorView(AppModel& model, EditorHooks hooks = {}, std::shared_ptr<QSettings> settings = nullptr,
                      QWidget* parent = nullptr, AnimationDriver* driver = nullptr);
  ~EditorView() override;

  DropRegistry& registry() { return registry_; }
  EditorToolbar* toolbar() const { return toolbar_; }
  SidebarView* sidebar() const { return sidebar_; }
  EditorContent* content() const { return content_; }
  InspectorView* inspector() const { return inspector_; }
  QWidget* sidebarPanel() const { return sidebarPanel_; }
  QWidget* inspectorPanel() const { return inspectorPanel_; }
  QWidget* dragLayer() const { return dragLayer_; }
  QWidget* paletteLayer() const { return palette_; }
  QWidget* applyLayer() const { return apply_; }
  // The sheet shown now, if any.
  QWidget* presentedSheet() const { return sheet_; }
  // Ends the apply overlay's fade at once (renders and tests).
  void settleApplyLayer();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshPanels();
  void layoutSplit();
  void refreshOverlays();
  void followApplyLayer();
  void presentSheets();
  void confirmWidgetRemoval();
  void placeLayers();

  AppModel& model_;
  EditorHooks hooks_;
  AnimationDriver& driver_;
  DropRegistry registry_;
  EditorToolbar* toolbar_;
  QWidget* split_;
  QWidget* sidebarPanel_;
  SidebarView* sidebar_;
  EditorContent* content_;
  QWidget* inspectorPanel_;
  InspectorView* inspector_;
  QWidget* dragLayer_ = nullptr;
  QWidget* palette_ = nullptr;
  QWidget* apply_ = nullptr;
  QPointer<QWidget> sheet_;
  bool confirming_ = false;
  Presence sidebarIn_;
  Presence inspectorIn_;
  Presence applyIn_;  // the apply overlay fades in over the editor and out again
};

}  // namespace gridloom
