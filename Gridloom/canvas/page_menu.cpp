/*
 * Builds the menu of one page from a plan of rows. planPageMenu fixes the rows and which are
 * enabled, pageMenuRowText labels them and runPageMenuRow turns a row into a model call.
 * addPageMenuRows joins these as QActions whose trigger runs the row, and buildPageMenu and
 * buildCaptionMenu wrap them in menus that delete themselves on close. Indices are zero-based
 * draft page indices.
 */
#include "Gridloom/canvas/page_menu.h"

#include <QAction>
#include <QMenu>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "layout/layout_edit.h"

namespace gridloom {

std::vector<PageMenuEntry> planPageMenu(int index, int pageCount) {
  // Only the move rows are ever disabled. For index 0 of 3, earlier is off and later on; for index
  // 2 of 3, later is off. With a pageCount of 0, later is always off.
  return {{PageMenuRow::addPageAfter},
          {PageMenuRow::selectAll},
          {PageMenuRow::moveEarlier, index != 0},
          {PageMenuRow::moveLater, index < pageCount - 1},
          {PageMenuRow::divider},
          {PageMenuRow::deletePage}};
}

QString pageMenuRowText(PageMenuRow row) {
  switch (row) {
    case PageMenuRow::addPageAfter:
      return catalogue::text("canvas.addPageAfter");
    case PageMenuRow::selectAll:
      return catalogue::text("action.selectAll");
    case PageMenuRow::moveEarlier:
      return catalogue::text("canvas.movePageLeft");
    case PageMenuRow::moveLater:
      return catalogue::text("canvas.movePageRight");
    case PageMenuRow::deletePage:
      return catalogue::text("canvas.deletePage");
    case PageMenuRow::divider:
      break;
  }
  return {};
}

void runPageMenuRow(AppModel& model, int index, PageMenuRow row) {
  // Each row applies one edit alone, labelled from the catalogue, so one row is one undo step.
  const auto apply = [&model](LayoutEdit e) {
    const std::vector<LayoutEdit> edits{std::move(e)};
    model.applyEdits(edits, catalogue::editLabel(edits).toStdString());
  };
  switch (row) {
    case PageMenuRow::addPageAfter:
      // The new page is inserted at index + 1, right after this page.
      apply(edit::AddPage{index + 1});
      break;
    case PageMenuRow::selectAll:
      // Selecting changes no layout, so it goes straight to the model rather than through an edit.
      model.selectPage(index);
      break;
    case PageMenuRow::moveEarlier:
      // At index 0 this would target -1; the plan disables the row there instead.
      apply(edit::MovePage{index, index - 1});
      break;
    case PageMenuRow::moveLater:
      apply(edit::MovePage{index, index + 1});
      break;
    case PageMenuRow::deletePage:
      apply(edit::DeletePage{index});
      break;
    case PageMenuRow::divider:
      break;
  }
}

void addPageMenuRows(QMenu& menu, AppModel& model, int index) {
  // The count always comes from the draft, whichever layout the canvas shows.
  const int count = model.draft() ? static_cast<int>(model.draft()->pages.size()) : 0;
  for (const PageMenuEntry& entry : planPageMenu(index, count)) {
    if (entry.row == PageMenuRow::divider) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(pageMenuRowText(entry.row));
    action->setEnabled(entry.enabled);
    action->setData(static_cast<int>(entry.row));
    if (entry.row == PageMenuRow::deletePage) action->setProperty("destructive", true);
    const PageMenuRow row = entry.row;
    // The model is captured by reference, so it must outlive the menu. The menu as context ends
    // the connection with the menu.
    QObject::connect(action, &QAction::triggered, &menu, [&model, index, row] { runPageMenuRow(model, index, row); });
  }
}

QMenu* buildPageMenu(AppModel& model, int index, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  addPageMenuRows(*menu, model, index);
  return menu;
}

QMenu* buildCaptionMenu(AppModel& model, const std::vector<int>& pages, QWidget* parent) {
  // A single page gets its rows with no heading.
  if (pages.size() == 1) return buildPageMenu(model, pages.front(), parent);
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) menu->addSeparator();
    // A section heading: most desktop styles draw QMenu sections as bare separators, so the title is a row.
    QAction* title = menu->addAction(catalogue::pageTitle(pages[i] + 1));
    // Disabled, the heading cannot be triggered; bold marks it apart from the rows.
    title->setEnabled(false);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Each section's rows act on that section's own page index.
    addPageMenuRows(*menu, model, pages[i]);
  }
  return menu;
}

}  // namespace gridloom
