/*
 * Derives every length of a drawn device from its profile in one constructor pass that branches on
 * the form. Phones scale icon and margins from the screen width, then take a home-button or a
 * cutout layout; tablets and open foldables use fixed measures. The query methods then read the
 * stored dock, pitches and page rectangles to give item sizes, dock slots and body placement, and
 * change no field.
 */
#include "Gridloom/style/phone_geometry.h"

#include <algorithm>
#include <cmath>

namespace gridloom {

double roundHalfAway(double v) { return std::round(v); }  // std::round rounds halves away from zero

namespace {

// Counts are clamped to 1 through 1 << 20, so the pitch divisions below never divide by zero or by
// a negative count.
int atLeastOne(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 1, 1 << 20)); }

}  // namespace

PhoneGeometry::PhoneGeometry(const DeviceProfile& profile) {
  const double W = profile.screenWidth;
  const double H = profile.screenHeight;
  form = profile.form;
  cutout = form == Form::phone ? profile.cutout : Cutout::none;
  screen = QSizeF(W, H);
  columns = atLeastOne(profile.columns);
  rows = atLeastOne(profile.rows);
  dockCount = atLeastOne(profile.dockCapacity);
  pagesShown = atLeastOne(profile.pagesShownTogether);

  switch (form) {
    case Form::phone: {
      // Phone measures scale with width. At W = 402, s = 1, icon = 64, margin m = 27 and content
      // width c = 348, so 4 columns give colPitch = 87.
      const double s = W / 402;
      icon = roundHalfAway(s * 64);
      labelFont = 12;
      const double m = roundHalfAway(s * 27);
      const double c = W - 2 * m;
      colPitch = c / columns;
      if (cutout == Cutout::homeButton) {
        cornerRadius = 0;
        bezelSide = 18;
        bezelTop = bezelBottom = 96;
        statusBarHeight = 20;
        dock = QRectF(8, H - 96, W - 16, 88);
        dockRadius = 28;
        // Rows fill from y = 32 down to 10 above the dock, floored to whole points. H = 667 puts
        // the dock top at 571, and 6 rows give floor(529 / 6) = 88.
        rowPitch = std::floor((dock.top() - 10 - 32) / rows);
        pageRects = {QRectF(m, 32, c, rowPitch * rows)};
      } else {
        cornerRadius = profile.cornerRadius;
        bezelSide = bezelTop = bezelBottom = 11;
        statusBarHeight = cutout == Cutout::notch ? 47 : 54;
        // A notch gets a 209-wide rect at the top edge; every other cutout gets the 126 × 37 rect
        // placed 11 down. Both are centred.
        if (cutout == Cutout::notch) cutoutRect = QRectF((W - 209) / 2, 0, 209, 30);
        else cutoutRect = QRectF((W - 126) / 2, 11, 126, 37);
        homeIndicator = QRectF((W - 134) / 2, H - 13, 134, 5);
        dock = QRectF(14, homeIndicator->top() - 22 - 92, W - 28, 92);
        dockRadius = 34;
        searchPill = QRectF((W - 88) / 2, dock.top() - 14 - 30, 88, 30);
        const double t = statusBarHeight + 18;
        // Rows fill from t down to 12 above the search pill, capped by a height-scaled pitch. H =
        // 874 with the 54-point bar gives t = 72 and a pill top of 703, so 6 rows give min(619 / 6
        // ≈ 103.2, 96) = 96.
        rowPitch = std::min((searchPill->top() - 12 - t) / rows, roundHalfAway(H * 96 / 874));
        pageRects = {QRectF(m, t, c, rowPitch * rows)};
      }
      break;
    }
    case Form::tablet: {
      cornerRadius = profile.cornerRadius;
      bezelSide = bezelTop = bezelBottom = 18;
      icon = 72;
      labelFont = 12;
      statusBarHeight = 32;
      dock = QRectF(20, H - 20 - 96, W - 40, 96);
      dockRadius = 30;
      colPitch = (W - 160) / columns;
      rowPitch = std::floor((dock.top() - 40 - 56) / rows);
      pageRects = {QRectF(80, 56, W - 160, rowPitch * rows)};
      pageIndicatorY = dock.top() - 24;
      homeIndicator = QRectF((W - 200) / 2, H - 13, 200, 5);
      break;
    }
    case Form::foldableOpen: {
      cornerRadius = profile.cornerRadius;
      bezelSide = bezelTop = bezelBottom = 10;
      labelFont = 11;
      statusBarHeight = 44;
      // A widget column takes 22% of the width on the left and a vertical dock sits on the right.
      // The dock holds dockCount 64-point slots with 14-point gaps and is centred vertically.
      widgetColumn = QRectF(20, 56, roundHalfAway(W * 0.22), H - 96);
      const double L = dockCount * 64.0 + (dockCount + 1) * 14.0;
      dock = QRectF(W - 14 - 84, (H - L) / 2, 84, L);
      dockVertical = true;
      dockRadius = 30;
      const double x0 = widgetColumn->right() + 16;
      // The width between column and dock is split evenly among the pages shown together.
      const double p = (dock.left() - 12 - x0) / pagesShown;
      for (int i = 0; i < pagesShown; ++i) pageRects.emplace_back(x0 + p * i, 60, p, H - 104);
      colPitch = p / columns;
      rowPitch = (H - 104) / rows;
      icon = std::min({roundHalfAway(colPitch * 0.78), roundHalfAway(rowPitch - 26), 64.0});
      cutoutRect = QRectF(W - 34, 12, 18, 42);
      pageIndicatorY = H - 30;
      homeIndicator = QRectF((W - 134) / 2, H - 13, 134, 5);
      break;
    }
  }
}

// An item of 1×1 or smaller is the bare icon; larger spans subtract a pitch-scaled gutter. With
// colPitch 87 and rowPitch 96, a 2×2 item on 4 columns is 174 − 16 = 158 by 192 − 34 = 158.
QSizeF PhoneGeometry::itemSize(int w, int h) const {
  if (w <= 1 && h <= 1) return {icon, icon};
  const double g = w < columns ? 16 : 10;
  const double k = h > 3 ? 30 : 34;
  return {roundHalfAway(colPitch * w - colPitch / 87 * g), roundHalfAway(rowPitch * h - rowPitch / 96 * k)};
}

QRectF PhoneGeometry::dockRect(int count) const {
  if (form != Form::tablet) return dock;
  const int n = std::max(count, 1);
  // With icon 72 and 4 items the platter is 288 + 5 × 16 = 368 wide, capped at the stored dock.
  // Count 0 is sized as one slot.
  const double width = std::min(icon * n + (n + 1) * 16.0, dock.width());
  return {(screen.width() - width) / 2, dock.top(), width, dock.height()};
}

std::vector<QPointF> PhoneGeometry::dockCenters(int count) const {
  std::vector<QPointF> out;
  if (count <= 0) return out;
  const QRectF r = dockRect(count);
  const double start = dockVertical ? r.top() : r.left();
  const double length = dockVertical ? r.height() : r.width();
  // The leftover length is split into count + 1 equal gaps. The 368-wide platter with 4 icons
  // leaves 80, giving gap 16 and centres at start + 52, 140, 228 and 316.
  const double gap = (length - icon * count) / (count + 1);
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double along = start + gap + icon / 2 + (icon + gap) * i;
    out.push_back(dockVertical ? QPointF(r.center().x(), along) : QPointF(along, r.center().y()));
  }
  return out;
}

std::optional<QPointF> PhoneGeometry::homeButtonCenter() const {
  if (cutout != Cutout::homeButton) return std::nullopt;
  // Horizontally this is the body's centre; vertically it is halfway down the bottom bezel.
  return QPointF((screen.width() + 2 * (bezelSide + frameWidth)) / 2,
                 frameWidth + bezelTop + screen.height() + bezelBottom / 2);
}

QSizeF PhoneGeometry::bodySize() const {
  return {screen.width() + 2 * (bezelSide + frameWidth), screen.height() + bezelTop + bezelBottom + 2 * frameWidth};
}

QPointF PhoneGeometry::screenOrigin() const { return {frameWidth + bezelSide, frameWidth + bezelTop}; }

}  // namespace gridloom
