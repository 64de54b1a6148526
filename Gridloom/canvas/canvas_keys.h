#pragma once
// The canvas's key table and Escape order as plain functions over the model, so they test without a widget.
//
// API:
//   canvasKeyFor(qtKey)                    the table's row for a Qt key (CanvasKey::other for the rest)
//   handleCanvasKey(model, key, phase)     runs the row; true when the key is consumed, false when passed on
//   escapeOrder(model)                     what one Escape does: review, palette, gallery, then selection and folder
#include "Gridloom/model/app_model.h"

namespace gridloom {

enum class CanvasKey { remove, left, right, up, down, space, escape, other };
enum class KeyPhase { press, repeat, release };

CanvasKey canvasKeyFor(int qtKey);
bool handleCanvasKey(AppModel& model, CanvasKey key, KeyPhase phase);
void escapeOrder(AppModel& model);

}  // namespace gridloom
