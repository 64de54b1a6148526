/*
 * Builds the accessible tree for a canvas that draws its own content. A factory, installed once,
 * gives each CanvasView a root interface. The root lists column, tile, step and thumbnail elements
 * from the stage layout, then the nodes of each child object that is a CanvasAccessSource, then
 * the visible child widgets. Elements keep only a kind, key and index, or a layer and a key path,
 * and look their data up again on every query; the root maps each key to a registered id so the
 * same interface comes back, and prunes dead entries after every framesChanged. The root also
 * diffs selection snapshots to announce tiles whose selection turned, and announces folder
 * changes. Tile actions run through the tile menu's rows, with the item alone as the target.
 */
#include "Gridloom/canvas/canvas_accessibility.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <set>
#include <unordered_map>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/tile_context_menu.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

// Unknown items offer nothing. Every other item offers moveToPage and sendToBank; apps, web apps
// and web clips add moveToFolder; only apps add sendToLibrary. An app gets all four, in enum
// order.
std::vector<TileAccessAction> tileAccessActions(const HomeItem& item) {
  if (item.isUnknown()) return {};
  std::vector<TileAccessAction> actions{TileAccessAction::moveToPage};
  if (item.isApp() || item.isWebApp() || item.isWebClip()) actions.push_back(TileAccessAction::moveToFolder);
  actions.push_back(TileAccessAction::sendToBank);
  if (item.isApp()) actions.push_back(TileAccessAction::sendToLibrary);
  return actions;
}

// These texts double as the action names that doAction and perform match against, so each must
// differ from the others and from pressAction.
QString tileAccessActionName(TileAccessAction action) {
  switch (action) {
    case TileAccessAction::moveToPage:
      return catalogue::text("action.moveToPage");
    case TileAccessAction::moveToFolder:
      return catalogue::text("action.moveToFolder");
    case TileAccessAction::sendToBank:
      return catalogue::text("action.sendToBank");
    case TileAccessAction::sendToLibrary:
      return catalogue::text("action.sendToLibrary");
  }
  // Reached only for a value outside the enum.
  return {};
}

void performTileAccessAction(AppModel& model, const ItemID& id, TileAccessAction action) {
  const auto& draft = model.draft();
  const HomeItem* item = draft ? draft->item(id) : nullptr;
  // Does nothing when there is no draft, when the id is not in it, or when the item is unknown.
  if (!item || item->isUnknown()) return;
  // The item alone, whatever else is selected: the menu's rows carry it out.
  TileMenuPlan plan;
  plan.item = id;
  plan.targets = {id};
  // Indexed by the enum's numeric value, so this order must follow TileAccessAction's declaration:
  // moveToPage is 0 and sendToLibrary is 3.
  static constexpr TileMenuRow rows[] = {TileMenuRow::moveToPage, TileMenuRow::moveToFolder, TileMenuRow::sendToBank,
                                         TileMenuRow::sendToLibrary};
  runTileMenuRow(model, plan, rows[static_cast<int>(action)]);
}

void pressTile(AppModel& model, const ItemID& id) {
  // Any running drag is ended before the selection is replaced with the single item and the anchor
  // is set on it.
  if (model.isDragging()) model.clearDragState();
  model.setSelection({id});
  model.setAnchor(id);
}

namespace {

// A function-local static, empty until setCanvasAnnouncer assigns it; an empty function sends
// events through Qt.
std::function<void(QAccessibleEvent&)>& announcer() {
  static std::function<void(QAccessibleEvent&)> f;
  return f;
}

void announce(QAccessibleEvent& event) {
  if (announcer())
    announcer()(event);
  else
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void setCanvasAnnouncer(std::function<void(QAccessibleEvent&)> f) { announcer() = std::move(f); }

// Gives a tile drawn by a layer the same name, description, selected state and actions as a stage
// tile element.
CanvasAccessNode tileAccessNode(AppModel& model, const HomeItem& item, std::string key, const QRectF& stageRect) {
  CanvasAccessNode n;
  n.key = std::move(key);
  n.role = QAccessible::Button;
  n.name = QString::fromStdString(model.accessibilityLabel(item.id));
  if (item.isUnknown()) n.description = catalogue::text("tile.unknown");
  n.stageRect = stageRect;
  n.state.selectable = true;
  n.state.selected = model.selection().contains(item.id);
  n.item = item.id;
  n.actions << QAccessibleActionInterface::pressAction();
  for (TileAccessAction a : tileAccessActions(item)) n.actions << tileAccessActionName(a);
  // The item is captured by value. The model is held by a QPointer, and the action names are
  // recomputed on each call to match the name.
  n.perform = [m = QPointer<AppModel>(&model), item](const QString& name) {
    if (!m) return;
    if (name == QAccessibleActionInterface::pressAction()) {
      pressTile(*m, item.id);
      return;
    }
    for (TileAccessAction a : tileAccessActions(item))
      if (name == tileAccessActionName(a)) performTileAccessAction(*m, item.id, a);
  };
  return n;
}

namespace {

class CanvasAccessible;

// One element the canvas draws, looked up again by its key at every question: the canvas rebuilds its nodes freely.
class CanvasElement : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  enum class Kind { column, tile, step, thumbnail };
  CanvasElement(CanvasView* view, Kind kind, std::string key, int index)
      : view_(view), kind_(kind), key_(std::move(key)), index_(index) {}

  const std::string& key() const { return key_; }

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override { return static_cast<int>(children().size()); }
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override {
    // Columns group their tiles; every other kind acts as a button.
    return kind_ == Kind::column ? QAccessible::Grouping : QAccessible::Button;
  }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Columns expose no action interface; every other kind exposes this object itself.
    return type == QAccessible::ActionInterface && kind_ != Kind::column ? static_cast<QAccessibleActionInterface*>(this)
                                                                          : nullptr;
  }

  QStringList actionNames() const override;
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  const TileLayout* tile() const { return view_ ? view_->stageLayout().tile(key_) : nullptr; }
  const ColumnLayout* column() const;
  std::vector<const TileLayout*> children() const;
  std::optional<QRectF> stageRect() const;

  QPointer<CanvasView> view_;
  Kind kind_;
  std::string key_;
  int index_;  // spread index of a column, 0/1 for the previous/next step, the thumbnail's index
};

using NodePath = std::vector<std::string>;

// Descends one level per key, returning the node matched by the last key. It returns null if any
// key is missing at its level, and also for an empty path. For example, {"folder", "x"} finds
// "folder" among the top nodes, then "x" among its children.
const CanvasAccessNode* findNode(const std::vector<CanvasAccessNode>& top, const NodePath& path) {
  const std::vector<CanvasAccessNode>* level = &top;
  const CanvasAccessNode* found = nullptr;
  for (const std::string& key : path) {
    const auto it = std::find_if(level->begin(), level->end(), [&](const CanvasAccessNode& n) { return n.key == key; });
    if (it == level->end()) return nullptr;
    found = &*it;
    level = &it->children;
  }
  return found;
}

std::vector<CanvasAccessNode> nodesOf(QObject* source) {
  // Objects that are not a CanvasAccessSource contribute no nodes.
  const auto* s = dynamic_cast<const CanvasAccessSource*>(source);
  return s ? s->accessNodes() : std::vector<CanvasAccessNode>{};
}

// One element a layer over the canvas draws, found again through its layer by the keys from the layer's top.
class LayerElement : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  LayerElement(CanvasView* view, QObject* source, NodePath path)
      : view_(view), source_(source), path_(std::move(path)) {}

  QObject* source() const { return source_; }
  const NodePath& path() const { return path_; }

  // Every query asks the layer for its whole node list again and returns a copy of the node found,
  // so it reflects the layer's current state.
  std::optional<CanvasAccessNode> node() const {
    if (!view_ || !source_) return std::nullopt;
    const auto top = nodesOf(source_);
    if (const CanvasAccessNode* n = findNode(top, path_)) return *n;
    return std::nullopt;
  }

  bool isValid() const override { return node().has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Scans from the last child, so a later sibling wins where rectangles overlap.
    for (int i = childCount() - 1; i >= 0; --i)
      if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
  }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override {
    const auto n = node();
    return n ? static_cast<int>(n->children.size()) : 0;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* e = dynamic_cast<const LayerElement*>(child);
    // A child must belong to the same layer and sit exactly one level deeper, with this element's
    // path as its prefix. Its index is then the position of its last key among the node's
    // children.
    if (!e || e->source_ != source_ || e->path_.size() != path_.size() + 1 ||
        !std::equal(path_.begin(), path_.end(), e->path_.begin()))
      return -1;
    const auto n = node();
    if (!n) return -1;
    for (std::size_t i = 0; i < n->children.size(); ++i)
      if (n->children[i].key == e->path_.back()) return static_cast<int>(i);
    return -1;
  }
  QString text(QAccessible::Text t) const override {
    const auto n = node();
    if (!n) return {};
    if (t == QAccessible::Name) return n->name;
    if (t == QAccessible::Description) return n->description;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const auto n = node();
    if (!n || !view_) return {};
    // Maps from stage to widget to global screen coordinates; toAlignedRect rounds outward to
    // whole pixels.
    const QRect local = view_->stageToWidget(n->stageRect).toAlignedRect();
    return QRect(view_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override {
    const auto n = node();
    return n ? n->role : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    const auto n = node();
    QAccessible::State s;
    if (!n || !view_) {
      s.invalid = true;
      return s;
    }
    s = n->state;
    // Every other state bit comes from the node; offscreen is set when the mapped rectangle misses
    // the view.
    if (!view_->stageToWidget(n->stageRect).intersects(QRectF(view_->rect()))) s.offscreen = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override {
    const auto n = node();
    return n ? n->actions : QStringList();
  }
  void doAction(const QString& name) override {
    const auto n = node();
    // Only actions the node currently lists are performed.
    if (n && n->perform && n->actions.contains(name)) n->perform(name);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<CanvasView> view_;
  QPointer<QObject> source_;
  NodePath path_;
};

class CanvasAccessible : public QAccessibleWidget {
 public:
  explicit CanvasAccessible(CanvasView* view) : QAccessibleWidget(view, QAccessible::Pane) {
    // Elements whose tile, phone or thumbnail is gone are let go once the canvas has laid out again.
    pruning_ = QObject::connect(view, &CanvasView::framesChanged, view, [this] { prune(); });
    // Snapshot that announceSelection diffs against.
    selection_ = view->model().selection();
    announcing_ = QObject::connect(&view->model(), &AppModel::selectionChanged, view, [this] { announceSelection(); });
    // Queued: the folder overlay lays itself out on the same signal first.
    folding_ = QObject::connect(&view->model(), &AppModel::openFolderChanged, view, [this] { announceFolder(); },
                                Qt::QueuedConnection);
  }
  // The connections use the view as context, but their lambdas capture this root, so they are cut
  // before the registered interfaces are deleted.
  ~CanvasAccessible() override {
    QObject::disconnect(pruning_);
    QObject::disconnect(announcing_);
    QObject::disconnect(folding_);
    for (const auto& [key, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  // The element of a layer's node, made and registered on first use.
  QAccessibleInterface* layerElement(QObject* source, const NodePath& path) const {
    // The key joins the layer's address and its path keys with newlines, which keeps the ids of
    // different layers and depths apart.
    std::string key = "layer\n" + std::to_string(reinterpret_cast<std::uintptr_t>(source));
    for (const std::string& k : path) key += "\n" + k;
    // A layer made where a deleted one stood gets elements of its own.
    if (const auto it = ids_.find(key); it != ids_.end()) {
      auto* known = dynamic_cast<LayerElement*>(QAccessible::accessibleInterface(it->second));
      // If the old layer was deleted, the stored QPointer reads null and no longer equals the new
      // layer at the same address. That stale interface is dropped, and a new one replaces its id.
      if (known && known->source() == source) return known;
      if (known) QAccessible::deleteAccessibleInterface(it->second);
    }
    auto* made = new LayerElement(view(), source, path);
    ids_[key] = QAccessible::registerAccessibleInterface(made);
    return made;
  }

  // The layers that speak for what they draw, in the order they were laid over the canvas.
  std::vector<QObject*> sources() const {
    std::vector<QObject*> out;
    // Follows the view's child order, which sets the order of the layers' elements.
    for (QObject* child : view()->children())
      if (dynamic_cast<CanvasAccessSource*>(child)) out.push_back(child);
    return out;
  }

  // The factory only makes this root for a CanvasView, so the cast holds.
  CanvasView* view() const { return static_cast<CanvasView*>(widget()); }

  // The element for a key, made and registered on first use.
  QAccessibleInterface* element(CanvasElement::Kind kind, const std::string& key, int index) const {
    // If the id's interface has been deleted, a new element is made and overwrites the id.
    if (const auto it = ids_.find(key); it != ids_.end())
      if (QAccessibleInterface* known = QAccessible::accessibleInterface(it->second)) return known;
    auto* made = new CanvasElement(view(), kind, key, index);
    ids_[key] = QAccessible::registerAccessibleInterface(made);
    return made;
  }

  // This order defines every child index: columns, previous step, next step, thumbnails, each
  // layer's top-level nodes, then widgets. It is rebuilt on each call, so child, childCount and
  // indexOfChild always agree with the current layout.
  std::vector<QAccessibleInterface*> elements() const {
    std::vector<QAccessibleInterface*> out;
    const StageLayout& layout = view()->stageLayout();
    for (const ColumnLayout& c : layout.columns)
      out.push_back(element(CanvasElement::Kind::column, "column/" + std::to_string(c.spreadIndex), c.spreadIndex));
    if (layout.previous) out.push_back(element(CanvasElement::Kind::step, "step/previous", 0));
    if (layout.next) out.push_back(element(CanvasElement::Kind::step, "step/next", 1));
    for (std::size_t i = 0; i < layout.thumbnails.size(); ++i)
      out.push_back(element(CanvasElement::Kind::thumbnail, "thumbnail/" + std::to_string(i), static_cast<int>(i)));
    for (QObject* source : sources())
      for (const CanvasAccessNode& n : nodesOf(source)) out.push_back(layerElement(source, {n.key}));
    // Real widgets on the canvas (the folder's name field while it is edited) speak for themselves.
    for (QObject* child : view()->children())
      if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && w->isVisible())
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w)) out.push_back(iface);
    return out;
  }

  int childCount() const override { return static_cast<int>(elements().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto all = elements();
    return index >= 0 && index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index)] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto all = elements();
    const auto it = std::find(all.begin(), all.end(), child);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // What is drawn last lies on top: the layers over the phones.
    const auto all = elements();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if ((*it)->rect().contains(x, y)) return *it;
    return nullptr;
  }

 private:
  void prune() {
    // Each layer is asked once for its nodes, not once per element.
    std::unordered_map<QObject*, std::vector<CanvasAccessNode>> nodes;
    // Each entry is kept only while its element still resolves: a layer element must have a live
    // layer that has a node at its path, and any other element must pass isValid.
    for (auto it = ids_.begin(); it != ids_.end();) {
      QAccessibleInterface* e = QAccessible::accessibleInterface(it->second);
      bool valid = false;
      if (const auto* layer = dynamic_cast<LayerElement*>(e)) {
        QObject* source = layer->source();
        if (source && !nodes.contains(source)) nodes.emplace(source, nodesOf(source));
        valid = source && findNode(nodes[source], layer->path());
      } else {
        valid = e && e->isValid();
      }
      if (valid) {
        ++it;
        continue;
      }
      // If the interface is already gone, only the map entry is erased.
      if (e) QAccessible::deleteAccessibleInterface(it->second);
      it = ids_.erase(it);
    }
  }

  // A folder opening or closing changes what the canvas holds; an opened folder's group is shown.
  void announceFolder() {
    QAccessibleEvent reorder(view(), QAccessible::ObjectReorder);
    announce(reorder);
    // Closing a folder announces only the reorder.
    if (!view()->model().openFolder()) return;
    for (QObject* source : sources())
      for (const CanvasAccessNode& n : nodesOf(source))
        if (n.role == QAccessible::Grouping && n.key == "folder") {
          QAccessibleEvent shown(layerElement(source, {n.key}), QAccessible::ObjectShow);
          announce(shown);
        }
  }

  // Tiles whose selected state turned, on the stage and in the layers, tell assistive technology.
  void announceSelection() {
    const std::set<ItemID> now = view()->model().selection();
    std::set<ItemID> turned;
    // Before {a, b} and now {b, c} gives turned {a, c}: a gets SelectionRemove and c gets
    // SelectionAdd.
    std::set_symmetric_difference(selection_.begin(), selection_.end(), now.begin(), now.end(),
                                  std::inserter(turned, turned.end()));
    // The snapshot is replaced before the early return, so the next diff starts from this
    // selection.
    selection_ = now;
    if (turned.empty()) return;
    const auto tell = [&](QAccessibleInterface* e, const ItemID& id) {
      QAccessible::State changed;
      changed.selected = true;
      QAccessibleStateChangeEvent state(e, changed);
      announce(state);
      QAccessibleEvent selection(e, now.contains(id) ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
      announce(selection);
    };
    for (const TileLayout& t : view()->stageLayout().tiles)
      if (t.registersStageFrame && turned.contains(t.id))
        tell(element(CanvasElement::Kind::tile, t.key(), t.column), t.id);
    for (QObject* source : sources()) {
      NodePath path;
      // The path grows and shrinks with the recursion, so each tell gets the full key path from
      // the layer's top.
      const std::function<void(const std::vector<CanvasAccessNode>&)> walk = [&](const std::vector<CanvasAccessNode>& level) {
        for (const CanvasAccessNode& n : level) {
          path.push_back(n.key);
          if (n.item && turned.contains(*n.item)) tell(layerElement(source, path), *n.item);
          walk(n.children);
          path.pop_back();
        }
      };
      walk(nodesOf(source));
    }
  }

  // Mutable because const lookups such as child() register new interfaces on first use.
  mutable std::unordered_map<std::string, QAccessible::Id> ids_;
  QMetaObject::Connection pruning_;
  QMetaObject::Connection announcing_;
  QMetaObject::Connection folding_;
  std::set<ItemID> selection_;
};

CanvasAccessible* rootOf(CanvasView* view) {
  // Querying the view goes through canvasFactory, so this returns the root, or null if another
  // interface was made.
  return view ? dynamic_cast<CanvasAccessible*>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

QAccessibleInterface* LayerElement::parent() const {
  CanvasAccessible* root = rootOf(view_);
  // Top-level layer nodes report the root as their parent; deeper nodes report the element of
  // their path without its last key.
  if (!root || path_.size() <= 1) return root;
  return root->layerElement(source_, NodePath(path_.begin(), path_.end() - 1));
}

QAccessibleInterface* LayerElement::child(int index) const {
  const auto n = node();
  CanvasAccessible* root = rootOf(view_);
  if (!n || !root || index < 0 || index >= static_cast<int>(n->children.size())) return nullptr;
  NodePath path = path_;
  path.push_back(n->children[static_cast<std::size_t>(index)].key);
  return root->layerElement(source_, path);
}

const ColumnLayout* CanvasElement::column() const {
  if (!view_) return nullptr;
  for (const ColumnLayout& c : view_->stageLayout().columns)
    if (c.spreadIndex == index_) return &c;
  return nullptr;
}

bool CanvasElement::isValid() const {
  if (!view_) return false;
  const StageLayout& layout = view_->stageLayout();
  switch (kind_) {
    case Kind::column:
      return column() != nullptr;
    case Kind::tile:
      return tile() != nullptr;
    case Kind::step:
      // Index 0 is the previous-page button; any other index is the next-page button.
      return index_ == 0 ? layout.previous.has_value() : layout.next.has_value();
    case Kind::thumbnail:
      return index_ < static_cast<int>(layout.thumbnails.size());
  }
  return false;
}

std::vector<const TileLayout*> CanvasElement::children() const {
  std::vector<const TileLayout*> out;
  if (kind_ != Kind::column || !view_) return out;
  // A dock that records no stage frame is a copy beside the first phone's: hidden, as are its tiles.
  for (const TileLayout& t : view_->stageLayout().tiles)
    if (t.column == index_ && t.registersStageFrame) out.push_back(&t);
  return out;
}

QAccessibleInterface* CanvasElement::child(int index) const {
  const auto tiles = children();
  if (index < 0 || index >= static_cast<int>(tiles.size())) return nullptr;
  CanvasAccessible* root = rootOf(view_);
  // Tile elements are keyed by the tile's key and carry their column as the index.
  return root ? root->element(Kind::tile, tiles[static_cast<std::size_t>(index)]->key(), index_) : nullptr;
}

int CanvasElement::indexOfChild(const QAccessibleInterface* child) const {
  const auto* element = dynamic_cast<const CanvasElement*>(child);
  if (!element) return -1;
  const auto tiles = children();
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (tiles[i]->key() == element->key()) return static_cast<int>(i);
  return -1;
}

QAccessibleInterface* CanvasElement::childAt(int x, int y) const {
  for (int i = 0; i < childCount(); ++i)
    if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
  return nullptr;
}

QAccessibleInterface* CanvasElement::parent() const {
  CanvasAccessible* root = rootOf(view_);
  if (!root) return nullptr;
  if (kind_ != Kind::tile) return root;
  const TileLayout* t = tile();
  // A tile whose layout is gone reports the root as its parent.
  return t ? root->element(Kind::column, "column/" + std::to_string(t->column), t->column) : root;
}

std::optional<QRectF> CanvasElement::stageRect() const {
  if (!view_) return std::nullopt;
  const StageLayout& layout = view_->stageLayout();
  switch (kind_) {
    case Kind::column:
      if (const ColumnLayout* c = column()) return c->phone;
      break;
    case Kind::tile:
      return view_->tileBounds(key_);
    case Kind::step: {
      const auto& button = index_ == 0 ? layout.previous : layout.next;
      if (button) return button->rect;
      break;
    }
    case Kind::thumbnail:
      if (index_ < static_cast<int>(layout.thumbnails.size()))
        return layout.thumbnails[static_cast<std::size_t>(index_)].rect;
      break;
  }
  return std::nullopt;
}

QRect CanvasElement::rect() const {
  const auto r = stageRect();
  if (!r || !view_) return {};
  const QRect local = view_->stageToWidget(*r).toAlignedRect();
  return QRect(view_->mapToGlobal(local.topLeft()), local.size());
}

QString CanvasElement::text(QAccessible::Text t) const {
  if (!view_) return {};
  const StageLayout& layout = view_->stageLayout();
  const auto pagesTitle = [](const std::vector<int>& pages) {
    if (pages.empty()) return QString();
    // Pages are zero-based and titles one-based: {2} gives pageTitle(3), and {4, 5} gives
    // pageSpreadTitle(5, 6).
    return pages.size() == 1 ? catalogue::pageTitle(pages.front() + 1)
                             : catalogue::pageSpreadTitle(pages.front() + 1, pages.back() + 1);
  };
  switch (kind_) {
    case Kind::column:
      if (const ColumnLayout* c = column(); c && t == QAccessible::Name) return pagesTitle(c->pages);
      break;
    case Kind::tile:
      if (const TileLayout* tl = tile()) {
        if (t == QAccessible::Name)
          return QString::fromStdString(view_->model().accessibilityLabel(tl->id));
        if (t == QAccessible::Description && tl->item.isUnknown()) return catalogue::text("tile.unknown");
      }
      break;
    case Kind::step:
      if (t == QAccessible::Name) return catalogue::text(index_ == 0 ? "stage.previousPage" : "stage.nextPage");
      break;
    case Kind::thumbnail:
      if (t == QAccessible::Name && index_ < static_cast<int>(layout.thumbnails.size()))
        return pagesTitle(layout.thumbnails[static_cast<std::size_t>(index_)].pages);
      break;
  }
  return {};
}

QAccessible::State CanvasElement::state() const {
  QAccessible::State s;
  if (!view_) {
    s.invalid = true;
    return s;
  }
  const auto r = stageRect();
  // An element with no rectangle also counts as offscreen.
  if (!r || !view_->stageToWidget(*r).intersects(QRectF(view_->rect()))) s.offscreen = true;
  if (kind_ == Kind::tile) {
    s.selectable = true;
    if (const TileLayout* tl = tile()) s.selected = view_->model().selection().contains(tl->id);
  } else if (kind_ == Kind::step) {
    const auto& button = index_ == 0 ? view_->stageLayout().previous : view_->stageLayout().next;
    // A step is disabled when its button is absent or not enabled.
    s.disabled = !button || !button->enabled;
  }
  return s;
}

QStringList CanvasElement::actionNames() const {
  QStringList names;
  if (kind_ == Kind::column) return names;
  // A disabled step offers no action at all, not even press.
  if (kind_ == Kind::step && state().disabled) return names;
  names << pressAction();
  if (const TileLayout* tl = kind_ == Kind::tile ? tile() : nullptr)
    for (TileAccessAction a : tileAccessActions(tl->item)) names << tileAccessActionName(a);
  return names;
}

void CanvasElement::doAction(const QString& name) {
  // Names not currently offered are ignored, so columns and disabled steps do nothing.
  if (!view_ || !actionNames().contains(name)) return;
  AppModel& model = view_->model();
  const StageLayout& layout = view_->stageLayout();
  switch (kind_) {
    case Kind::column:
      return;
    case Kind::tile: {
      const TileLayout* tl = tile();
      if (!tl) return;
      const ItemID id = tl->id;
      if (name == pressAction()) {
        pressTile(model, id);
        return;
      }
      for (TileAccessAction a : tileAccessActions(tl->item))
        if (name == tileAccessActionName(a)) {
          performTileAccessAction(model, id, a);
          return;
        }
      return;
    }
    case Kind::step: {
      const auto& button = index_ == 0 ? layout.previous : layout.next;
      // Enabled is checked again against the current layout before the page is shown.
      if (button && button->enabled) model.showPage(button->targetPage);
      return;
    }
    case Kind::thumbnail:
      if (index_ < static_cast<int>(layout.thumbnails.size()))
        model.showPage(layout.thumbnails[static_cast<std::size_t>(index_)].pages.front());
      return;
  }
}

QAccessibleInterface* canvasFactory(const QString& className, QObject* object) {
  // Matched by the metaobject's class name; for any other object it returns null, so Qt keeps
  // looking.
  if (className == QLatin1String("gridloom::CanvasView") && object && object->isWidgetType())
    return new CanvasAccessible(static_cast<CanvasView*>(object));
  return nullptr;
}

}  // namespace

void installCanvasAccessibility() {
  // The static's initializer runs once, so the factory is installed only once however often this
  // is called.
  static const bool installed = [] {
    QAccessible::installFactory(canvasFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace gridloom
