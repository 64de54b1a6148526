#pragma once
// The main window: titled with the product's name, 1320 × 860 at first, with the File, Edit and View menus and the
// root view inside.
#include <QMainWindow>
#include <functional>

namespace gridloom {

class AppCommands;
class AppModel;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int defaultWidth = 1320;
  static constexpr int defaultHeight = 860;

  // `openSettings` shows the settings window.
  MainWindow(AppModel& model, std::function<void()> openSettings, QWidget* parent = nullptr);

  AppCommands& commands() const { return *commands_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool confirmReadAgain();
  AppCommands* commands_ = nullptr;
};

}  // namespace gridloom
