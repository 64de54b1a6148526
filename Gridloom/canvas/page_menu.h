#pragma once
// The actions of one page: add a page after it, select its items, move it earlier or later, delete it. The page
// caption's menu, the page's context menu on the canvas and the sidebar's page thumbnails all show these rows.
// Every page change is one edit of the draft page with that number (one undo step), whichever layout the canvas
// shows; the move rows are disabled at the ends rather than clamped here.
//
// API:
//   planPageMenu(index, pageCount)         the rows and which are enabled
//   runPageMenuRow(model, index, row)      carries one row out
//   addPageMenuRows(menu, model, index)    appends the rows to a menu (for hosts that build their own)
//   buildPageMenu / buildCaptionMenu        a ready menu for one page, or one section per page of a spread
#include <QString>
#include <vector>

class QMenu;
class QWidget;

namespace gridloom {

class AppModel;

enum class PageMenuRow { addPageAfter, selectAll, moveEarlier, moveLater, divider, deletePage };

struct PageMenuEntry {
  PageMenuRow row;
  bool enabled = true;
  bool operator==(const PageMenuEntry&) const = default;
};

// `pageCount` is the draft's (0 without a draft).
std::vector<PageMenuEntry> planPageMenu(int index, int pageCount);
void runPageMenuRow(AppModel& model, int index, PageMenuRow row);
QString pageMenuRowText(PageMenuRow row);

void addPageMenuRows(QMenu& menu, AppModel& model, int index);
// The caller owns the menu (parented to `parent`, deleted when closed) and shows it.
QMenu* buildPageMenu(AppModel& model, int index, QWidget* parent);
// One page: its rows; several: a titled section ("Page 3") of rows per page, in order.
QMenu* buildCaptionMenu(AppModel& model, const std::vector<int>& pages, QWidget* parent);

}  // namespace gridloom
