#pragma once
// The screenshot run: 36 scenes of the application's own interface, one PNG each, in a fixed order. Every scene is
// one entry of the scene table: its name, appearance, chrome and size, a preparation of its models and the view it
// shows. Preparations run for every scene (several scenes share a model an earlier one prepared); the renderer's
// "--only" filter decides which images are written.
#include <qcoro/qcorotask.h>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "Gridloom/devtools/scene_renderer.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/style/phone_geometry.h"

namespace gridloom {

// The models the scenes share, by the table row that made them.
struct SceneModels {
  QSettings* settings = nullptr;                       // where the views read the section switches
  std::shared_ptr<AppModel> connect;                   // rows 2 to 4
  std::shared_ptr<AppModel> edited;                    // rows 5 to 8, 11, 12, 35
  std::shared_ptr<AppModel> unedited;                  // rows 9, 10, 13
  std::shared_ptr<AppModel> current;                   // the scene's own model, when it has one
  std::shared_ptr<AppModel> focus;                     // rows 20 to 22
  std::shared_ptr<AppModel> closeup;                   // rows 23, 30
  std::shared_ptr<AppModel> review;                    // rows 33, 36
  std::shared_ptr<AppModel> dragLeft, dragRight;       // row 26
  std::vector<std::shared_ptr<AppModel>> appearances;  // row 30: one per icon appearance
  PhoneGeometry reference;                             // the default sample phone's, computed in row 23
  std::optional<PhoneGeometry> device;                 // rows 27 to 29: the scene model's own
  double deviceScale = 1;
};

struct ScenePlan {
  QString name;
  bool dark = false;
  bool chrome = false;
  QCoro::Task<> (*prepare)(SceneModels&);
  QWidget* (*view)(SceneModels&);
  QSizeF (*size)(const SceneModels&);
};

// The 36 scenes in run order.
const std::vector<ScenePlan>& sceneTable();

// Three edits and a selection on an open sample: a swap between the first two pages, an app sent to the App
// Library and one placed from it on the first page, then the first app of the first page selected.
void applySceneEdits(AppModel& model);

// The whole run into `directory` (created when missing). The three section switches of `settings` start at the
// table's values and are put back at the end; the appearance follows the system again. Every scene runs; the result
// names the wanted scenes whose image could not be made or written.
QCoro::Task<QStringList> runScreenshotScenes(QString directory, QStringList arguments, QSettings& settings,
                                             std::chrono::milliseconds settle = kSceneSettle);

}  // namespace gridloom
