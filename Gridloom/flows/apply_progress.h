#pragma once
// The running scene of the apply sheet: the laptop joined to a small phone by a cable along which light flows, the
// phone switching from the layout as read to the draft once the write has passed (the other way for a restore), a
// title with the phone's name, the track of the nine steps and a reminder to keep the phone connected. It only reads
// the model: no button, no key, nothing the user could interrupt a write with.
#include <QPainterPath>
#include <QTimer>
#include <array>
#include <optional>

#include "Gridloom/flows/apply_rules.h"
#include "Gridloom/flows/apply_sheet.h"
#include "layout/model.h"

namespace gridloom {

class AppModel;

// ---- Cable ----
inline constexpr QSizeF kTransferCableSize{190, 84};
// From the middle of the left edge to the middle of the right edge, dipping below near the laptop and rising above
// near the phone.
QPainterPath transferCablePath(const QSizeF& size);
// The dashes' travel: one 36-point period every 1.2 s while active, else 0.
double transferDashOffset(double t, bool active);
// Line, halo, the flowing dashes when `flowing`, and the two plugs.
void drawTransferCable(QPainter& painter, const QSizeF& size, bool flowing, double dashOffset);

// ---- Step track ----
inline constexpr double kStepTrackMaxWidth = 760;
// The three rows drawn into `rect` (capsules, milestone labels, caption). `levels` per track position: 0 pending,
// 1 current, 2 done, fractional while animating; `captionOpacity` and `previousCaption` cross-fade the caption.
struct StepTrackLook {
  StepTrackState state;
  std::array<double, 9> levels{};
  double captionOpacity = 1;
  std::optional<ApplyStep> previousCaption;
  bool reduceMotion = false;
};
double stepTrackHeight();
void drawStepTrack(QPainter& painter, const QRectF& rect, const StepTrackLook& look);

class RunningScene : public ApplyScene {
  Q_OBJECT
 public:
  RunningScene(AppModel& model, const ApplySceneContext& context, QWidget* parent = nullptr);

  const StepTrackState& track() const { return track_; }
  bool restoring() const { return restoring_; }
  // The layout the phone shows now; none draws no phone.
  std::optional<Layout> shownLayoutNow() const;
  // While the phone changes: the layout fading out (the one shown before the change); none at rest.
  const std::optional<Layout>& outgoingLayout() const { return outgoing_; }
  bool isCableRunning() const { return frames_.isActive(); }
  void settle() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  bool reduceMotion() const;
  Animation trackAnimation() const;

  AppModel& model_;
  ApplySceneContext context_;
  StepTrackState track_;
  bool restoring_ = false;
  std::array<std::unique_ptr<AnimatedValue>, 9> levels_;
  std::optional<ApplyStep> caption_, previousCaption_;
  AnimatedValue captionFade_;
  AnimatedValue swap_;  // 0 → 1 as the phone changes when the write has passed
  std::optional<Layout> outgoing_;  // the layout the phone showed before that change
  QTimer frames_;
};

}  // namespace gridloom
