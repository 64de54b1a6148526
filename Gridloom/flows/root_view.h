#pragma once
// The main window's content: exactly one of the welcome screen, the connect screen and the editor, chosen by the
// model's mode and swapped at once, without a transition. Every screen is laid out at least 1100 × 680.
#include <QSize>
#include <QWidget>
#include <functional>

namespace gridloom {

class AppModel;

class RootView : public QWidget {
  Q_OBJECT
 public:
  // Makes the editor screen, parented to the root view; called the first time the editor shows.
  using EditorFactory = std::function<QWidget*(QWidget* parent)>;
  static constexpr QSize kMinimumSize{1100, 680};

  explicit RootView(AppModel& model, EditorFactory editor = {}, QWidget* parent = nullptr);

  // The screen shown now (made on first ask or first show).
  QWidget* currentScreen();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void showMode();
  void place();

  AppModel& model_;
  EditorFactory editorFactory_;
  QWidget* editor_ = nullptr;
  QWidget* current_ = nullptr;
};

}  // namespace gridloom
