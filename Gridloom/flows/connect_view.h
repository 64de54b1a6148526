#pragma once
// The connect screen: what state the phone is in and what to do next, the laptop, cable and phone drawing, the three
// steps, and once the phone is paired "Read Home Screen". A function of the model's connection state; it starts no
// poll of its own.
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "Gridloom/flows/connect_drawings.h"
#include "Gridloom/flows/connect_presentation.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/phone_geometry.h"

namespace gridloom {

class AppModel;
class ChromeButton;

inline constexpr double kConnectPhoneScale = 0.36;

// Where the connect screen's parts go.
struct ConnectLayout {
  QRectF back;
  QRectF laptop, cable, phone;  // phone: the body's box (edge buttons stick out)
  QRectF card;
  QRectF cardSymbol, cardTitle, noService, body, action, error;
  QRectF readButton, statusCapsule;
  std::vector<QRectF> chips;
  bool chipsInRow = true;
  QRectF hintSymbol, hint;
  QRectF sampleLink;
};
ConnectLayout connectLayout(const QSizeF& size, const ConnectPresentation& shown, const PhoneGeometry& geometry);

class ConnectView : public QWidget {
  Q_OBJECT
 public:
  explicit ConnectView(AppModel& model, QWidget* parent = nullptr,
                       AnimationDriver& driver = AnimationDriver::shared());

  void setColorScheme(std::optional<ColorScheme> scheme);
  // None follows the system setting.
  void setReduceMotion(std::optional<bool> reduceMotion);
  // The frame clock of the flowing cable (seconds since 2001-01-01 UTC); tests fix it.
  void setClock(std::function<double()> clock);

  const ConnectPresentation& presentation() const { return shown_; }
  // Where the parts are at rest for the current state.
  ConnectLayout currentLayout() const;
  // Where they are drawn now: on a pairing change the whole screen moves from the old state's layout and look to
  // the new one (a spring of 0.42 s and 0.88, a 0.16 s ease-in-out with reduce motion).
  ConnectLayout shownLayout() const;
  // 0 the pairing just changed … 1 at rest.
  double stateProgress() const;
  // The cable as drawn now.
  CableLook cableLook() const;
  bool isFrameTimerRunning() const { return frames_.isActive(); }
  ChromeButton* backButton() const { return back_; }
  ChromeButton* readButton() const { return read_; }
  ChromeButton* sampleLink() const { return sample_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  void pairingChanged();
  bool reduceMotion() const;
  ColorScheme scheme() const;
  void updateFrames();

  void placeButtons();
  void paintPhoneScreen(QPainter& painter, ConnectPhoneScreen screen, double w, double h, ColorScheme scheme) const;
  void paintCardContents(QPainter& painter, const ConnectLayout& l, const ConnectPresentation& shown,
                         ColorScheme scheme, double turn) const;

  AppModel& model_;
  PhoneGeometry geometry_;
  ConnectPresentation shown_;
  std::optional<ConnectPresentation> previous_;  // what the screen showed before the pairing changed
  std::optional<ColorScheme> scheme_;
  std::optional<bool> reduceMotion_;
  std::function<double()> clock_;
  bool paired_ = false;
  AnimatedValue connected_;
  AnimatedValue pulse_;
  AnimatedValue change_;
  QTimer frames_;
  ChromeButton* back_;
  ChromeButton* read_;
  ChromeButton* sample_;
};

}  // namespace gridloom
