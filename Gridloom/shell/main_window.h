#pragma once
// The main window: titled with the product's name, 1320 × 860 at first, its menus attached and the root view inside.
#include <QMainWindow>

namespace gridloom {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int defaultWidth = 1320;
  static constexpr int defaultHeight = 860;

  explicit MainWindow(QWidget* parent = nullptr);

 signals:
  // Each time the window's content is shown (the start-up task hangs off this).
  void contentShown();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace gridloom
