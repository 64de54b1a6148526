#pragma once
// CommandPalette: the keyboard-first overlay that searches and runs palette commands.
//
// Hosting: make it a child of the editor window's content widget, `new CommandPalette(model, content)`. It covers
// its parent (following the parent's resizes) and shows itself while `AppModel::showPalette()` is true, so the menu
// command (Ctrl+K, which toggles showPalette), the toolbar and anything else open it by setting that property;
// `open()` and `close()` do the same from code. On opening it takes `AppModel::paletteSeed()` as its query once and
// empties the seed. Running a command closes the palette first, then performs the command's action. It comes in and
// goes out growing from 0.98 of its size (anchored at its top edge) while it fades; it takes the keyboard at once
// and no input once it is leaving.
#include <QWidget>
#include <memory>
#include <vector>

#include "Gridloom/organise_views/palette_command.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/theme.h"

class QLineEdit;
class QScrollArea;

namespace gridloom {

class AppModel;
class PaletteRowList;

class CommandPalette : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kPanelWidth = 640;
  static constexpr double kPanelTop = 72;
  static constexpr double kRowHeight = 46;

  explicit CommandPalette(AppModel& model, QWidget* parent = nullptr,
                          AnimationDriver& driver = AnimationDriver::shared());

  // Set or clear AppModel::showPalette; the palette follows it.
  void open();
  void close();

  // The height of the results area for n rows: min(max(n, 1) × 46 + 34, 400), or the rows' own height where that
  // is more (one or two rows), so that no scroll bar shows while every row fits.
  static double resultsHeight(std::size_t n);

  QString query() const;
  void setQuery(const QString& text);
  int index() const { return index_; }
  const std::vector<PaletteCommand>& results() const { return results_; }
  // How lit a row's highlight is, 0…1: it fades from row to row as the highlight moves.
  double rowHighlight(int row) const;
  QRectF panelRect() const;
  QLineEdit* field() const { return field_; }
  // The highlight moves, runs and closes as the keys do.
  void moveHighlight(int delta);
  // How far it is in, 0 (gone) to 1; while it moves it is drawn scaled and faded.
  double presence() const { return presence_.value(); }
  void setIndex(int index);
  void run();
  void runRow(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void appear();
  void leave();
  void followPresence();
  void refresh();
  void layoutPanel();
  ColorScheme scheme() const;

  AppModel& model_;
  QLineEdit* field_;
  QScrollArea* scroll_;
  PaletteRowList* list_;
  // Built once per opening and per change of the model; a keystroke only searches it.
  std::unique_ptr<PaletteIndex> search_;
  std::vector<PaletteCommand> results_;
  int index_ = 0;
  double searchRowHeight_ = 0;
  double footerHeight_ = 0;
  AnimatedValue presence_;
};

}  // namespace gridloom
