#pragma once
// Small hand-built layouts and a model wired to a fake device service, a fake scheduler and a private folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/fake_device_service.h"
#include "layout/icon_state_codec.h"
#include "tests/wait_until.h"

namespace gridloom::testing {

// Apps carry their icon-state entry, so layouts of them encode like a phone's.
inline HomeItem app(const std::string& id, std::string name = {}) {
  HomeItem item = IconStateCodec::appItem(InstalledApp{id, id});
  item.name = name.empty() ? id : std::move(name);
  return item;
}
inline HomeItem widget(const std::string& id, WidgetSize size = WidgetSize::small) {
  return {ItemID(id), kind::Widget{size}, id, {}};
}
inline HomeItem webClip(const std::string& id) { return {ItemID(id), kind::WebClip{}, id, {}}; }
inline HomeItem unknownItem(const std::string& id) { return {ItemID(id), kind::Unknown{}, id, {}}; }
inline HomeItem folder(const std::string& id, std::vector<Page> pages, std::string name = "Folder") {
  return {ItemID(id), kind::Folder{name, std::move(pages)}, name, {}};
}
// Drop targets: page i, or the tile of an item.
inline DropTarget pageTarget(int i) { return drop_target::InContainer{container::PageAt{i}}; }
inline DropTarget itemTarget(const char* id) { return drop_target::Item{ItemID(id)}; }
// n apps named <prefix>0 … <prefix>n-1.
inline Page apps(const std::string& prefix, int n) {
  Page page;
  for (int i = 0; i < n; ++i) page.push_back(app(prefix + std::to_string(i)));
  return page;
}
inline std::vector<InstalledApp> installedFor(const Layout& layout) {
  std::vector<InstalledApp> out;
  for (const auto& item : layout.allItems())
    for (const auto& id : item.bundleIDs()) out.push_back(InstalledApp{id, item.isApp() ? item.name : id});
  return out;
}

inline DeviceInfo phone(std::string udid = "PHONE-1", std::string name = "Phone", std::string os = "27.2") {
  return {std::move(udid), std::move(name), "iPhone17,1", std::move(os), "iPhone"};
}

// Processes what is already queued (progress reports, finished worker calls) a few rounds.
inline void pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class ModelTest : public ::testing::Test {
 protected:
  ModelTest() {
    fake = std::make_shared<FakeDeviceService>();
    scheduler = std::make_shared<FakeScheduler>();
    AppModelContext c;
    auto f = fake;
    c.factory = std::make_shared<FunctionDeviceServiceFactory>([f] { return f; });
    c.scheduler = scheduler;
    c.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    c.appFolder = dir.path().toStdString();
    context = c;
  }

  AppModel& model() {
    if (!model_) model_ = std::make_unique<AppModel>(context);
    return *model_;
  }

  // The model with the sample phone open and its draft read.
  AppModel& sample() {
    AppModel& m = model();
    QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
    pump();
    return m;
  }

  // The model connected to the fake phone and holding `layout` as read.
  AppModel& opened(const Layout& layout, DeviceInfo device = phone()) {
    AppModel& m = model();
    Snapshot snapshot{device, IconStateCodec::encodedData(layout, installedFor(layout)), installedFor(layout),
                      DeviceProfile::phone(device.productType), {}, "fp"};
    fake->setSnapshot(snapshot);
    fake->setDevices({device});
    fake->setPairing(device.udid, PairingState::paired());
    m.connect();
    pumpUntil([&] { return m.selectedDevice().has_value() && m.pairing().isPaired(); });
    QCoro::waitFor(m.openDevice());
    return m;
  }

  // The model holding `layout` without a device: what a read gives, set directly.
  AppModel& holding(const Layout& layout) {
    AppModel& m = model();
    Snapshot snapshot{phone(), {}, installedFor(layout), DeviceProfile::phone("iPhone17,1"), {}, "fp"};
    m.adoptRead(snapshot, layout);
    return m;
  }

  QTemporaryDir dir;
  std::shared_ptr<FakeDeviceService> fake;
  std::shared_ptr<FakeScheduler> scheduler;
  AppModelContext context;
  std::unique_ptr<AppModel> model_;
};

}  // namespace gridloom::testing
