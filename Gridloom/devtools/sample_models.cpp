#include "Gridloom/devtools/sample_models.h"

#include <chrono>

namespace gridloom {

// Every hook is set to something harmless, so code that calls them on a developer model does
// nothing.
std::shared_ptr<AppHooks> inertHooks() {
  auto hooks = std::make_shared<AppHooks>();
  hooks->checkForUpdates = [] {};
  hooks->screenTimeAvailable = false;
  hooks->assistantsChanged = [](bool) {};
  return hooks;
}

std::shared_ptr<AppModel> bareModel() { return AppModel::makeHeadless(inertHooks()); }

// Any device choice is set before the sample opens. The zero delay removes any pause between the
// opening's steps.
QCoro::Task<std::shared_ptr<AppModel>> openSampleModel(std::optional<SampleDevice> device) {
  std::shared_ptr<AppModel> model = bareModel();
  if (device) model->setSampleDevice(*device);
  co_await model->openSample(std::chrono::milliseconds{0});
  co_return model;
}

}  // namespace gridloom
