#include "Gridloom/inspector/inspector_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Gridloom/inspector/changes_pane.h"
#include "Gridloom/inspector/history_pane.h"
#include "Gridloom/inspector/inspector_card.h"
#include "Gridloom/inspector/swipes_pane.h"
#include "Gridloom/inspector/usage_pane.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/style/chrome_controls.h"

namespace gridloom {

InspectorView::InspectorView(AppModel& model, std::optional<ColorScheme> scheme, std::shared_ptr<QSettings> settings,
                             QWidget* parent)
    : QWidget(parent), model_(model), scheme_(scheme), settings_(std::move(settings)),
      strip_(new TabStrip(this)), scroll_(new QScrollArea(this)) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::surface.resolve(this->scheme()));
  setPalette(palette);
  setAutoFillBackground(true);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  QStringList titles;
  for (InspectorTab tab : allInspectorTabs) titles << catalogue::inspectorTabTitle(tab);
  strip_->setItems(titles);
  strip_->setColorScheme(scheme_);
  strip_->setAccessibleName(catalogue::text("toolbar.inspector"));
  connect(strip_, &TabStrip::selectedIndexChanged, this,
          [this](int index) { model_.setInspectorTab(allInspectorTabs[std::clamp(index, 0, 3)]); });
  auto* stripRow = new QHBoxLayout();
  stripRow->setContentsMargins(16, 16, 16, 12);
  stripRow->addWidget(strip_);
  v->addLayout(stripRow);
  v->addWidget(new SeparatorLine(this->scheme(), this));

  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // scrolls by wheel and keys; indicators hidden
  scroll_->viewport()->setAutoFillBackground(false);
  v->addWidget(scroll_, 1);

  connect(&model_, &AppModel::inspectorTabChanged, this, [this] { showTab(model_.inspectorTab()); });
  showTab(model_.inspectorTab());
}

ColorScheme InspectorView::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

void InspectorView::showTab(InspectorTab tab) {
  if (pane_ && tab == shownTab_) return;  // the same tab again changes nothing
  shownTab_ = tab;
  const auto index = int(std::find(std::begin(allInspectorTabs), std::end(allInspectorTabs), tab) -
                         std::begin(allInspectorTabs));
  strip_->setSelectedIndex(index);
  // A new pane per tab: the old one's local state (scroll position, pending confirmation) goes with it.
  InspectorPane* pane = nullptr;
  switch (tab) {
    case InspectorTab::swipes: pane = new SwipesPane(model_, scheme(), settings_); break;
    case InspectorTab::changes: pane = new ChangesPane(model_, scheme()); break;
    case InspectorTab::history: pane = new HistoryPane(model_, scheme()); break;
    case InspectorTab::usage: pane = new UsagePane(model_, scheme()); break;
  }
  if (tab != InspectorTab::usage) pane->setContentsMargins(16, 16, 16, 16);  // the usage form pads itself
  QWidget* old = scroll_->takeWidget();
  if (old) old->deleteLater();
  scroll_->setWidget(pane);
  pane_ = pane;
}

void InspectorView::paintEvent(QPaintEvent*) {}

}  // namespace gridloom
