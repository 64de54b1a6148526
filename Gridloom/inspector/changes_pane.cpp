/*
 * Builds the changes tab from the model: a status card holding either the problem list or a ready
 * message, then cards for moved items, folders, App Library changes and the page count.
 * ChangesPane rebuilds its whole column whenever the model's derived data, draft, baseline layout
 * or icons change, and build only adds widgets to the column it is given. ProblemList turns
 * validator problems into rows of symbol, message and optional fix text, and MoveIcon paints one
 * moved item from the model at every paint.
 */
#include "Gridloom/inspector/changes_pane.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Gridloom/inspector/inspector_card.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "layout/layout_diff.h"

namespace gridloom {

ProblemList::ProblemList(const AppModel& model, const std::vector<LayoutValidator::Problem>& problems,
                         SchemeChoice scheme, QWidget* parent)
    : QWidget(parent), rows_(problemRows(problems, modelNames(model), model.deviceProfile().folderPageCapacity)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  for (const ProblemRow& row : rows_) {
    auto* line = new QWidget(this);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* icon = new SymbolView(row.symbol.toStdString(), 13, FontWeight::semibold, row.iconColor, scheme, 0, line);
    // The 1-point top margin lines the 13-point symbol up with the first text line.
    icon->setContentsMargins(0, 1, 0, 0);
    // Top alignment keeps the icon beside the first line when the message wraps.
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(makeTextLabel(row.message, Theme::body, row.messageColor, scheme, true, line));
    // The fix line appears only when the row has one.
    if (row.fix) texts->addWidget(makeTextLabel(*row.fix, Theme::callout, Theme::inkSecondary, scheme, true, line));
    h->addLayout(texts, 1);
    v->addWidget(line);
  }
}

MoveIcon::MoveIcon(const AppModel& model, ItemID id, SchemeChoice scheme, QWidget* parent)
    : QWidget(parent), model_(model), id_(std::move(id)), scheme_(scheme) {
  // Fixed at 26 × 26 to match the box paintEvent draws into.
  setFixedSize(26, 26);
}

void MoveIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ModelIconSource source(model_);
  DrawContext ctx;
  // The context is rebuilt on every paint, so scheme and icon appearance changes show at the next
  // repaint.
  ctx.scheme = resolveScheme(scheme_);
  ctx.iconAppearance = model_.iconAppearance();
  // The draft is searched first, then the layout as read, so an item gone from the draft still
  // draws its artwork; when neither holds it, the id is drawn as an app icon.
  const HomeItem* item = model_.draft() ? model_.draft()->item(id_) : nullptr;
  if (!item && model_.baselineLayout()) item = model_.baselineLayout()->item(id_);
  const QRectF box(0, 0, 26, 26);
  if (item) drawItemArtwork(p, *item, box, source, ctx);
  else drawAppIcon(p, box, id_.raw(), false, source, ctx);
}

ChangesPane::ChangesPane(AppModel& model, SchemeChoice scheme, QWidget* parent) : InspectorPane(model, scheme, parent) {
  // Each of these signals can change the problems, the diff or the icons, so any of them rebuilds
  // the pane.
  for (auto signal : {&AppModel::derivedChanged, &AppModel::draftChanged, &AppModel::baselineLayoutChanged,
                      &AppModel::iconsChanged})
    connect(&model, signal, this, &ChangesPane::rebuild);
  // Built once now so the pane has content before any signal arrives.
  rebuild();
}

void ChangesPane::build(QWidget* host, QVBoxLayout* column) {
  const AppModel& m = model();
  const SchemeChoice s = schemeChoice();
  const auto& problems = m.problems();
  InspectorCard* status = nullptr;
  // Any problem turns the status card into the warning list; only with none does it show the ready
  // message.
  if (!problems.empty()) {
    status = new InspectorCard(catalogue::text("changes.problems"), std::string("exclamationmark.triangle.fill"),
                               Theme::warning, s, host);
    status->addContent(new ProblemList(m, problems, s, status));
  } else {
    status = new InspectorCard(catalogue::text("inspector.ready"), std::string("checkmark.seal.fill"), Theme::success,
                               s, host);
    status->addContent(makeTextLabel(catalogue::text("changes.noProblems"), Theme::body, Theme::inkSecondary, s, true,
                                     status));
  }
  status->setObjectName("statusCard");
  column->addWidget(status);

  // The same lookup names moved items and removed non-apps, so both read with the model's names.
  const NameLookup names = modelNames(m);
  const ChangeCards cards = changeCards(m.diff(), names);
  // With no difference only this card is added and build returns, so no other change card appears.
  if (cards.nothingChanged) {
    auto* card = new InspectorCard(std::nullopt, std::nullopt, Theme::inkSecondary, s, host);
    card->setObjectName("nothingChangedCard");
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* symbol = new SymbolView("arrow.left.arrow.right", 13, FontWeight::medium, Theme::inkTertiary, s, 0, card);
    symbol->setContentsMargins(0, 2, 0, 0);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(makeTextLabel(catalogue::text("changes.none"), Theme::body, Theme::inkSecondary, s, true, card), 1);
    card->addContentLayout(row);
    column->addWidget(card);
    return;
  }

  if (!cards.moved.empty()) {
    // The title counts every move, while the rows stop at the cap and the rest become one closing
    // line.
    auto* card = new InspectorCard(catalogue::countedTitle(catalogue::text("inspector.group.moved"), cards.moveCount),
                                   std::string("arrow.left.arrow.right"), Theme::accent, s, host);
    card->setObjectName("movedCard");
    auto* list = new QVBoxLayout();
    list->setSpacing(8);
    for (const ChangeCards::MovedRow& moved : cards.moved) {
      auto* row = new QHBoxLayout();
      row->setSpacing(8);
      row->addWidget(new MoveIcon(m, moved.item, s, card), 0, Qt::AlignVCenter);
      auto* texts = new QVBoxLayout();
      texts->setSpacing(1);
      texts->addWidget(makeTextLabel(moved.name, Theme::bodyMedium, Theme::ink, s, false, card));
      texts->addWidget(makeTextLabel(moved.places, Theme::callout, Theme::inkSecondary, s, false, card));
      row->addLayout(texts, 1);
      list->addLayout(row);
    }
    if (cards.andMore) list->addWidget(makeTextLabel(*cards.andMore, Theme::callout, Theme::inkSecondary, s, false, card));
    card->addContentLayout(list);
    column->addWidget(card);
  }
  auto lineCard = [&](const std::vector<QString>& lines, const char* titleKey, const char* symbol, const char* name) {
    // An empty list adds no card, so each group appears only when it has lines.
    if (lines.empty()) return;
    auto* card = new InspectorCard(catalogue::text(titleKey), std::string(symbol), Theme::inkSecondary, s, host);
    card->setObjectName(name);
    for (const QString& line : lines) card->addContent(makeTextLabel(line, Theme::body, Theme::ink, s, true, card));
    column->addWidget(card);
  };
  lineCard(cards.folders, "inspector.group.folders", "folder", "foldersCard");
  lineCard(cards.library, "inspector.group.library", "square.stack.3d.up", "libraryCard");
  // The single page line is wrapped in a list to use the same card helper.
  if (cards.pages) lineCard({*cards.pages}, "inspector.group.pages", "rectangle.on.rectangle", "pagesCard");
}

}  // namespace gridloom
