#pragma once
// The drag probe: drives the editor's real drag engine on a real canvas through a fixed script against the sample
// phone and records what it did: "probe.txt" (one "PROBE ..." line per observation, rewritten whole after each
// line) and four snapshots of the window for every direct drag.
#include <qcoro/qcorotask.h>

#include <QString>

namespace gridloom {

// Makes its own headless model with the sample phone open and an off-screen window showing it, then runs the
// script into `directory`. False when the run wrote nothing (no editor, no draft of two pages) or a line or a
// snapshot could not be written.
QCoro::Task<bool> runDragProbeIn(QString directory);

}  // namespace gridloom
