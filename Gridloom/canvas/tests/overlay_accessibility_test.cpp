// The layers over the canvas to assistive technology: the open folder, the page captions, the add-page card and the
// stage pill, and the announcements of tiles whose selection turns.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include "Gridloom/canvas/canvas_accessibility.h"
#include "Gridloom/canvas/canvas_overlays.h"
#include "Gridloom/canvas/folder_overlay.h"
#include "Gridloom/canvas/tests/overlay_fixture.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {
namespace {

using testing::app;
using testing::apps;
using testing::folder;

// The first element under `in` (depth first) with this role and name.
QAccessibleInterface* find(QAccessibleInterface* in, QAccessible::Role role, const QString& name) {
  if (!in) return nullptr;
  if (in->role() == role && in->text(QAccessible::Name) == name) return in;
  for (int i = 0; i < in->childCount(); ++i)
    if (QAccessibleInterface* found = find(in->child(i), role, name)) return found;
  return nullptr;
}

QRect globalRect(const CanvasView& v, const QRectF& stageRect) {
  const QRect local = v.stageToWidget(stageRect).toAlignedRect();
  return QRect(v.mapToGlobal(local.topLeft()), local.size());
}

class OverlayAccessibilityTest : public testing::CanvasFixture {
 protected:
  CanvasOverlays install() { return installCanvasOverlays(*view, nullptr); }
  QAccessibleInterface* root() { return QAccessible::queryAccessibleInterface(view.get()); }
};

TEST_F(OverlayAccessibilityTest, FolderSpeaksAsAGroupOfNameTilesAndDots) {
  Layout l;
  l.pages = {{app("a"), folder("f", {apps("x", 3), apps("y", 2)}, "Tools & Co")}};
  AppModel& m = holding(l);
  canvas();
  FolderOverlay* overlay = install().folder;
  m.setOpenFolder(ItemID("f"));
  settle();

  QAccessibleInterface* group = find(root(), QAccessible::Grouping, "Tools & Co");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->parent(), root());
  EXPECT_EQ(group->text(QAccessible::Description), catalogue::text("folder.hint"));
  // The name, the three tiles of the first folder page, and a dot per folder page.
  ASSERT_EQ(group->childCount(), 1 + 3 + 2);
  QAccessibleInterface* name = group->child(0);
  EXPECT_EQ(name->role(), QAccessible::Button);
  EXPECT_EQ(name->text(QAccessible::Name), "Tools & Co");
  EXPECT_EQ(name->text(QAccessible::Description), catalogue::text("folder.nameField"));
  EXPECT_EQ(name->parent(), group);

  // A folder tile is a tile as on the stage: label, rect where drawn, selection, the same actions.
  const QString label = QString::fromStdString(m.accessibilityLabel(ItemID("x1")));
  QAccessibleInterface* tile = group->child(2);
  EXPECT_EQ(tile->text(QAccessible::Name), label);
  EXPECT_EQ(tile->role(), QAccessible::Button);
  EXPECT_EQ(group->indexOfChild(tile), 2);
  EXPECT_EQ(tile->rect(), globalRect(*view, *overlay->tileBounds(ItemID("x1"))));
  EXPECT_TRUE(tile->state().selectable);
  EXPECT_FALSE(tile->state().selected);
  EXPECT_EQ(tile->actionInterface()->actionNames(),
            (QStringList{QAccessibleActionInterface::pressAction(), catalogue::text("action.moveToPage"),
                         catalogue::text("action.moveToFolder"), catalogue::text("action.sendToBank"),
                         catalogue::text("action.sendToLibrary")}));
  tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(m.selection(), std::set<ItemID>{ItemID("x1")});
  EXPECT_TRUE(tile->state().selected);
  // What lies on top answers for a point: the folder's tile, not the page beneath.
  EXPECT_EQ(root()->childAt(tile->rect().center().x(), tile->rect().center().y()), group);
  EXPECT_EQ(group->childAt(tile->rect().center().x(), tile->rect().center().y()), tile);

  // The dots: "Folder page 1" checked; pressing the second shows that page.
  QAccessibleInterface* second = group->child(5);
  EXPECT_EQ(group->child(4)->text(QAccessible::Name), catalogue::folderPageTitle(1));
  EXPECT_TRUE(group->child(4)->state().checked);
  EXPECT_EQ(second->text(QAccessible::Name), catalogue::folderPageTitle(2));
  EXPECT_TRUE(second->state().checkable);
  EXPECT_FALSE(second->state().checked);
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(overlay->folderPage(), 1);
  EXPECT_TRUE(second->state().checked);
  EXPECT_EQ(group->childCount(), 1 + 2 + 2);

  // Pressing the name starts renaming: the field speaks for itself, and the name button steps aside.
  name->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(overlay->editingName());
  EXPECT_FALSE(name->isValid());
  EXPECT_EQ(group->childCount(), 2 + 2);
  QAccessibleInterface* field = find(root(), QAccessible::EditableText, catalogue::text("folder.nameField"));
  ASSERT_TRUE(field);
  EXPECT_EQ(field->object(), overlay->nameField());

  // Closed: the group is gone.
  m.setOpenFolder(std::nullopt);
  EXPECT_FALSE(group->isValid());
  EXPECT_FALSE(find(root(), QAccessible::Grouping, "Tools & Co"));
}

TEST_F(OverlayAccessibilityTest, CaptionsCardAndPillSpeak) {
  Layout l;
  l.pages = {apps("a", 30), apps("b", 3)};
  AppModel& m = holding(l);
  canvas(QSize(1900, 900));
  install();
  settle();

  // A caption: its title, its status line, and the menu button that opens the page menu.
  QAccessibleInterface* caption = nullptr;
  for (int i = 0; i < root()->childCount() && !caption; ++i) {
    QAccessibleInterface* c = root()->child(i);
    if (c->role() == QAccessible::Grouping && c->text(QAccessible::Description) == "1 swipe away") caption = c;
  }
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->text(QAccessible::Name), catalogue::pageTitle(2));
  ASSERT_EQ(caption->childCount(), 1);
  QAccessibleInterface* menuButton = caption->child(0);
  EXPECT_EQ(menuButton->role(), QAccessible::ButtonMenu);
  EXPECT_EQ(menuButton->text(QAccessible::Name), catalogue::pageTitle(2));
  EXPECT_EQ(menuButton->parent(), caption);
  menuButton->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->actions().front()->text(), "Add Page After");
  menu->close();
  QCoreApplication::processEvents();

  // The add-page card is a button that adds a page.
  QAccessibleInterface* card = find(root(), QAccessible::Button, catalogue::text("canvas.addPage"));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->rect(), globalRect(*view, *view->stageLayout().addPageCard));
  card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(m.draft()->pages.size(), 3u);
  m.moveItems({ItemID("b0")}, container::Bank{});

  // After that edit the pill offers the compare hint; while comparing it says what is shown.
  QAccessibleInterface* pill = find(root(), QAccessible::StaticText, "Hold Space to compare with your iPhone");
  ASSERT_TRUE(pill);
  EXPECT_FALSE(pill->state().offscreen);
  m.setComparing(true);
  EXPECT_TRUE(find(root(), QAccessible::StaticText, "Before · the iPhone as it is now"));
  EXPECT_FALSE(find(root(), QAccessible::Button, catalogue::text("canvas.addPage")));  // no card while comparing
  m.setComparing(false);
  m.setHeatOverlay(true);
  QAccessibleInterface* key = find(root(), QAccessible::StaticText, catalogue::text("heat.more"));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->text(QAccessible::Description), catalogue::text("heat.easy") + " – " + catalogue::text("heat.hard"));
}

struct Announcement {
  QAccessible::Event type;
  QString name;
  bool selectedChanged = false;
};
// No assistive technology listens on the offscreen platform, which drops every event: they are caught on the way.
class Recording {
 public:
  Recording() {
    setCanvasAnnouncer([this](QAccessibleEvent& event) {
      Announcement a{event.type(), {}, false};
      if (QAccessibleInterface* iface = event.accessibleInterface()) a.name = iface->text(QAccessible::Name);
      if (event.type() == QAccessible::StateChanged)
        a.selectedChanged = static_cast<QAccessibleStateChangeEvent&>(event).changedStates().selected;
      seen.push_back(a);
    });
  }
  ~Recording() { setCanvasAnnouncer({}); }
  std::vector<Announcement> seen;
};

TEST_F(OverlayAccessibilityTest, TilesWhoseSelectionTurnsAreAnnounced) {
  Layout l;
  l.pages = {{app("a"), app("b"), folder("f", {{app("x"), app("y")}})}};
  AppModel& m = holding(l);
  canvas();
  install();
  m.setOpenFolder(ItemID("f"));
  settle();
  ASSERT_TRUE(root());
  Recording recording;
  std::vector<Announcement>& seen = recording.seen;
  const auto label = [&](const char* id) { return QString::fromStdString(m.accessibilityLabel(ItemID(id))); };
  // The selection events of one item, in order, ignoring anything else sent meanwhile.
  const auto of = [&](const char* id) {
    std::vector<std::pair<QAccessible::Event, bool>> out;
    for (const Announcement& a : seen)
      if (a.name == label(id) && (a.type == QAccessible::StateChanged || a.type == QAccessible::SelectionAdd ||
                                   a.type == QAccessible::SelectionRemove))
        out.emplace_back(a.type, a.selectedChanged);
    return out;
  };
  using E = std::vector<std::pair<QAccessible::Event, bool>>;

  m.setSelection({ItemID("a")});
  EXPECT_EQ(of("a"), (E{{QAccessible::StateChanged, true}, {QAccessible::SelectionAdd, false}}));
  EXPECT_TRUE(of("b").empty());
  seen.clear();
  // From a stage tile to a tile in the open folder, plus one more: each turned tile once, the unchanged none.
  m.setSelection({ItemID("x"), ItemID("b")});
  EXPECT_EQ(of("a"), (E{{QAccessible::StateChanged, true}, {QAccessible::SelectionRemove, false}}));
  EXPECT_EQ(of("x"), (E{{QAccessible::StateChanged, true}, {QAccessible::SelectionAdd, false}}));
  EXPECT_EQ(of("b"), (E{{QAccessible::StateChanged, true}, {QAccessible::SelectionAdd, false}}));
  EXPECT_TRUE(of("y").empty());
  seen.clear();
  m.setSelection({ItemID("x"), ItemID("b")});  // the same again: nothing
  EXPECT_TRUE(seen.empty());
}

// Opening a folder tells assistive technology the canvas changed and shows the folder's group; closing it says the
// canvas changed again.
TEST_F(OverlayAccessibilityTest, AFolderOpeningOrClosingIsAnnounced) {
  Layout l;
  l.pages = {{app("a"), folder("f", {{app("x")}}, "Games")}};
  AppModel& m = holding(l);
  canvas();
  install();
  ASSERT_TRUE(root());
  Recording recording;
  const auto types = [&] {
    std::vector<QAccessible::Event> out;
    for (const Announcement& a : recording.seen) out.push_back(a.type);
    return out;
  };
  m.setOpenFolder(ItemID("f"));
  settle();
  testing::pump();
  ASSERT_EQ(types(), (std::vector<QAccessible::Event>{QAccessible::ObjectReorder, QAccessible::ObjectShow}));
  EXPECT_EQ(recording.seen.back().name, QStringLiteral("Games"));
  recording.seen.clear();
  m.setOpenFolder(std::nullopt);
  settle();
  testing::pump();
  EXPECT_EQ(types(), (std::vector<QAccessible::Event>{QAccessible::ObjectReorder}));
}

}  // namespace
}  // namespace gridloom
