/*
 * Builds an AppModel over a fake device service, a fake scheduler and an INI settings file, all
 * kept in a fresh temporary folder, with instant timing. Tests reach the model only through
 * model(), which creates it from `context` on first use. A test can therefore change the context,
 * the settings or withService, or reset model_, before that call and get a model built on the new
 * values. render() and saveArtifact() turn a widget into an image and write it as a PNG.
 */
#pragma once
// A model on a fake device service and a fake scheduler, in a private folder; renders of widgets into images.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/fake_device_service.h"
#include "tests/wait_until.h"

namespace gridloom::flowstest {

using gridloom::testing::pumpUntil;

// The image holds size × dpr device pixels but carries the ratio, so render() still draws in the
// widget's logical coordinates; at dpr 2 a 1100×680 widget gives a 2200×1360 image.
inline QImage render(QWidget& widget, double dpr = 1) {
  QImage image(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  widget.render(&image);
  return image;
}

inline void saveArtifact(const QImage& image, const QString& name) {
  QDir().mkpath(QString::fromUtf8(GRIDLOOM_TEST_ARTIFACTS));
  // The file is named after `name` with ".png" added, and a later save with the same name replaces
  // it.
  image.save(QString::fromUtf8(GRIDLOOM_TEST_ARTIFACTS) + QStringLiteral("/") + name + QStringLiteral(".png"));
}

class FlowsTest : public ::testing::Test {
 protected:
  FlowsTest() {
    fake = std::make_shared<FakeDeviceService>();
    scheduler = std::make_shared<FakeScheduler>();
    settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    // The lambda reads withService each time the factory is asked, so a test that clears it before
    // connecting gets a null service instead of the fake.
    context.factory = std::make_shared<FunctionDeviceServiceFactory>([this] { return withService ? fake : nullptr; });
    context.scheduler = scheduler;
    context.settings = settings;
    context.appFolder = dir.path().toStdString();
    context.timing = Timing::instant();
  }

  AppModel& model() {
    if (!model_) model_ = std::make_unique<AppModel>(context);
    return *model_;
  }

  QTemporaryDir dir;
  bool withService = true;
  std::shared_ptr<FakeDeviceService> fake;
  std::shared_ptr<FakeScheduler> scheduler;
  std::shared_ptr<QSettings> settings;
  AppModelContext context;
  std::unique_ptr<AppModel> model_;
};

}  // namespace gridloom::flowstest
