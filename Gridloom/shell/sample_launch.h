#pragma once
// "--sample": the sample phone opens before the main window first shows, so that the window's first frame is the
// editor and not the welcome screen for a moment (nor the cost of drawing it).
#include <QPointer>

class QWidget;

namespace gridloom {

class AppModel;

// Starts the sample sequence (the sample phone, then the guided tour) and shows `window` once the editor is up, or
// once the sequence ends without it (a sample that cannot be read leaves its notice on the welcome screen).
void openSampleThenShow(AppModel& model, QWidget& window);

}  // namespace gridloom
