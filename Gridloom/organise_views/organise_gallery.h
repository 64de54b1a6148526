#pragma once
// OrganiseGallery: every organise mode side by side as a card with a small phone of its arrangement. Hovering a
// card previews it on the canvas (AppModel::previewLayout/previewTitle); clicking uses it as one undoable edit.
//
// Hosting: `new OrganiseGallery(model, canvas)` placed above the canvas stage, where the suggestions tray stands
// otherwise. It shows itself while `AppModel::showGallery()` is true; `open()` and `close()` set that property
// (close also clears any preview, like its close button and Escape). The proposals are computed off the GUI thread
// when it comes on screen and again only when the draft's value changed; the strip stays empty until they arrive.
#include <QFont>
#include <QFutureWatcher>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/icon_views.h"
#include "layout/model.h"
#include "layout/organiser.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace gridloom {

class AppModel;
class GalleryCard;

// The fonts of a card's texts: the title, the swipe figure and the change count (or "already like this").
struct GalleryCardFonts {
  QFont title;
  QFont figure;
  QFont caption;
  // The style's fonts, sized for `device` (none: the screen).
  static GalleryCardFonts forDevice(const QPaintDevice* device = nullptr);
};

// Where a card's texts stand, in card coordinates: the title wrapped at the text width from the block's top, the
// two figure lines at its bottom. The block is at least 62 points high and grows to keep the two apart.
struct GalleryCardTextLayout {
  QRectF block;
  QRectF title;
  QRectF figures;
};
// The text block's height for a card `cardWidth` wide: the same for every mode, so the strip's cards line up.
double galleryTextBlockHeight(double cardWidth, const GalleryCardFonts& fonts);
GalleryCardTextLayout galleryCardTextLayout(double cardWidth, double top, const QString& title,
                                            const GalleryCardFonts& fonts);

class OrganiseGallery : public QWidget {
  Q_OBJECT
 public:
  using Proposals = std::map<OrganiseMode, Proposal>;
  // Makes the job that computes the proposals for the model's current state; the job runs on a worker thread.
  using Proposer = std::function<std::function<Proposals()>(const AppModel&)>;
  static constexpr int kMaxWidth = 1180;
  static constexpr int kCardWidth = 176;

  explicit OrganiseGallery(AppModel& model, QWidget* parent = nullptr, Proposer proposer = {},
                           AnimationDriver& driver = AnimationDriver::shared());
  ~OrganiseGallery() override;

  void open();
  void close();

  const Proposals& proposals() const { return proposals_; }
  std::vector<GalleryCard*> cards() const;
  // Card phone scale for a device form: 0.2 on a phone, 0.11 otherwise.
  static double cardScale(const DeviceProfile& profile);
  // Whether a computation is on its way (tests wait for it to end).
  bool computing() const { return computing_; }
  // Hover follows the pointer at `global` (a card scrolled under a still pointer, or made anew under it, is
  // hovered; one scrolled away is left); nothing is under a pointer outside the strip.
  void followPointer(const QPoint& global);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  void recompute();
  void adopt(Proposals proposals);
  void rebuildCards();
  void clearPreview();
  void applyScheme(ColorScheme scheme);

  AppModel& model_;
  Proposer proposer_;
  AnimationDriver& driver_;
  Proposals proposals_;
  std::optional<std::optional<Layout>> computedFor_;  // the draft the proposals (or the running job) belong to
  bool computing_ = false;
  std::uint64_t generation_ = 0;
  QFutureWatcher<Proposals>* watcher_ = nullptr;
  QWidget* strip_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* wand_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QHBoxLayout* stripLayout_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  IconSourceMaps icons_;
};

// One card; its hover and click go through the gallery's rules. It is a Tab stop: the keyboard on it previews it as
// the pointer over it does, and Space, Return or Enter use it. To assistive technology a button named by its mode,
// described by the mode's detail, dimmed while already current, with the actions Press (use), Preview and Use.
class GalleryCard : public QWidget, public AccessibleElement {
  Q_OBJECT
 public:
  GalleryCard(AppModel& model, OrganiseMode mode, Proposal proposal, const IconSource& icons, QWidget* parent,
              AnimationDriver& driver = AnimationDriver::shared());
  OrganiseMode mode() const { return mode_; }
  bool hovered() const { return hover_; }
  // The hover's animated amount, 0 at rest to 1 hovered (quickAnimation; a spring may overshoot a little).
  double hoverAmount() const { return lift_.value(); }
  bool alreadyCurrent() const;
  QString title() const;
  // What entering, leaving and clicking do.
  void hoverChanged(bool inside);
  void use();
  // Shows the card's arrangement on the canvas while the pointer or the keyboard is on it; takes away its own
  // preview otherwise (a neighbour's that already began stays).
  void followPreview();
  QSize sizeHint() const override;
  GalleryCardTextLayout textLayout() const;

  QAccessible::State accessibleState() const override;
  QStringList accessibleActionNames() const override;
  void doAccessibleAction(const QString& name) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QSizeF phoneSize() const;
  bool keyboardFocus_ = false;
  AppModel& model_;
  OrganiseMode mode_;
  Proposal proposal_;
  const IconSource& icons_;
  bool hover_ = false;
  AnimatedValue lift_;
};

}  // namespace gridloom
