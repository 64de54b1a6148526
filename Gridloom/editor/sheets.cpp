/*
 * Builds the editor's window-modal sheets on one base dialog: EditorSheet stacks a title, body
 * labels, extra widgets and a right-aligned button row from the top, and fitHeight sizes the
 * fixed-width window to that stack. Each concrete sheet is built from a model value or flag and
 * acts on the model when confirmed. It passes closeWhenDropped a model change signal and a
 * predicate that stays true only while the model still holds that same value. The Move and Find
 * sheets rebuild their lists from the model as the draft changes.
 */
#include "Gridloom/editor/sheets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Gridloom/editor/editor_rules.h"
#include "Gridloom/editor/painted_widget.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/mnemonic_text.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/model_icon_source.h"

namespace gridloom {

namespace {

// The same place for the user: a folder by its identity (its container's page follows its fill), anything else by
// what the list calls it ("Add Page" stays the new page however many pages there are).
bool sameDestination(const Destination& a, const Destination& b) {
  // A folder matches only another folder with the same id, whatever its title. This keeps a folder
  // selected after it is renamed or refilled.
  const auto* fa = std::get_if<container::Folder>(&a.container);
  const auto* fb = std::get_if<container::Folder>(&b.container);
  if (fa || fb) return fa && fb && fa->id == fb->id;
  // Other destinations match on title and variant alternative, not on payload, so the new-page
  // entry still matches when the page count grows from 3 to 4.
  return a.title == b.title && a.container.index() == b.container.index();
}

bool sameList(const std::vector<Destination>& a, const std::vector<Destination>& b) {
  // The four-iterator std::equal also returns false when the lengths differ. Comparing the full
  // container is what decides whether the picker needs rebuilding at all.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Destination& x, const Destination& y) {
    return x.title == y.title && x.container == y.container;
  });
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Plain text keeps names from user content from being read as rich text. Word wrap gives the
  // layout height-for-width, which fitHeight uses.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  return label;
}

}  // namespace

EditorSheet::EditorSheet(QWidget* parent, int width) : QDialog(parent), stack_(new QVBoxLayout(this)) {
  // Window modality blocks input only to the parent window, not to the whole application.
  setWindowModality(Qt::WindowModal);
  setFixedWidth(width);
  stack_->setContentsMargins(24, 24, 24, 24);
  stack_->setSpacing(12);
  // Rows stay packed from the top whatever height the window has for a moment.
  stack_->setAlignment(Qt::AlignTop);
}

void EditorSheet::addTitle(const QString& title) {
  QLabel* label = plainLabel(title, this);
  QFont f = gridloom::font(Theme::title, this);
  f.setLetterSpacing(QFont::AbsoluteSpacing, -0.35);
  label->setFont(f);
  label->setObjectName(QStringLiteral("title"));
  stack_->addWidget(label);
}

void EditorSheet::addBody(const QString& text, bool secondary) {
  QLabel* label = plainLabel(text, this);
  if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
  stack_->addWidget(label);
}

QPushButton* EditorSheet::addButton(const QString& text, bool isDefault, bool isCancel) {
  // The row is created by the first button and starts with a stretch, so buttons sit on the right.
  // It reaches the stack only when finishButtons runs.
  if (!buttons_) {
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
  }
  auto* button = new QPushButton(withoutMnemonics(text), this);
  // Without autoDefault, a focused button does not take over Return; only the button marked
  // default answers it.
  button->setAutoDefault(false);
  button->setDefault(isDefault);
  // Only the cancel button is wired here, to reject; callers connect every other button they get
  // back.
  if (isCancel) connect(button, &QPushButton::clicked, this, &QDialog::reject);
  buttons_->addWidget(button);
  return button;
}

void EditorSheet::finishButtons() {
  if (buttons_) stack_->addLayout(buttons_);
  // Clearing the pointer means a later addButton starts a new row rather than adding to one
  // already in the stack.
  buttons_ = nullptr;
}

void EditorSheet::fitHeight() {
  // Invalidating and activating first makes the sizes include rows just added, shown or hidden.
  // Wrapped labels make the height depend on the fixed width.
  stack_->invalidate();
  stack_->activate();
  const int height = stack_->hasHeightForWidth() ? stack_->totalHeightForWidth(width())
                                                 : stack_->totalSizeHint().height();
  resize(width(), height);
}

// ---- New folder ----------------------------------------------------------------------------------------------------

CreateFolderSheet::CreateFolderSheet(AppModel& model, FolderDraft draft, QWidget* parent)
    : EditorSheet(parent, 380), model_(model), draft_(std::move(draft)) {
  addTitle(catalogue::text("folder.new.title"));
  addBody(catalogue::newFolderBody(std::int64_t(draft_.items.size())));
  name_ = new QLineEdit(QString::fromStdString(draft_.name), this);
  name_->setPlaceholderText(catalogue::text("folder.nameField"));
  stack()->addWidget(name_);
  addButton(catalogue::text("common.cancel"), false, true);
  QPushButton* create = addButton(catalogue::text("folder.create"), true, false);
  finishButtons();
  connect(create, &QPushButton::clicked, this, &CreateFolderSheet::create);
  connect(name_, &QLineEdit::returnPressed, this, &CreateFolderSheet::create);
  // The predicate is false once the folder draft is cleared or replaced by a draft with another
  // id.
  closeWhenDropped(model_, &AppModel::folderDraftChanged,
                   [this] { return model_.folderDraft() && model_.folderDraft()->id == draft_.id; });
}

void CreateFolderSheet::create() {
  // The field's current text replaces the draft's name, then the model receives the whole draft.
  draft_.name = name_->text().toStdString();
  model_.createFolder(draft_);
  accept();
}

// ---- Move ----------------------------------------------------------------------------------------------------------

MoveSheet::MoveSheet(AppModel& model, MoveRequest request, QWidget* parent)
    : EditorSheet(parent, 380), model_(model), request_(std::move(request)) {
  addTitle(catalogue::text("move.title"));
  pickerRow_ = new QWidget(this);
  auto* row = new QHBoxLayout(pickerRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(plainLabel(catalogue::text("move.destination"), pickerRow_));
  picker_ = new QComboBox(pickerRow_);
  row->addWidget(picker_, 1);
  stack()->addWidget(pickerRow_);
  noFolders_ = plainLabel(catalogue::text("move.noFolders"), this);
  noFolders_->setForegroundRole(QPalette::PlaceholderText);
  stack()->addWidget(noFolders_);
  addButton(catalogue::text("common.cancel"), false, true);
  move_ = addButton(catalogue::text("common.move"), true, false);
  finishButtons();
  destinations_ = moveDestinations(model_, request_);
  // The first destination is the initial choice; rebuild selects whatever entry matches it.
  if (!destinations_.empty()) chosen_ = destinations_.front();
  rebuild();
  connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when the combo is empty or nothing is selected, and then chosen_ keeps its
    // last value.
    if (index >= 0 && index < int(destinations_.size())) chosen_ = destinations_[std::size_t(index)];
    move_->setEnabled(picker_->currentIndex() >= 0);
  });
  connect(move_, &QPushButton::clicked, this, &MoveSheet::commit);
  connect(&model_, &AppModel::derivedChanged, this, [this] {
    auto fresh = moveDestinations(model_, request_);
    // An unchanged list returns early, so the open combo and the user's selection are not
    // disturbed.
    if (sameList(fresh, destinations_)) return;
    destinations_ = std::move(fresh);
    rebuild();
  });
  closeWhenDropped(model_, &AppModel::moveRequestChanged,
                   [this] { return model_.moveRequest() && model_.moveRequest()->id == request_.id; });
}

void MoveSheet::rebuild() {
  // The blocker keeps clear and setCurrentIndex from emitting currentIndexChanged, which would set
  // chosen_ from a passing index.
  const QSignalBlocker quiet(picker_);
  picker_->clear();
  int selected = -1;
  for (std::size_t i = 0; i < destinations_.size(); ++i) {
    picker_->addItem(destinations_[i].title);
    // The first match wins. With no match, selected stays -1: the combo shows nothing and Move is
    // disabled.
    if (selected < 0 && chosen_ && sameDestination(destinations_[i], *chosen_)) selected = int(i);
  }
  picker_->setCurrentIndex(selected);
  // chosen_ is replaced with the fresh entry, so its title and container are current while it
  // still matches.
  if (selected >= 0) chosen_ = destinations_[std::size_t(selected)];
  // An empty list swaps the picker row for the no-folders note, which changes the height, so
  // fitHeight follows.
  pickerRow_->setVisible(!destinations_.empty());
  noFolders_->setVisible(destinations_.empty());
  move_->setEnabled(selected >= 0);
  fitHeight();
}

void MoveSheet::commit() {
  // The list shown is the list used: it was rebuilt with every change of the draft.
  const int choice = picker_->currentIndex();
  // A -1 index moves nothing, but the sheet still closes.
  if (choice >= 0 && choice < int(destinations_.size()))
    model_.moveItems(request_.items, destinations_[std::size_t(choice)].container);
  accept();
}

// ---- Save profile --------------------------------------------------------------------------------------------------

SaveProfileSheet::SaveProfileSheet(AppModel& model, QWidget* parent) : EditorSheet(parent, 380), model_(model) {
  addTitle(catalogue::text("profiles.saveTitle"));
  addBody(catalogue::text("profiles.saveBody"));
  name_ = new QLineEdit(this);
  name_->setPlaceholderText(catalogue::text("profiles.nameField"));
  stack()->addWidget(name_);
  addButton(catalogue::text("common.cancel"), false, true);
  save_ = addButton(catalogue::text("common.save"), true, false);
  finishButtons();
  // Save stays disabled until profileName accepts the text. Return checks the same state, and save
  // checks the name again.
  save_->setEnabled(false);
  connect(name_, &QLineEdit::textChanged, this, [this] { save_->setEnabled(profileName(name_->text()).has_value()); });
  connect(save_, &QPushButton::clicked, this, &SaveProfileSheet::save);
  connect(name_, &QLineEdit::returnPressed, this, [this] {
    if (save_->isEnabled()) save();
  });
  closeWhenDropped(model_, &AppModel::showSaveProfileChanged, [this] { return model_.showSaveProfile(); });
}

void SaveProfileSheet::save() {
  const auto name = profileName(name_->text());
  if (!name) return;
  model_.saveProfile(*name);
  accept();
}

// ---- Profile report ------------------------------------------------------------------------------------------------

ProfileReportSheet::ProfileReportSheet(const ProfileReport& report, QWidget* parent) : EditorSheet(parent, 420) {
  auto joined = [](const std::vector<std::string>& names) {
    QStringList list;
    for (const auto& n : names) list << QString::fromStdString(n);
    return list.join(QStringLiteral(", "));
  };
  addTitle(catalogue::profileLoadedText(QString::fromStdString(report.name)));
  // Each section appears only when its list is non-empty; a report with three empty lists shows
  // just the title and Done.
  if (!report.dropped.empty()) addBody(catalogue::profileDroppedText(joined(report.dropped)), false);
  if (!report.added.empty()) addBody(catalogue::profileAddedText(joined(report.added)), false);
  if (!report.leftOut.empty()) addBody(catalogue::text("profiles.leftOut", {joined(report.leftOut)}), false);
  // Done is the only button, so this sheet has no reject path of its own.
  QPushButton* done = addButton(catalogue::text("common.done"), true, false);
  finishButtons();
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

ProfileReportSheet::ProfileReportSheet(AppModel& model, QWidget* parent)
    : ProfileReportSheet(model.profileReport().value_or(ProfileReport{}), parent) {
  // The id is fixed at construction. With no report it is null, and the predicate is false from
  // the start.
  const QUuid id = model.profileReport() ? model.profileReport()->id : QUuid();
  closeWhenDropped(model, &AppModel::profileReportChanged,
                   [&model, id] { return model.profileReport() && model.profileReport()->id == id; });
}

// ---- Find ----------------------------------------------------------------------------------------------------------

FindSheet::FindSheet(AppModel& model, QWidget* parent) : EditorSheet(parent, 420), model_(model) {
  addTitle(catalogue::text("find.title"));
  field_ = new QLineEdit(this);
  field_->setPlaceholderText(catalogue::text("find.field"));
  stack()->addWidget(field_);
  results_ = new QWidget(this);
  stack()->addWidget(results_);
  addButton(catalogue::text("common.cancel"), false, true);
  finishButtons();
  connect(field_, &QLineEdit::textChanged, this, &FindSheet::refresh);
  connect(field_, &QLineEdit::returnPressed, this, &FindSheet::submit);
  // The rows name items and places of the draft as it is now.
  connect(&model_, &AppModel::draftChanged, this, &FindSheet::refresh);
  closeWhenDropped(model_, &AppModel::showFindChanged, [this] { return model_.showFind(); });
  // Run once so the results area matches the empty field before anything is typed.
  refresh();
}

int FindSheet::rowCount() const {
  // Only direct QPushButton children are counted, so the no-results label is not a row.
  return int(results_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).size());
}

void FindSheet::submit() {
  const auto rows = findRows(model_, field_->text().toStdString());
  // With no matches, Return does nothing and the sheet stays open.
  if (rows.empty()) return;
  const ItemID id = rows.front().id;
  // The sheet is accepted before the model reveals the first match.
  accept();
  model_.reveal(id);
}

void FindSheet::refresh() {
  // A widget holds only one layout, so the old layout and direct children are deleted before a new
  // QVBoxLayout is attached.
  delete results_->layout();
  for (QWidget* child : results_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
  auto* list = new QVBoxLayout(results_);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(12);
  const QString query = field_->text();
  const auto rows = findRows(model_, query.toStdString());
  // The no-results note appears only for a non-empty query; an empty query with no rows leaves the
  // area blank.
  if (!query.isEmpty() && rows.empty()) {
    QLabel* none = plainLabel(catalogue::text("find.none"), results_);
    none->setForegroundRole(QPalette::PlaceholderText);
    list->addWidget(none);
  }
  for (const HomeItem& item : rows) {
    auto* row = new QPushButton(results_);
    row->setFlat(true);
    row->setAutoDefault(false);
    row->setFixedHeight(24);
    const QString label = QString::fromStdString(model_.accessibilityLabel(item.id));
    row->setAccessibleName(label);
    // The painter captures the item and label by value but reads the model at paint time, so icons
    // follow the current scheme and icon appearance.
    auto* content = new PaintedWidget([this, item, label](QPainter& p, const QRectF& r, ColorScheme scheme) {
      const ModelIconSource icons(model_);
      DrawContext ctx;
      ctx.scheme = scheme;
      ctx.iconAppearance = model_.iconAppearance();
      p.save();
      // The clip confines the artwork to its 22-point square, centred in the 24-high row, leaving
      // the gap before the text at x 30 clear.
      p.setClipRect(QRectF(0, r.center().y() - 11, 22, 22));
      drawItemArtwork(p, item, QRectF(0, r.center().y() - 11, item.isWidget() ? 22 : 22, 22), icons, ctx);
      p.restore();
      drawLine(p, QRectF(30, r.top(), r.width() - 30, r.height()), label, Theme::body, Theme::ink.resolve(scheme));
    }, row);
    // The painted child ignores the mouse so clicks reach the flat button underneath.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fill = new QHBoxLayout(row);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(content);
    const ItemID id = item.id;
    // Each row reveals its own id, closing the sheet first, the same order as submit.
    connect(row, &QPushButton::clicked, this, [this, id] {
      accept();
      model_.reveal(id);
    });
    list->addWidget(row);
  }
  // Activating the layout and updating geometry first makes fitHeight measure the new rows.
  list->activate();
  results_->updateGeometry();
  fitHeight();
}

}  // namespace gridloom
