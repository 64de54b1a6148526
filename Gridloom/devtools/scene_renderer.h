#pragma once
// The scene renderer: one view of the application into one PNG, at scale 2, light or dark, with or without a
// painted window title bar. The screenshot run hands it one scene after another and awaits each.
//
// API:
//   sceneWanted(name, arguments)      the "--only" filter: comma-separated name prefixes, the first "--only" counts
//   AppearanceOverride                 the application's light or dark appearance for the run, put back at its end
//   captureScene(content, request)     draws a shown view (and the title bar) into an image
//   renderScene(...)                   filter, appearance, an off-screen window, the settle wait, capture, file
//   saveDefaultSwitches / restoreDefaultSwitches / kDefaultSwitches   the three section switches of the run
#include <qcoro/qcorotask.h>

#include <QImage>
#include <QPalette>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Gridloom/style/theme.h"

namespace gridloom {

struct SceneRequest {
  QString name;  // the file's base name and what "--only" matches
  bool dark = false;
  bool chrome = false;  // a title bar with the title and the window buttons above the content
  QString title;
  double width = 0;  // content, points
  double height = 0;
};

// The height of the painted title bar, points.
inline constexpr double kSceneTitleBarHeight = 28;
// How long a scene's window stays up before it is captured: layouts, icon loads and animations settle.
inline constexpr std::chrono::milliseconds kSceneSettle{900};

// True unless `arguments` hold "--only" followed by a text none of whose non-empty comma-separated parts is a
// prefix of `name` (case-sensitive, no trimming). Only the first "--only" counts; "--only" last filters nothing.
bool sceneWanted(const QString& name, const QStringList& arguments);

// The window background of an appearance: what every pixel of a scene starts as.
QColor sceneBackground(ColorScheme scheme);

// The application's appearance: light or dark, as the style reads it (GRIDLOOM_APPEARANCE and the application
// palette). The first set remembers what was there; reset() puts it back, so the application follows the system
// again. The destructor resets.
class AppearanceOverride {
 public:
  AppearanceOverride() = default;
  AppearanceOverride(const AppearanceOverride&) = delete;
  AppearanceOverride& operator=(const AppearanceOverride&) = delete;
  ~AppearanceOverride() { reset(); }
  void set(ColorScheme scheme);
  void reset();

 private:
  bool saved_ = false;
  std::optional<QByteArray> environment_;
  QPalette palette_;
};

// Draws `content` (shown, laid out, request.width × request.height points) at scale 2 over the window background;
// with chrome, the title bar above it. Sizes: the integer parts of 2 × width by 2 × height pixels, plus twice the
// title bar's height with chrome.
QImage captureScene(QWidget& content, const SceneRequest& request);
// The painted title bar alone, `width` points wide, kSceneTitleBarHeight high, at the painter's origin.
void drawSceneTitleBar(QPainter& painter, double width, const QString& title, ColorScheme scheme);

// Builds the scene's root view; called only for a wanted scene, after its appearance is set.
using SceneView = std::function<QWidget*()>;

// One scene. Returns at once for a scene the filter leaves out. Otherwise sets the appearance, builds the view in
// an off-screen window of the content size, waits `settle`, captures and writes `directory`/name.png (replacing a
// file of that name). False when a wanted scene's image could not be made or written.
QCoro::Task<bool> renderScene(SceneView view, SceneRequest request, QString directory, QStringList arguments,
                              AppearanceOverride& appearance, std::chrono::milliseconds settle = kSceneSettle);

// The three settings switches the screenshot run starts from, whatever the person last chose.
struct DefaultSwitch {
  const char* key;
  bool value;
};
inline constexpr DefaultSwitch kDefaultSwitches[] = {
    {"sidebar.profilesOpen", true},
    {"sidebar.historyOpen", false},
    {"inspector.detailsOpen", false},
};
// Each key with its value before the run, or none when it had no value.
using SavedSwitches = std::vector<std::pair<QString, std::optional<QVariant>>>;
SavedSwitches saveDefaultSwitches(QSettings& settings);
// Writes each saved value back; a key that had none is removed.
void restoreDefaultSwitches(QSettings& settings, const SavedSwitches& saved);

}  // namespace gridloom
