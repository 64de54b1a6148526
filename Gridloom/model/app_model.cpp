// AppModel's making: the context's defaults, the settings file, the live and the headless model. The model's
// concerns each have a source file of their own beside this one (app_model_<concern>.cpp).
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/app_model_memo.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "Gridloom/model/settings_file.h"
#include "layout/brand.h"
#include "support/data_folder.h"

// The sample data lives in this static library's resources, which the linker keeps only when asked for.
static void initModelResources() { Q_INIT_RESOURCE(model); }

namespace gridloom {

AppModel::AppModel(AppModelContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)), memo_(std::make_unique<Memo>()) {
  static const bool resources = (initModelResources(), true);
  (void)resources;
  if (!context_.factory) context_.factory = std::make_shared<UnavailableDeviceServiceFactory>();
  if (!context_.hooks) context_.hooks = std::make_shared<AppHooks>();
  scheduler_ = context_.scheduler ? context_.scheduler : QtScheduler::shared();
  settings_ = context_.settings ? context_.settings : openSettings();
  appFolder_ = context_.appFolder;
  if (appFolder_.empty()) appFolder_ = applicationDataFolder(Brand::bundleIdentifier);
}

AppModel::~AppModel() = default;

std::shared_ptr<QSettings> AppModel::openSettings() {
  // Looked at before QSettings opens anything: its blocking open would hang on a FIFO. QSettings' own place also
  // has the organisation's file, which it reads as well.
  const bool ownPlace = context_.settingsFile.isEmpty();
  QStringList files{ownPlace ? defaultSettingsFile() : context_.settingsFile};
  if (ownPlace) files << defaultOrganisationSettingsFile();
  QStringList notices;
  bool inTheWay = false;
  for (const QString& file : files) {
    if (const auto notice = setAsideUnusableSettings(file)) notices << *notice;
    const QFileInfo left(file);
    inTheWay = inTheWay || (left.exists() && !left.isFile());
  }
  if (!notices.isEmpty()) settingsNotice_ = notices.join(QLatin1Char('\n'));
  // Still in the way (it could not be moved): settings held in memory for this run.
  if (inTheWay) return std::make_shared<QSettings>(QString(), QSettings::IniFormat);
  auto settings = ownPlace ? std::make_shared<QSettings>(QStringLiteral("com.vantiro"), QStringLiteral("gridloom"))
                           : std::make_shared<QSettings>(files.front(), QSettings::IniFormat);
  if (!settingsNotice_) settingsNotice_ = unreadableSettingsNotice(*settings);
  return settings;
}

std::unique_ptr<AppModel> AppModel::makeLive(std::shared_ptr<AppHooks> hooks) {
  AppModelContext c;
  c.hooks = std::move(hooks);
  auto model = std::make_unique<AppModel>(std::move(c));
  model->context_.factory = std::make_shared<USBDeviceServiceFactory>(model->appFolder());
  return model;
}

std::unique_ptr<AppModel> AppModel::makeHeadless(std::shared_ptr<AppHooks> hooks) {
  AppModelContext c;
  c.hooks = std::move(hooks);
  return std::make_unique<AppModel>(std::move(c));
}

void AppModel::bumpDerived() {
  ++derivedGeneration_;
  emit derivedChanged();
}

void AppModel::setSampleDevice(SampleDevice value) {
  const SampleDevice before = sampleDevice_;
  if (assign(sampleDevice_, value, &AppModel::sampleDeviceChanged)) bumpDerived();
  // A new model while the sample is open reopens it, so validation and the drawn phone use that model.
  if (isSample_ && sampleDevice_ != before) openSample(std::chrono::milliseconds{0});
}

}  // namespace gridloom
