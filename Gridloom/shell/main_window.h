#pragma once
// The main window: titled with the product's name, 1320 × 860 at first, with the File, Edit and View menus and the
// root view inside.
#include <QMainWindow>
#include <QPointer>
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
  // A window opened from this one: its sheets, dialogs, menus and tooltips, and theirs.
  bool ownedWindow(const QWidget* window) const;
  // Hands the keyboard to the sheet or dialog that should have it, else to this window.
  void giveKeyboard(QPointer<QWidget> shown);
  AppCommands* commands_ = nullptr;
};

}  // namespace gridloom
