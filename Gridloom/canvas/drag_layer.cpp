/*
 * Draws the icon carried during a drag on a transparent overlay that spans its parent widget,
 * following the DragEngine's scratch state. The engine's onChange calls DragLayer::sync, which
 * reads the visual, pointer, grab offset and flight and steers seven animated values (lift, tilt,
 * centre x and y, flight scale, opacity, shadow). Each change of those values repaints only the
 * union of the old and new picture rectangles. paintEvent passes the current look to
 * CarriedPictureCache, which keeps offscreen images of the artwork and shadow and blits them, or
 * draws directly through drawCarriedIcon when the transform or opacity rules caching out. The
 * cache is cleared whenever the model's icons, icon appearance or draft change.
 */
#include "Gridloom/canvas/drag_layer.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Gridloom/canvas/drag_engine.h"
#include "Gridloom/canvas/pixel_ratio.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/mini_phone.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/theme.h"

namespace gridloom {
namespace {

// kTiltSpring follows horizontal motion; kSettleSpring returns the tilt to 0 once no move has come
// for kSettleDelay.
constexpr Spring kTiltSpring{0.28, 0.62};
constexpr Spring kSettleSpring{0.4, 0.55};
constexpr std::chrono::milliseconds kSettleDelay{90};
// A carried page is drawn as a small phone at this fraction of the full phone's size.
constexpr double kPageScale = 0.14;

// The badge's own top-trailing corner sits on the artwork's, then moves 10 right and 10 up.
QRectF badgeRect(const QRectF& art, const QFont& f, const QString& text) {
  // The width is the text's advance plus 14, never below 24, so a one-digit count gives a 24 by 24
  // circle and longer counts a capsule.
  const double width = std::max(24.0, QFontMetricsF(f).horizontalAdvance(text) + 14);
  return QRectF(art.right() + 10 - width, art.top() - 10, width, 24);
}

void drawBadge(QPainter& painter, const QRectF& art, int count) {
  const QString text = QLocale().toString(count);
  const QFont f = font(FontToken{13, FontWeight::semibold, true}, painter.device());
  const QRectF badge = badgeRect(art, f, text);
  painter.fillPath(continuousCapsule(badge), QColor(0xFF, 0x3B, 0x30));
  painter.setFont(f);
  painter.setPen(Qt::white);
  painter.drawText(badge, Qt::AlignCenter, text);
}

// A page's size comes from its mini phone profile; every other kind uses the size stored in the
// visual.
QSizeF carriedSize(const DragVisual& visual) {
  const auto* page = std::get_if<DragVisual::Page>(&visual.kind);
  return page ? miniPhoneSize(page->profile, kPageScale) : visual.size;
}

ShadowSpec carriedShadow(double shadow) {
  // At full shadow (1) this gives 0.34 black, radius 18 and offset (0, 12); at 0.5 it gives 0.17
  // black, radius 10 and offset (0, 6.5).
  return ShadowSpec{blackAt(0.34 * shadow), 2 + 16 * shadow, QPointF(0, 1 + 11 * shadow)};
}

// What drawCarriedIcon paints about the centre, upright and before the scale: the artwork, the pile plate, the badge
// and the shadow's blur (three deviations and the drawing's own pixel margin) with its offset.
QRectF carriedReach(const DragVisual& visual, double shadow, const QPaintDevice* device) {
  const QSizeF size = carriedSize(visual);
  const QRectF art(QPointF(-size.width() / 2, -size.height() / 2), size);
  QRectF reach = art;
  // The pile plate and badge are only added for a home item carried with two or more, matching
  // what drawCarriedIcon paints.
  if (std::holds_alternative<HomeItem>(visual.kind) && visual.count >= 2) {
    reach |= art.translated(6, 6);
    reach |= badgeRect(art, font(FontToken{13, FontWeight::semibold, true}, device), QLocale().toString(visual.count));
  }
  if (shadow > 0) {
    const ShadowSpec spec = carriedShadow(shadow);
    // The blur is taken to reach 1.5 radii plus 2: at full shadow, 29 points on each side, shifted
    // 12 down.
    const double blur = spec.radius * 1.5 + 2;
    reach |= art.adjusted(-blur, -blur, blur, blur).translated(spec.offset);
  }
  // One more point on each side covers antialiased edges.
  return reach.adjusted(-1, -1, 1, 1);
}

QPainterPath carriedSilhouette(const DragVisual& visual, const QPointF& centre) {
  const QSizeF size = carriedSize(visual);
  const QRectF art(centre - QPointF(size.width() / 2, size.height() / 2), size);
  if (const auto* page = std::get_if<DragVisual::Page>(&visual.kind)) {
    // The small phone's body.
    const double radius = phoneBodyRadius(PhoneGeometry(page->profile)) * kPageScale;
    QPainterPath body;
    body.addRoundedRect(art, radius, radius);
    return body;
  }
  // The corner radius is proportional to the width, with the same factor drawCarriedIcon uses for
  // the pile plate.
  return continuousRoundedRect(art, size.width() * 0.2237);
}

// The shadow alone, scaled about the centre and upright.
void drawCarriedShadow(QPainter& painter, const DragVisual& visual, const QPointF& centre, double scale,
                       double shadow) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Scaling about the centre leaves the centre fixed while the silhouette grows or shrinks.
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);
  drawShadow(painter, carriedSilhouette(visual, centre), carriedShadow(shadow));
  painter.restore();
}

}  // namespace

// The tilt is proportional to the horizontal step: moving 10 points right gives 9 degrees, and
// larger steps are clamped to plus or minus kMaxTilt.
double carriedTilt(double previousX, double x) { return std::clamp((x - previousX) * 0.9, -kMaxTilt, kMaxTilt); }

void drawCarriedIcon(QPainter& painter, const DragVisual& visual, const QPointF& centre, const CarriedLook& look,
                     const IconSource& icons, const DrawContext& ctx, const Layout* draft) {
  const auto* page = std::get_if<DragVisual::Page>(&visual.kind);
  // A page with no draft, or whose index is outside the draft's pages, draws nothing.
  if (page && (!draft || page->index < 0 || page->index >= static_cast<int>(draft->pages.size()))) return;
  const QSizeF size = carriedSize(visual);
  const QRectF art(centre - QPointF(size.width() / 2, size.height() / 2), size);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Multiplying keeps any opacity the caller already set.
  painter.setOpacity(painter.opacity() * look.opacity);
  // Rotation and scale both act about the centre, so the icon turns and lifts in place.
  painter.translate(centre);
  painter.rotate(look.tilt);
  painter.scale(look.scale, look.scale);
  painter.translate(-centre);

  const double radius = 0.2237 * size.width();
  if (look.shadow > 0) drawShadow(painter, carriedSilhouette(visual, centre), carriedShadow(look.shadow));

  if (const auto* item = std::get_if<HomeItem>(&visual.kind)) {
    if (visual.count >= 2)
      painter.fillPath(continuousRoundedRect(art.translated(6, 6), radius), whiteAt(0.35));
    drawItemArtwork(painter, *item, art, icons, ctx);
    if (visual.count >= 2) drawBadge(painter, art, visual.count);
  } else if (const auto* app = std::get_if<InstalledApp>(&visual.kind)) {
    // The app icon is drawn square, sized by the width.
    drawAppIcon(painter, QRectF(art.topLeft(), QSizeF(size.width(), size.width())), app->bundleID, false, icons, ctx);
  } else {
    // The page as its thumbnails show it: a small phone with the page, its dock and its wallpaper.
    painter.translate(art.topLeft());
    drawMiniPhone(painter, *draft, {page->index}, page->profile, kPageScale, icons, ctx);
  }
  painter.restore();
}

// A piece is reused only if it has an image and every key field matches. The sub-pixel fraction
// matters only for a picture copied pixel for pixel, since a resampled one can sit anywhere.
bool CarriedPictureCache::Piece::keeps(const Key& k, bool placed) const {
  return !image.isNull() && key.visual == k.visual && key.scale == k.scale && key.shadow == k.shadow &&
         key.unit == k.unit && key.dpr == k.dpr && key.ctx == k.ctx && (!placed || key.fraction == k.fraction);
}

void CarriedPictureCache::Piece::make(const Key& k, const QRectF& reach, const std::function<void(QPainter&)>& paint) {
  // reach is in unscaled points, so the picture's extent in pixels needs the scale as well as the
  // unit.
  const double px = k.scale * k.unit;  // device pixels per point of the upright picture
  // lead is the number of pixels left of and above the centre, plus one spare: for reach.left -40
  // and px 2.2, ceil(88) + 1 gives 89.
  const QPointF lead(std::ceil(-reach.left() * px) + 1, std::ceil(-reach.top() * px) + 1);
  const QSize pixels(static_cast<int>(lead.x() + std::ceil(reach.right() * px)) + 2,
                     static_cast<int>(lead.y() + std::ceil(reach.bottom() * px)) + 2);
  image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  // With the device pixel ratio set, painter coordinates are logical, so the translate and scale
  // below divide by dpr to land on device pixels.
  image.setDevicePixelRatio(k.dpr);
  image.fill(Qt::transparent);
  // The centre keeps the same quarter-pixel offset it has on screen, so a placed copy matches
  // direct drawing.
  centrePx = lead + k.fraction;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(centrePx / k.dpr);
  p.scale(k.unit / k.dpr, k.unit / k.dpr);
  paint(p);
  key = k;
}

void CarriedPictureCache::draw(QPainter& painter, const DragVisual& visual, const QPointF& centre,
                               const CarriedLook& look, const IconSource& icons, const DrawContext& ctx,
                               const Layout* draft) {
  const auto* page = std::get_if<DragVisual::Page>(&visual.kind);
  if (page && (!draft || page->index < 0 || page->index >= static_cast<int>(draft->pages.size()))) return;
  const double dpr = paintPixelRatio(painter);
  // unit is the number of device pixels per point along x, including the painter's own scale.
  const QTransform toPixels = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
  const double unit = toPixels.m11();
  const QRectF reach = carriedReach(visual, std::max(look.shadow, 0.0), painter.device());
  // Direct drawing is used for partial opacity, rotation or shear in the painter, a non-positive
  // or NaN unit, unequal x and y scales, or a picture over 4096 pixels on either side.
  if (look.opacity < 1 || toPixels.type() > QTransform::TxScale || !(unit > 0) ||
      std::abs(toPixels.m22() - unit) > 1e-9 || reach.width() * look.scale * unit > 4096 ||
      reach.height() * look.scale * unit > 4096) {
    drawCarriedIcon(painter, visual, centre, look, icons, ctx, draft);
    return;
  }
  const QPointF device = toPixels.map(centre);
  const QPoint whole(static_cast<int>(std::floor(device.x())), static_cast<int>(std::floor(device.y())));
  // The fraction is rounded to quarter pixels so small pointer moves reuse the picture: a device x
  // of 103.37 gives whole 103 and fraction 0.25.
  const QPointF fraction(std::round((device.x() - whole.x()) * 4) / 4, std::round((device.y() - whole.y()) * 4) / 4);
  // The artwork (with pile and badge) is kept at the lifted scale: lifting or landing, it is only scaled and turned.
  // Upright and unscaled, a picture lands on whole pixels and so needs the centre's place within its pixel;
  // otherwise it is resampled and any placement serves.
  const bool upright = look.tilt == 0;
  // At rest (lifted, shadow deep) one picture holds both, made once from the kept artwork.
  const bool settled = look.scale == kLiftScale && look.shadow == 1;
  // The body is always kept at the lifted scale and without shadow.
  const Key bodyKey{visual, kLiftScale, 0, unit, dpr, fraction, ctx};
  const auto keepBody = [&](bool placed) {
    if (body_.keeps(bodyKey, placed)) return;
    body_.make(bodyKey, carriedReach(visual, 0, painter.device()), [&](QPainter& p) {
      drawCarriedIcon(p, visual, QPointF(), CarriedLook{kLiftScale, 0, 0, 1}, icons, ctx, draft);
    });
    ++renders_;
  };
  if (settled) {
    const Key wholeKey{visual, kLiftScale, 1, unit, dpr, fraction, ctx};
    if (!whole_.keeps(wholeKey, upright)) {
      keepBody(true);  // on the same pixel grid, so that it is copied pixel for pixel
      whole_.make(wholeKey, reach, [&](QPainter& p) {
        drawCarriedShadow(p, visual, QPointF(), kLiftScale, 1);
        p.setWorldTransform(QTransform());
        // Both pieces share the fraction, so the difference of their centres is whole pixels and
        // the body is copied without resampling.
        p.drawImage((whole_.centrePx - body_.centrePx) / dpr, body_.image);
      });
      ++renders_;
    }
  } else {
    // The body needs exact placement only when it will be copied one to one: upright and at the
    // lifted scale.
    keepBody(upright && look.scale == kLiftScale);
    // A shadow still deepening (lifting) or fading (landing) changes at every frame and is drawn at half the
    // pixels: a wide blur looks the same, at a quarter of the cost.
    if (look.shadow > 0) {
      // The shadow's key uses a default DrawContext because the silhouette does not depend on
      // icons or their appearance.
      const Key shadowKey{visual, look.scale, look.shadow, unit / 2, dpr, fraction, DrawContext{}};
      if (!shadow_.keeps(shadowKey, false)) {
        shadow_.make(shadowKey, reach, [&](QPainter& p) {
          drawCarriedShadow(p, visual, QPointF(), look.scale, look.shadow);
        });
        ++renders_;
      }
    }
  }
  const auto blit = [&](const Piece& piece, bool placed) {
    painter.save();
    if (placed) {
      // One to one onto device pixels.
      painter.setWorldTransform(QTransform());
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      // This puts the picture's centre pixel on the screen centre's pixel plus its kept fraction.
      const QPointF topLeft = QPointF(whole) + piece.key.fraction - piece.centrePx;
      painter.drawImage(QPointF(std::round(topLeft.x()) / dpr, std::round(topLeft.y()) / dpr), piece.image);
    } else {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.translate(centre);
      painter.rotate(look.tilt);
      // The piece was made at piece.key.scale, so only the ratio is applied: landing at scale 1
      // shrinks the lifted body by 1/kLiftScale.
      painter.scale(look.scale / piece.key.scale, look.scale / piece.key.scale);
      const double u = piece.key.unit;
      painter.drawImage(QRectF(-piece.centrePx / u, QSizeF(piece.image.width() / u, piece.image.height() / u)),
                        piece.image);
    }
    painter.restore();
  };
  if (settled) {
    blit(whole_, upright);
    return;
  }
  // The shadow is drawn first so the body covers it.
  if (look.shadow > 0) blit(shadow_, false);
  blit(body_, upright && look.scale == kLiftScale);
}

DragLayer::DragLayer(DragEngine& engine, AnimationDriver& driver, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      driver_(driver),
      icons_(engine.model()),
      lift_(driver, 1),
      tilt_(driver),
      centreX_(driver),
      centreY_(driver),
      flightScale_(driver, 1),
      opacity_(driver, 1),
      shadow_(driver) {
  // Clicks pass through to the widgets underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(QString());
  // Every animation step repaints the picture's old and new areas.
  for (AnimatedValue* v : {&lift_, &tilt_, &centreX_, &centreY_, &flightScale_, &opacity_, &shadow_})
    v->setOnChange([this] { updatePicture(); });
  // The layer follows its parent's resizes through the event filter below.
  if (parent) {
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
  raise();
  engine_.setOnChange([this] { sync(); });
  // What the kept picture shows: the icons (loaded or restyled) and, for a page, the draft.
  for (auto signal : {&AppModel::iconsChanged, &AppModel::iconAppearanceChanged, &AppModel::draftChanged})
    connect(&engine_.model(), signal, this, [this] { picture_.clear(); });
}

// Clearing onChange keeps the engine from calling sync on a destroyed layer.
DragLayer::~DragLayer() {
  settle_.cancel();
  engine_.setOnChange({});
}

bool DragLayer::eventFilter(QObject* watched, QEvent* event) {
  // After a resize the layer covers the parent again and is lifted above any siblings.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    raise();
  }
  return QWidget::eventFilter(watched, event);
}

void DragLayer::sync() {
  const auto& visual = engine_.dragVisual();
  // With no drag, everything resets; updatePicture then erases the last painted area because
  // pictureRect is empty.
  if (!visual) {
    shown_ = false;
    picture_.clear();
    flight_.reset();
    lastX_.reset();
    settle_.cancel();
    updatePicture();
    return;
  }
  const QPointF origin = window() ? mapTo(window(), QPointF()) : QPointF();
  const QPointF point = engine_.dragPoint();
  const auto& flight = engine_.dragFlight();
  // A new drag starts at normal size, untilted and without shadow, then animates to the lifted
  // look.
  if (!shown_) {  // a new picture: unlifted and untilted, then lifted
    shown_ = true;
    flight_.reset();
    lastX_.reset();
    lastPoint_ = point;
    tilt_.jumpTo(0);
    flightScale_.jumpTo(1);
    opacity_.jumpTo(1);
    lift_.jumpTo(1);
    shadow_.jumpTo(0);
    raise();
    if (reduceMotion_) {
      lift_.jumpTo(kLiftScale);
      shadow_.jumpTo(1);
    } else {
      lift_.animateTo(kLiftScale, Theme::lift);
      shadow_.animateTo(1, Theme::lift);
    }
  }
  if (flight) {
    // Animations restart only when the flight changes; repeated syncs during the same flight only
    // repaint.
    if (flight_ != flight) {
      flight_ = flight;
      settle_.cancel();
      const std::optional<Animation> a = reduceMotion_ ? std::nullopt : std::optional<Animation>(Theme::flight);
      // The flight's centre is in window coordinates; subtracting the layer's origin gives layer
      // coordinates.
      const QPointF c = flight->centre - origin;
      centreX_.animateTo(c.x(), a);
      centreY_.animateTo(c.y(), a);
      // The current lift is handed to flightScale_ and lift_ is reset, because look() reads
      // flightScale_ in flight.
      flightScale_.jumpTo(lift_.value());
      lift_.jumpTo(1);
      flightScale_.animateTo(flight->scale, a);
      opacity_.animateTo(flight->opacity, a);
      tilt_.animateTo(0, a);
      shadow_.animateTo(0, a);
    }
    updatePicture();
    return;
  }
  // The icon's centre is the pointer plus the grab offset, in layer coordinates.
  const QPointF c = point + engine_.dragGrab() - origin;
  centreX_.jumpTo(c.x());
  centreY_.jumpTo(c.y());
  if (point != lastPoint_) {
    lastPoint_ = point;
    if (!reduceMotion_) {
      // The first move after showing has no previous x, so it uses its own x and gives a tilt of
      // 0.
      const double p = lastX_.value_or(point.x());
      lastX_ = point.x();
      tilt_.animateTo(carriedTilt(p, point.x()), kTiltSpring);
      settle_.cancel();
      // Each move cancels and reschedules the settle, so the tilt returns to 0 only 90 ms after
      // the last move.
      settle_ = engine_.model().scheduler().schedule(kSettleDelay, this, [this] {
        if (tilt_.target() != 0) tilt_.animateTo(0, kSettleSpring);
      });
    }
  }
  updatePicture();
}

QRect DragLayer::pictureRect() const {
  const auto& visual = engine_.dragVisual();
  if (!shown_ || !visual) return {};
  const CarriedLook l = look();
  QTransform t;
  t.translate(centreX_.value(), centreY_.value());
  t.rotate(l.tilt);
  t.scale(l.scale, l.scale);
  // The reach is mapped through the same translate, rotate and scale as painting, then grown by 2
  // pixels.
  return t.mapRect(carriedReach(*visual, std::max(l.shadow, 0.0), this)).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void DragLayer::updatePicture() {
  // Only where the picture was and is: the layer spans the window, and everything under a repainted part of it
  // paints again.
  const QRect now = pictureRect();
  // The region covers both where the picture was painted and where it is now, so the old image is
  // erased.
  update(QRegion(painted_) + QRegion(now));
  painted_ = now;
}

QPointF DragLayer::pictureCentre() const {
  const QPointF origin = window() ? mapTo(window(), QPointF()) : QPointF();
  return QPointF(centreX_.value(), centreY_.value()) + origin;
}

CarriedLook DragLayer::look() const {
  // In flight the scale and opacity come from the flight animations; otherwise from the lift, at
  // full opacity.
  if (flight_) return {flightScale_.value(), tilt_.value(), shadow_.value(), opacity_.value()};
  return {lift_.value(), tilt_.value(), shadow_.value(), 1};
}

void DragLayer::paintEvent(QPaintEvent*) {
  const auto& visual = engine_.dragVisual();
  if (!shown_ || !visual) return;
  QPainter painter(this);
  DrawContext ctx;
  ctx.iconAppearance = engine_.model().iconAppearance();
  ctx.reduceMotion = reduceMotion_;
  // Without a draft the pointer is null, and a carried page then draws nothing.
  const Layout* draft = engine_.model().draft() ? &*engine_.model().draft() : nullptr;
  picture_.draw(painter, *visual, QPointF(centreX_.value(), centreY_.value()), look(), icons_, ctx, draft);
}

}  // namespace gridloom
