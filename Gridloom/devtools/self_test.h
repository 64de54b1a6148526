#pragma once
// The self-test: a scripted run of the application model against the sample phone. One "PASS <name>" or
// "FAIL <name>" line per check in a fixed order, then "failures: N"; the result is N. It puts back the two pieces of
// persistent state it touches: the "coachMarksSeen" setting and the sample phone's profile "SelfTest".
#include <qcoro/qcorotask.h>

#include <QSettings>
#include <functional>
#include <memory>
#include <string>

#include "Gridloom/model/app_model.h"

namespace gridloom {

struct SelfTestOptions {
  // Makes each of the two test models; none: a headless model with inert hooks on the application's settings.
  std::function<std::shared_ptr<AppModel>()> makeModel;
  // The settings the models read "coachMarksSeen" from; none: the application's.
  std::shared_ptr<QSettings> settings;
  // One undo step; none: AppModel::undo. A test breaks it to see the run fail.
  std::function<void(AppModel&)> undo;
  // Receives each line with its line feed; none: standard output.
  std::function<void(const std::string&)> write;
};

QCoro::Task<int> runSelfTestCases(SelfTestOptions options);

}  // namespace gridloom
