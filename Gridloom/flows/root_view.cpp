#include "Gridloom/flows/root_view.h"

#include <algorithm>

#include "Gridloom/flows/connect_view.h"
#include "Gridloom/flows/welcome_view.h"
#include "Gridloom/model/app_model.h"

namespace gridloom {

RootView::RootView(AppModel& model, EditorFactory editor, QWidget* parent)
    : QWidget(parent), model_(model), editorFactory_(std::move(editor)) {
  setMinimumSize(kMinimumSize);
  // The first screen is made when the view first shows: a window that opens on the editor ("--sample") never
  // builds the welcome screen it would not show.
  connect(&model_, &AppModel::modeChanged, this, [this] {
    if (current_ || isVisible()) showMode();
  });
}

QWidget* RootView::currentScreen() {
  if (!current_) showMode();
  return current_;
}

void RootView::showEvent(QShowEvent*) {
  if (!current_) showMode();
}

void RootView::showMode() {
  QWidget* next = nullptr;
  switch (model_.mode()) {
    case AppMode::welcome: next = new WelcomeView(model_, this); break;
    case AppMode::connect: next = new ConnectView(model_, this); break;
    case AppMode::editor:
      // The editor keeps its own view state (scroll, hover) across visits; it is made once.
      if (!editor_) editor_ = editorFactory_ ? editorFactory_(this) : new QWidget(this);
      next = editor_;
      break;
  }
  if (next == current_) return;
  QWidget* previous = current_;
  current_ = next;
  place();
  current_->show();
  if (previous) {
    if (previous == editor_)
      previous->hide();
    else
      previous->deleteLater();
    previous->hide();
  }
}

void RootView::place() {
  if (!current_) return;
  // Never smaller than the minimum, centred when the window is (the minimum size normally prevents it).
  const QSize size(std::max(width(), kMinimumSize.width()), std::max(height(), kMinimumSize.height()));
  current_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void RootView::resizeEvent(QResizeEvent*) { place(); }

}  // namespace gridloom
