/*
 * Tests the captions drawn above each page, the page menu and the add-page card. It covers the
 * pure title and status functions, the menu's plan and its edits on the model, and the caption
 * drop zones and their highlight during a page drag. It also checks the press-and-move that hands
 * a page drag to a callback, the card's click and highlight, and how far each hover change
 * repaints. Each test builds its model through the fixture before any canvas exists, then checks
 * rendered pixels or painted regions.
 */
#include "Gridloom/canvas/page_caption.h"

#include <gtest/gtest.h>

#include <QMenu>

#include "Gridloom/canvas/add_page_card.h"
#include "Gridloom/canvas/page_menu.h"
#include "Gridloom/canvas/tests/overlay_fixture.h"
#include "Gridloom/canvas/tests/paint_spy.h"

namespace gridloom {
namespace {

using testing::apps;

class PageCaptionTest : public testing::CanvasFixture {
 protected:
  // Pages: 30 apps (overfull on the 4 × 6 grid), empty, three apps.
  AppModel& threePages() {
    Layout l;
    l.pages = {apps("a", 30), {}, apps("b", 3)};
    return holding(l);
  }
  static Usage usage(Usage::Source source) {
    Usage u;
    u.source = source;
    // The weights sum to 100, so page 0 (holding a0) reads 38%, page 2 (holding b0) 62%, and all
    // three pages together 100%.
    u.weight = {{"a0", 38}, {"b0", 62}};
    return u;
  }
};

TEST_F(PageCaptionTest, StatusLineTellsFullnessReachAndShare) {
  AppModel& m = threePages();
  EXPECT_EQ(pageCaptionTitle({2}), QString("Page 3"));
  EXPECT_EQ(pageCaptionTitle({2, 3}), QString("Pages 3–4"));
  // The third argument picks the reading: with it set, the overfull page 0 reads "Too full" with
  // the second field true; without it, the same page gives its swipe count.
  EXPECT_EQ(pageCaptionStatus(m, {0}, true), (PageCaptionStatus{"Too full", true}));
  EXPECT_EQ(pageCaptionStatus(m, {0}, false), (PageCaptionStatus{"0 swipes", false}));
  EXPECT_EQ(pageCaptionStatus(m, {1}, false), (PageCaptionStatus{"Not written", false}));
  EXPECT_EQ(pageCaptionStatus(m, {2}, false), (PageCaptionStatus{"1 swipe away", false}));
  // The share suffix follows the usage source: "of your use" for a manual ranking, "of app opens"
  // for the sample.
  m.setUsage(usage(Usage::ManualRanking{}));
  EXPECT_EQ(pageCaptionStatus(m, {0}, false).text, QString("0 swipes · 38% of your use"));
  EXPECT_EQ(pageCaptionStatus(m, {0, 1, 2}, false).text, QString("0 swipes · 100% of your use"));
  EXPECT_EQ(pageCaptionStatus(m, {1}, false).text, QString("Not written"));
  m.setUsage(usage(Usage::Sample{}));
  EXPECT_EQ(pageCaptionStatus(m, {2}, false).text, QString("1 swipe away · 62% of app opens"));
  EXPECT_EQ(pageCaptionStatus(m, {7}, false).text, QString("Not written"));  // outside the draft
}

TEST_F(PageCaptionTest, PageMenuRowsAndTheirEdits) {
  using R = PageMenuRow;
  // Reduces the plan for page `index` of `count` to its enabled flags, six rows each. Row 2 is off
  // on the first page and row 3 on the last; with count 0 both are off.
  const auto enabled = [](int index, int count) {
    std::vector<bool> out;
    for (const auto& e : planPageMenu(index, count)) out.push_back(e.enabled);
    return out;
  };
  EXPECT_EQ(enabled(0, 3), (std::vector<bool>{true, true, false, true, true, true}));
  EXPECT_EQ(enabled(1, 3), (std::vector<bool>{true, true, true, true, true, true}));
  EXPECT_EQ(enabled(2, 3), (std::vector<bool>{true, true, true, false, true, true}));
  EXPECT_EQ(enabled(0, 0), (std::vector<bool>{true, true, false, false, true, true}));  // no draft

  AppModel& m = threePages();
  // Traced: adding after page 0 gives a, empty, empty, b. Moving page 3 earlier puts b at index 2.
  // Select All there picks b0–b2, and deleting it sends the three to the bank. Only three undo
  // labels follow the four rows, so Select All records none.
  runPageMenuRow(m, 0, R::addPageAfter);
  ASSERT_EQ(m.draft()->pages.size(), 4u);
  EXPECT_TRUE(m.draft()->pages[1].empty());
  EXPECT_EQ(m.undoLabels().back(), "Add page");
  runPageMenuRow(m, 3, R::moveEarlier);
  EXPECT_EQ(m.draft()->pages[2].front().id, ItemID("b0"));
  EXPECT_EQ(m.undoLabels().back(), "Reorder pages");
  runPageMenuRow(m, 2, R::selectAll);
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"b0", "b1", "b2"}));
  runPageMenuRow(m, 2, R::deletePage);
  EXPECT_EQ(m.draft()->pages.size(), 3u);
  EXPECT_EQ(m.draft()->bank.size(), 3u);
  EXPECT_EQ(m.undoLabels().back(), "Delete page");
  EXPECT_EQ(m.undoLabels().size(), 3u);

  // A spread's menu: a titled section of five rows and a divider per page.
  std::unique_ptr<QMenu> menu(buildCaptionMenu(m, {1, 2}, nullptr));
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QString("—") : a->text());
  EXPECT_EQ(texts, (QStringList{"Page 2", "Add Page After", "Select All on Page", "Move Page Earlier",
                                "Move Page Later", "—", "Delete Page (contents go to the App Bank)", "—", "Page 3",
                                "Add Page After", "Select All on Page", "Move Page Earlier", "Move Page Later", "—",
                                "Delete Page (contents go to the App Bank)"}));
  EXPECT_FALSE(menu->actions()[12]->isEnabled());  // page 3 is the last: not later
  menu->adjustSize();
  QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
  menu->grab().save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("page_menu_spread.png"));
}

TEST_F(PageCaptionTest, CaptionsDrawRegisterAndStartPageDrags) {
  AppModel& m = threePages();
  m.setUsage(usage(Usage::ManualRanking{}));
  CanvasView& v = canvas();
  std::vector<PageDragStart> drags;
  // The callback stores every page drag the captions hand over, so the test can check it fires
  // exactly once.
  auto* captions = new PageCaptions(v, [&](const PageDragStart& s) { drags.push_back(s); });
  new AddPageCard(v);
  settle();
  const auto layouts = captions->captionLayouts();
  ASSERT_EQ(layouts.size(), 3u);
  // Each caption registers a drop zone keyed by its page. The zone's rect is the caption frame
  // mapped to window coordinates.
  const auto& zone = registry.dropZones.at("caption/2");
  EXPECT_EQ(zone.target, (DropTarget{drop_target::PageHeader{2}}));
  EXPECT_EQ(zone.rect, v.stageToWindow(layouts[2].frame));

  // During a page drag over page 3 only its caption lights up.
  m.setDragPage(0);
  m.hoverEnter(drop_target::PageHeader{2});
  EXPECT_TRUE(pageCaptionHighlighted(m, {2}));
  EXPECT_FALSE(pageCaptionHighlighted(m, {1}));
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const QImage image = render("page_captions", scheme);
    // Too full in the danger colour: the status line of page 1 is reddish.
    const QRectF status = layouts[0].status;
    // Samples the status line every half point, one image pixel at 2x. A sample counts as red when
    // its red exceeds green and blue by more than 60, and more than five must.
    int red = 0;
    for (double x = status.left(); x < status.right(); x += 0.5)
      for (double y = status.top(); y < status.bottom(); y += 0.5) {
        const QColor c = at(image, v.stageToWidget(QPointF(x, y)));
        red += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
      }
    EXPECT_GT(red, 5);
  }
  m.clearDragState();

  // A press on the caption that moves 3 points hands a page drag over, once.
  const QPointF start = v.stageToWidget(QPointF(layouts[2].frame.left() + 4, layouts[2].frame.center().y()));
  mouse(QEvent::MouseButtonPress, start);
  mouse(QEvent::MouseMove, start + QPointF(2, 0));
  EXPECT_TRUE(drags.empty());
  mouse(QEvent::MouseMove, start + QPointF(0, 3));
  mouse(QEvent::MouseMove, start + QPointF(0, 9));
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].page, 2);
  EXPECT_EQ(drags[0].size, QSizeF(60, 120));
  EXPECT_EQ(drags[0].origin, v.stageToWindow(layouts[2].frame));
  EXPECT_EQ(m.dragPage(), 2);
  EXPECT_TRUE(m.dragIDs().empty());
  mouse(QEvent::MouseButtonRelease, start + QPointF(0, 9));
  // With no selection change, the stage did not also treat the press as its own gesture.
  EXPECT_TRUE(m.selection().empty());  // the caption took the gesture from the stage
}

TEST_F(PageCaptionTest, AddPageCardAddsAPageAndLightsUpUnderAnItemDrag) {
  AppModel& m = threePages();
  CanvasView& v = canvas(QSize(1900, 900));
  new AddPageCard(v);
  settle();
  ASSERT_TRUE(v.stageLayout().addPageCard);
  const QRectF card = *v.stageLayout().addPageCard;
  // Half a point below the card's top, at its centre, is where the dashed border is sampled.
  const QPointF edge = v.stageToWidget(QPointF(card.center().x(), card.top() + 0.5));

  m.liftItem(ItemID("b0"));
  // Page 2 is the last existing page, so hovering it leaves the card dark. PageAt{3}, one past the
  // end, is the card's own target.
  m.hoverEnter(drop_target::InContainer{container::PageAt{2}});  // the last page itself: not the card
  EXPECT_FALSE(addPageCardHighlighted(m));
  m.hoverEnter(drop_target::InContainer{container::PageAt{3}});
  EXPECT_TRUE(addPageCardHighlighted(m));
  // The dashed border turns accent: some pixel along its top edge is the accent colour.
  const auto accentOnTopEdge = [&](const QImage& image) {
    const QColor accent = Theme::accent.resolve(ColorScheme::light);
    for (double dx = -30; dx <= 30; dx += 0.5) {
      const QColor c = at(image, edge + QPointF(dx, 0));
      if (std::abs(c.red() - accent.red()) < 30 && std::abs(c.green() - accent.green()) < 30 &&
          std::abs(c.blue() - accent.blue()) < 30)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(accentOnTopEdge(render("add_page_card_lit")));
  render("add_page_card_lit", ColorScheme::dark);
  m.clearDragState();
  EXPECT_FALSE(accentOnTopEdge(render("add_page_card")));
  render("add_page_card", ColorScheme::dark);

  // A click on the card appends one empty page and records a single "Add page" undo entry.
  click(v.stageToWidget(card.center()));
  EXPECT_EQ(m.draft()->pages.size(), 4u);
  EXPECT_TRUE(m.draft()->pages.back().empty());
  EXPECT_EQ(m.undoLabels(), std::vector<std::string>{"Add page"});
}

TEST_F(PageCaptionTest, HoverRepaintsOnlyTheCaptionOrCardItLights) {
  AppModel& m = threePages();
  CanvasView& v = canvas(QSize(1900, 900));
  auto* captions = new PageCaptions(v, nullptr);
  new AddPageCard(v);
  settle();
  testing::PaintSpy spy(v);
  const auto layouts = captions->captionLayouts();
  ASSERT_EQ(layouts.size(), 3u);
  ASSERT_TRUE(v.stageLayout().addPageCard);
  const QRectF card = *v.stageLayout().addPageCard;
  const auto inside = [&](const QRegion& painted, const QRectF& stageRect) {
    // A painted region counts as inside when its bounding rect fits the stage rect grown by 2
    // points on each side, mapped to widget coordinates.
    return v.stageToWidget(stageRect.adjusted(-2, -2, 2, 2)).toAlignedRect().contains(painted.boundingRect());
  };

  m.setDragPage(0);
  const QRegion lit = spy.during([&] { m.hoverEnter(drop_target::PageHeader{2}); });
  EXPECT_FALSE(lit.isEmpty());
  EXPECT_TRUE(inside(lit, layouts[2].frame)) << lit.boundingRect().x() << " " << lit.boundingRect().width();
  EXPECT_EQ(testing::stalePixels(v), 0);
  // Moving on to the first caption repaints both captions, no more.
  const QRegion moved = spy.during([&] { m.hoverEnter(drop_target::PageHeader{0}); });
  EXPECT_TRUE(moved.boundingRect().intersects(v.stageToWidget(layouts[0].frame).toAlignedRect()));
  EXPECT_TRUE(moved.boundingRect().intersects(v.stageToWidget(layouts[2].frame).toAlignedRect()));
  EXPECT_TRUE(inside(moved, layouts[0].frame.united(layouts[2].frame)));
  EXPECT_EQ(testing::stalePixels(v), 0);
  m.clearDragState();
  settle();

  m.liftItem(ItemID("b0"));
  const QRegion onCard = spy.during([&] { m.hoverEnter(drop_target::InContainer{container::PageAt{3}}); });
  EXPECT_FALSE(onCard.isEmpty());
  EXPECT_TRUE(inside(onCard, card)) << onCard.boundingRect().x() << " " << onCard.boundingRect().width();
  EXPECT_EQ(testing::stalePixels(v), 0);
  // Usage arrives: every caption's status line grows, and is repainted whole.
  m.clearDragState();
  // New usage lengthens every status line, so each caption must repaint at its new width.
  m.setUsage(usage(Usage::Sample{}));
  settle();
  EXPECT_EQ(testing::stalePixels(v), 0);
}

}  // namespace
}  // namespace gridloom
