#pragma once
// The status pill at the bottom centre of the stage: the phone as read while comparing, a proposal preview, the
// heat key, or the hint that holding Space compares. The first that applies wins; nothing when none does. It takes
// no clicks. It enters and leaves with a fade and a scale from 0.96; only changes of comparing and of the preview
// are animated (the quick spring, or a 0.1 s ease-out with reduce motion).
//
// API:
//   stagePillContent(model)                     what the pill says now
//   stagePillSize / drawStagePill               the text pill's size and drawing (the heat key draws itself)
//   StagePill                                   the canvas layer
#include <QSizeF>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "Gridloom/canvas/canvas_accessibility.h"
#include "Gridloom/canvas/overlay_layer.h"
#include "Gridloom/style/animation_driver.h"

class QPaintDevice;

namespace gridloom {

class AppModel;

struct StagePillContent {
  enum class Kind { comparing, previewing, heatKey, compareHint };
  Kind kind = Kind::compareHint;
  QString text;  // empty for the heat key, which draws its own legend
  bool tinted = false;  // accent glass for comparing and previewing
  bool operator==(const StagePillContent&) const = default;
};

std::optional<StagePillContent> stagePillContent(const AppModel& model);

std::string_view stagePillSymbol(StagePillContent::Kind kind);
// The size of the pill for this content (the heat key's for the heat key).
QSizeF stagePillSize(const StagePillContent& content, PhoneGeometry::Form form, const QPaintDevice* device);
void drawStagePill(QPainter& painter, const QRectF& rect, const StagePillContent& content, PhoneGeometry::Form form,
                   ColorScheme scheme);

class StagePill final : public OverlayLayer, public CanvasAccessSource {
  Q_OBJECT

 public:
  // Adds itself and takes the heat key over from the canvas.
  StagePill(CanvasView& canvas, AnimationDriver& driver);

  // What is drawn (kept while it fades out) and how far it has entered, 0…1.
  const std::optional<StagePillContent>& shown() const { return shown_; }
  double presence() const { return presence_.value(); }
  // Widget coordinates: 12 points above the bottom edge, centred.
  std::optional<QRectF> pillRect() const;

  void paint(QPainter& painter, const CanvasView& canvas) override;
  // A static text saying what the pill says (for the heat key, its legend) while the model gives it something to say.
  std::vector<CanvasAccessNode> accessNodes() const override;

 private:
  void refresh();
  QRectF rectFor(const StagePillContent& content) const;

  AnimatedValue presence_;
  bool comparing_ = false;
  std::optional<std::string> previewTitle_;
  std::optional<StagePillContent> shown_;
};

}  // namespace gridloom
