/*
 * Builds the live and headless models and wires the live one's hooks to the updater and assistant
 * singletons.
 */
#include "Gridloom/shell/service_wiring.h"

#include <QPointer>
#include <QSettings>

#include "Gridloom/model/app_model.h"
#include "Gridloom/shell/assistants.h"
#include "Gridloom/shell/updater.h"

namespace gridloom {

std::unique_ptr<AppModel> makeLiveModel() {
  auto hooks = std::make_shared<AppHooks>();
  std::unique_ptr<AppModel> model = AppModel::makeLive(hooks);
  hooks->checkForUpdates = [] { Updater::shared().checkForUpdates(); };
  // A guarded pointer, so the toggle hook does nothing once the model is deleted.
  QPointer<AppModel> weak(model.get());
  hooks->assistantsChanged = [weak](bool on) {
    if (weak) Assistants::shared().setEnabled(on, *weak);
  };
  hooks->screenTimeAvailable = false;
  return model;
}

std::unique_ptr<AppModel> makeHeadlessModel() { return AppModel::makeHeadless(std::make_shared<AppHooks>()); }

void startAssistantsIfEnabled(AppModel& model) {
  // Reads the default QSettings store. An absent key counts as false, and a model without an
  // assistantsChanged hook is left alone.
  if (QSettings().value(QStringLiteral("aiAssistantsEnabled"), false).toBool() && model.hooks().assistantsChanged)
    model.hooks().assistantsChanged(true);
}

}  // namespace gridloom
