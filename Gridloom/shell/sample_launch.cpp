#include "Gridloom/shell/sample_launch.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "Gridloom/flows/sample_sequence.h"
#include "Gridloom/model/app_model.h"

namespace gridloom {

void openSampleThenShow(AppModel& model, QWidget& window) {
  QPointer<QWidget> target(&window);
  const auto show = [target] {
    if (target && !target->isVisible()) target->show();
  };
  // The model moves to the editor as soon as the sample's device is known; the phone's pages follow while it shows.
  auto* shown = new QObject(&window);
  QObject::connect(&model, &AppModel::modeChanged, shown, [&model, shown, show] {
    if (model.mode() != AppMode::editor) return;
    show();
    shown->deleteLater();
  });
  if (model.mode() == AppMode::welcome) {
    QCoro::connect(runSampleSequence(model), &window, show);
  } else {
    show();
  }
}

}  // namespace gridloom
