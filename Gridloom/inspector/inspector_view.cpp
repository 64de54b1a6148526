#include "Gridloom/inspector/inspector_view.h"

#include <QGraphicsOpacityEffect>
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
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/tab_strip.h"

namespace gridloom {

// Draws the leaving pane's picture over the scroll area; takes no input.
class LeavingPaneLayer : public QWidget {
 public:
  explicit LeavingPaneLayer(InspectorView& view) : QWidget(&view), view_(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (view_.leavingPicture().isNull()) return;
    QPainter p(this);
    p.setOpacity(view_.leavingPaneOpacity());
    p.drawPixmap(QPointF(0, view_.leavingPaneOffset()), view_.leavingPicture());
  }

 private:
  InspectorView& view_;
};


InspectorView::InspectorView(AppModel& model, std::optional<ColorScheme> scheme, std::shared_ptr<QSettings> settings,
                             QWidget* parent, AnimationDriver& driver)
    : QWidget(parent), model_(model), scheme_(scheme), settings_(std::move(settings)),
      strip_(new TabStrip(this)), scroll_(new QScrollArea(this)), driver_(driver), entrance_(driver, 1) {
  leavingLayer_ = new LeavingPaneLayer(*this);
  entrance_.setOnChange([this] { applyEntrance(); });
  followTokenColours(this, {{QPalette::Window, Theme::surface}}, scheme_);
  // A leaving pane's picture shows the old appearance: a change of appearance ends it.
  connect(&AppearanceSignal::instance(), &AppearanceSignal::changed, this, [this] {
    leaving_ = QPixmap();
    applyEntrance();
  });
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
  v->addWidget(new SeparatorLine(scheme_, this));

  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);  // a Tab stop only for the pane's controls, which scroll into view
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // scrolls by wheel and keys; indicators hidden
  scroll_->viewport()->setAutoFillBackground(false);
  v->addWidget(scroll_, 1);

  connect(&model_, &AppModel::inspectorTabChanged, this, [this] { showTab(model_.inspectorTab()); });
  showTab(model_.inspectorTab());
}

InspectorView::~InspectorView() { delete discarded_.data(); }

void InspectorView::showTab(InspectorTab tab) {
  if (pane_ && tab == shownTab_) return;  // the same tab again changes nothing
  shownTab_ = tab;
  const auto index = int(std::find(std::begin(allInspectorTabs), std::end(allInspectorTabs), tab) -
                         std::begin(allInspectorTabs));
  strip_->setSelectedIndex(index);
  // A new pane per tab: the old one's local state (scroll position, pending confirmation) goes with it.
  InspectorPane* pane = nullptr;
  switch (tab) {
    case InspectorTab::swipes: pane = new SwipesPane(model_, scheme_, settings_, nullptr, driver_); break;
    case InspectorTab::changes: pane = new ChangesPane(model_, scheme_); break;
    case InspectorTab::history: pane = new HistoryPane(model_, scheme_); break;
    case InspectorTab::usage: pane = new UsagePane(model_, scheme_); break;
  }
  // The leaving pane sinks 6 points while it fades out, over the entering one: a picture of it as it stood.
  QPixmap leaving = pane_ && !reduceMotionEnabled() ? scroll_->viewport()->grab() : QPixmap();
  QWidget* old = scroll_->takeWidget();
  if (old) old->deleteLater();
  delete discarded_.data();  // a pane from two switches ago that the event loop has not reached yet
  discarded_ = old;
  scroll_->setWidget(pane);
  const bool first = pane_ == nullptr;
  pane_ = pane;
  // The new pane rises 6 points into place while it fades in; at once with reduce motion (and for the first).
  pane->setGraphicsEffect(new QGraphicsOpacityEffect(pane));
  if (first) {
    entrance_.jumpTo(1);
  } else {
    entrance_.jumpTo(0);
    entrance_.animateTo(1, motion(Theme::stateChange(reduceMotionEnabled()), reduceMotionEnabled()));
  }
  leaving_ = entrance_.isAnimating() ? std::move(leaving) : QPixmap();
  leavingLayer_->setGeometry(scroll_->geometry());
  leavingLayer_->raise();
  applyEntrance();
}

void InspectorView::applyEntrance() {
  if (!pane_) return;
  const double t = std::clamp(entrance_.value(), 0.0, 1.0);
  if (!entrance_.isAnimating()) leaving_ = QPixmap();  // at rest: the leaving pane is gone
  leavingLayer_->setVisible(!leaving_.isNull());
  leavingLayer_->update();
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(pane_->graphicsEffect())) {
    effect->setOpacity(t);
    effect->setEnabled(t < 1);  // no offscreen pass once in place
  }
  const int margin = shownTab_ == InspectorTab::usage ? 0 : 16;
  const int offset = int(std::lround((1 - t) * 6));
  pane_->setContentsMargins(margin, margin + offset, margin, std::max(0, margin - offset));
}

double InspectorView::leavingPaneOffset() const {
  return leaving_.isNull() ? 0 : 6 * std::clamp(entrance_.value(), 0.0, 1.0);
}

double InspectorView::leavingPaneOpacity() const {
  return leaving_.isNull() ? 0 : 1 - std::clamp(entrance_.value(), 0.0, 1.0);
}

void InspectorView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  leavingLayer_->setGeometry(scroll_->geometry());
}

void InspectorView::paintEvent(QPaintEvent*) {}

}  // namespace gridloom
