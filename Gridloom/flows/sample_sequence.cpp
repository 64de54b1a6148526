#include "Gridloom/flows/sample_sequence.h"

#include <QPointer>

#include "Gridloom/model/app_model.h"

namespace gridloom {

QCoro::Task<> runSampleSequence(AppModel& model) {
  QPointer<AppModel> self(&model);
  co_await model.openSample(model.timing().sampleStepDelay);
  if (!self) co_return;
  // Only when the sample opened (mode is editor) and the tour is unseen; otherwise nothing.
  self->startCoachMarks();
}

}  // namespace gridloom
