#pragma once
// Opening the sample phone from the welcome screen, the connect screen or the "--sample" launch flag: open it with
// the sample's step delay, then start the guided tour when the sample is open in the editor and the user has not
// seen the tour ("coachMarksSeen").
#include <qcoro/qcorotask.h>

namespace gridloom {

class AppModel;

// Runs to its end by itself when the task is dropped; never cancelled by the view that started it.
QCoro::Task<> runSampleSequence(AppModel& model);

}  // namespace gridloom
