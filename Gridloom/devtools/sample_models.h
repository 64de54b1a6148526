#pragma once
// The models the developer runs work on: headless (no device layer), with hooks that do nothing, and the sample
// phone opened with no step delay.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "Gridloom/model/app_model.h"

namespace gridloom {

// Update check and assistants switch do nothing; Screen Time is unavailable.
std::shared_ptr<AppHooks> inertHooks();
// On the welcome screen, no device, no draft.
std::shared_ptr<AppModel> bareModel();
// A bare model with the sample phone open in the editor (of `device` when given).
QCoro::Task<std::shared_ptr<AppModel>> openSampleModel(std::optional<SampleDevice> device = std::nullopt);

}  // namespace gridloom
