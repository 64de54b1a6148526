#include "Gridloom/model/app_model.h"
#include "Gridloom/model/app_model_memo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include <qcoro/qcorofuture.h>

#include "Gridloom/model/page_packing.h"
#include "Gridloom/model/settings_file.h"
#include "Gridloom/model/thumb_reach.h"
#include "Gridloom/organise/palette_plans.h"
#include "Gridloom/organise/profile_reconciliation.h"
#include "device/device_error.h"
#include "device/device_service.h"
#include "device/sample_device_service.h"
#include "layout/brand.h"
#include "layout/icon_state_codec.h"
#include "layout/layout_error.h"
#include "layout/name_collation.h"
#include "layout/organise_options.h"
#include "layout/sample_data.h"
#include "support/data_folder.h"

// The sample data lives in this static library's resources, which the linker keeps only when asked for.
static void initModelResources() { Q_INIT_RESOURCE(model); }

namespace gridloom {

namespace {

// Device calls block; they run here, never on the GUI thread. Shared by every model so that a model going away never
// waits for a phone.
QThreadPool& deviceWorkers() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(4);
    return p;
  }();
  return *pool;
}

template <class R>
struct Outcome {
  std::optional<R> value;
  std::exception_ptr error;
};

// Runs `work` on a device worker; the caller co_awaits the future (resuming on its own thread) and takes the
// outcome, which rethrows an exception of the work there. The future is made in a statement of its own: GCC 12
// destroys temporaries of a co_await expression twice.
template <class F>
auto onWorker(F work) -> QFuture<Outcome<std::invoke_result_t<F&>>> {
  using R = std::invoke_result_t<F&>;
  return QtConcurrent::run(&deviceWorkers(), [work = std::move(work)]() mutable {
    Outcome<R> o;
    try {
      o.value.emplace(work());
    } catch (...) {
      o.error = std::current_exception();
    }
    return o;
  });
}

template <class R>
R take(Outcome<R> outcome) {
  if (outcome.error) std::rethrow_exception(outcome.error);
  return std::move(*outcome.value);
}

// Runs `f` on the GUI thread later, once per call, in call order; nothing when the model is gone by then.
void onGuiThread(QPointer<AppModel> model, std::function<void(AppModel&)> f) {
  QObject* target = QCoreApplication::instance();
  if (!target) return;
  QMetaObject::invokeMethod(
      target, [model, f = std::move(f)] {
        if (model) f(*model);
      },
      Qt::QueuedConnection);
}

int widgetCells(const HomeItem& item) {
  if (const auto* w = std::get_if<kind::Widget>(&item.kind)) return cells(w->size);
  return 1;
}

bool isAppLike(const HomeItem& item) { return item.isApp() || item.isWebApp() || item.isWebClip(); }

// Spaces and tabs only, not line breaks.
std::string trimHorizontal(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Icons the phone sends are untrusted: decoded with a size limit, never larger than this on a side.
constexpr int kMaxIconSide = 1024;

QImage decodeIcon(const Bytes& png) {
  if (png.empty()) return {};
  QByteArray data(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(16);  // megabytes
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxIconSide || size.height() > kMaxIconSide) return {};
  QImage image = reader.read();
  return image;
}

std::vector<const HomeItem*> containerItems(const Layout& layout, const Container& c) {
  std::vector<const HomeItem*> out;
  auto add = [&](const std::vector<HomeItem>& items) {
    for (const auto& i : items) out.push_back(&i);
  };
  if (std::holds_alternative<container::Dock>(c)) {
    add(layout.dock);
  } else if (const auto* p = std::get_if<container::PageAt>(&c)) {
    if (p->index >= 0 && p->index < static_cast<int>(layout.pages.size())) add(layout.pages[p->index]);
  } else if (std::holds_alternative<container::Bank>(c)) {
    add(layout.bank);
  } else if (const auto* f = std::get_if<container::Folder>(&c)) {
    if (const HomeItem* folder = layout.item(f->id)) {
      const auto& pages = folder->folderPages();
      if (f->page >= 0 && f->page < static_cast<int>(pages.size())) add(pages[f->page]);
    }
  }
  return out;
}

}  // namespace

// ---- Creation --------------------------------------------------------------------------------------------------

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

// ---- Device connection and the sample phone --------------------------------------------------------------------

std::map<std::string, std::string> AppModel::decodeSampleSymbols(const QByteArray& bytes) {
  std::map<std::string, std::string> out;
  try {
    const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    const auto& apps = json.at("apps");
    const auto& widgets = json.at("widgets");
    if (!apps.is_array() || !widgets.is_array()) return {};
    std::vector<std::pair<std::string, std::optional<std::string>>> entries;
    for (const auto* list : {&apps, &widgets})
      for (const auto& entry : *list) {
        if (!entry.is_object()) return {};
        std::string id = entry.at("id").get<std::string>();
        std::optional<std::string> sf;
        // null is no symbol, as if the key were absent.
        if (auto it = entry.find("sf"); it != entry.end() && !it->is_null()) sf = it->get<std::string>();
        entries.emplace_back(std::move(id), std::move(sf));
      }
    for (auto& [id, sf] : entries)
      if (sf) out.emplace(id, *sf);  // emplace keeps the first entry of an id
  } catch (const std::exception&) {
    return {};
  }
  return out;
}

std::optional<SampleActivity> AppModel::decodeSampleActivity(const QByteArray& bytes) {
  try {
    const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    const auto& activity = json.at("activity");
    auto date = [](const std::string& text) -> std::optional<std::chrono::system_clock::time_point> {
      // yyyy-MM-dd, midnight UTC.
      int y = 0, m = 0, d = 0;
      char dash1 = 0, dash2 = 0;
      if (text.size() != 10 || std::sscanf(text.c_str(), "%4d%c%2d%c%2d", &y, &dash1, &m, &dash2, &d) != 5 ||
          dash1 != '-' || dash2 != '-')
        return std::nullopt;
      const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{unsigned(m)},
                                            std::chrono::day{unsigned(d)}};
      if (!ymd.ok()) return std::nullopt;
      return std::chrono::sys_days{ymd};
    };
    const auto from = date(activity.at("from").get<std::string>());
    const auto to = date(activity.at("to").get<std::string>());
    if (!from || !to) return std::nullopt;
    return SampleActivity{*from, *to};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QCoro::Task<> AppModel::openSample(std::chrono::milliseconds stepDelay) {
  QPointer<AppModel> self(this);
  QByteArray bytes;
  std::optional<SampleData> sample;
  {
    QFile file(context_.sampleResource);
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    try {
      if (!bytes.isEmpty())
        sample = SampleData::fromJSON(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (...) {
      sample.reset();
    }
  }
  if (!sample) {
    showNotice(catalogue::errorText(LayoutError::malformed("sample")).toStdString());
    co_return;
  }

  pollTask_.cancel();
  setPollTask({});
  const std::uint64_t connection = ++connection_;
  setIsSample(true);
  setSampleColors(sample->colors);
  setSampleSymbols(decodeSampleSymbols(bytes));
  setSampleActivity(decodeSampleActivity(bytes));
  auto service = std::make_shared<SampleDeviceService>(*sample, sampleDeviceProfile(sampleDevice_),
                                                       std::chrono::duration_cast<Clock::Duration>(stepDelay),
                                                       context_.sampleClock);
  setService(service);
  auto deviceFuture = onWorker([service] { return service->device(); });
  const DeviceInfo device = take(co_await deviceFuture);
  if (!self || connection_ != connection) co_return;
  setDevices({device});
  setSelectedDevice(device);
  setPairing(PairingState::paired());
  setMode(AppMode::editor);

  co_await readPhone();
  if (!self || connection_ != connection) co_return;
  fitSamplePages();
  setUsage(sample->usage);
  std::vector<std::pair<std::string, double>> weights(usage_.weight.begin(), usage_.weight.end());
  std::stable_sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::vector<std::string> ranking;
  for (const auto& [id, weight] : weights) ranking.push_back(id);
  setRanking(std::move(ranking));
  reloadProfiles();
}

void AppModel::fitSamplePages() {
  if (!isSample_ || !draft_) return;
  const DeviceProfile profile = deviceProfile();
  std::vector<Page> pages;
  for (const Page& page : draft_->pages) {
    Page out;
    for (const HomeItem& item : page) {
      if (out.empty()) {
        out.push_back(item);
        continue;
      }
      Page candidate = out;
      candidate.push_back(item);
      if (packPage(candidate, static_cast<int>(profile.columns)).rows > profile.rows) {
        pages.push_back(std::move(out));
        out = Page{item};
      } else {
        out = std::move(candidate);
      }
    }
    pages.push_back(std::move(out));
  }
  if (pages == draft_->pages) return;
  Layout fitted{draft_->dock, std::move(pages), draft_->bank};
  setBaselineLayout(fitted);
  setDraft(std::move(fitted));
}

void AppModel::connect() {
  ++connection_;
  setMode(AppMode::connect);
  setIsSample(false);
  setSampleColors({});
  setSampleSymbols({});
  setReadError(std::nullopt);
  setService(context_.factory->make());
  setPairing(PairingState::notConnected());
  setDevices({});
  setSelectedDevice(std::nullopt);
  startPolling();
}

void AppModel::startPolling() {
  pollTask_.cancel();
  setPollTask({});
  if (!service_) return;
  TimerHandle poll(std::make_shared<TimerHandle::State>());
  setPollTask(poll);
  pollPass(poll, service_);
}

QCoro::Task<> AppModel::pollPass(TimerHandle poll, std::shared_ptr<DeviceServicing> service) {
  QPointer<AppModel> self(this);
  if (poll.isCancelled()) co_return;
  auto listFuture = onWorker([service] { return service->devices(); });
  std::vector<DeviceInfo> list = take(co_await listFuture);
  // A poll cancelled while it waited writes nothing: the phone it would describe is no longer the one in use.
  if (!self || poll.isCancelled()) co_return;
  setDevices(list);
  std::optional<DeviceInfo> chosen;
  if (selectedDevice_ && std::any_of(list.begin(), list.end(),
                                     [&](const DeviceInfo& d) { return d.udid == selectedDevice_->udid; }))
    chosen = selectedDevice_;
  else if (!list.empty())
    chosen = list.front();
  setSelectedDevice(chosen);
  // With nothing listed the service is still asked (for no phone in particular): a phone on the bus without a data
  // connection is a charge-only cable, and without the multiplexer daemon the "usbmuxd" error; both would otherwise
  // never reach the connect screen.
  const std::string udid = chosen ? chosen->udid : std::string();
  auto stateFuture = onWorker([service, udid] { return service->pairingState(udid); });
  PairingState state = take(co_await stateFuture);
  if (!self || poll.isCancelled()) co_return;
  setPairing(state);
  scheduler_->schedule(context_.timing.poll, this, [this, poll, service] {
    if (!poll.isCancelled()) pollPass(poll, service);
  });
}

void AppModel::leaveConnect() {
  pollTask_.cancel();
  setPollTask({});
  ++connection_;
  setMode(AppMode::welcome);
}

QCoro::Task<> AppModel::openDevice() {
  QPointer<AppModel> self(this);
  pollTask_.cancel();
  setPollTask({});
  const bool read = co_await readPhone();
  if (!self) co_return;
  // A failed read never opens the editor on an older draft: the connect screen shows the error.
  if (read && draft_) {
    setMode(AppMode::editor);
    // A real phone starts without the sample's usage and activity period.
    setUsage(Usage::none());
    setSampleActivity(std::nullopt);
    setRanking(draftRanking());
    reloadProfiles();
  } else if (mode_ == AppMode::connect) {
    startPolling();
  }
}

std::vector<std::string> AppModel::draftRanking() const {
  std::vector<std::string> out;
  if (!draft_) return out;
  std::set<std::string> seen;
  auto add = [&](const HomeItem& item) {
    for (auto& id : item.bundleIDs())
      if (seen.insert(id).second) out.push_back(id);
  };
  for (const auto& item : draft_->dock) add(item);
  for (const auto& page : draft_->pages)
    for (const auto& item : page) add(item);
  return out;
}

QCoro::Task<> AppModel::readLayout() { co_await readPhone(); }

QCoro::Task<bool> AppModel::readPhone() {
  QPointer<AppModel> self(this);
  if (isRunning(applyPhase_)) co_return false;
  if (!service_ || !selectedDevice_) {
    setReadError(catalogue::text("error.device.noDevice").toStdString());
    co_return false;
  }
  const std::uint64_t connection = connection_;
  const std::uint64_t readNumber = ++readCount_;
  setReadError(std::nullopt);
  setReadStatus(catalogue::readProgressText("read.layout").toStdString());
  auto service = service_;
  const std::string udid = selectedDevice_->udid;
  std::pair<Snapshot, Layout> read;
  auto readFuture = onWorker([service, udid, self] {
      Snapshot snapshot = service->readSnapshot(udid, [self](std::string_view key) {
        onGuiThread(self, [key = std::string(key)](AppModel& m) {
          if (m.readStatus_) m.setReadStatus(catalogue::readProgressText(key).toStdString());
        });
      });
      Layout layout = IconStateCodec::decode(snapshot.rawIconState, snapshot.installed);
      return std::pair{std::move(snapshot), std::move(layout)};
    });
  try {
    read = take(co_await readFuture);
  } catch (...) {
    if (!self) co_return false;
    if (connection_ == connection) setReadError(catalogue::errorText(std::current_exception()).toStdString());
    // A read that ends always takes its progress text away, also when its phone is no longer in use: else the read
    // button stays disabled on the next visit of the connect screen.
    if (readCount_ == readNumber) setReadStatus(std::nullopt);
    co_return false;
  }
  if (!self) co_return false;
  // The result of a phone no longer in use (the user connected another or opened the sample meanwhile) is dropped.
  if (connection_ != connection) {
    if (readCount_ == readNumber) setReadStatus(std::nullopt);
    co_return false;
  }
  adoptRead(std::move(read.first), std::move(read.second));
  co_await refreshBackups();
  if (!self) co_return true;
  setReadStatus(std::nullopt);
  co_return true;
}

void AppModel::adoptRead(Snapshot snapshot, Layout layout) {
  setBaseline(std::move(snapshot));
  setBaselineLayout(layout);
  const int pageCount = static_cast<int>(layout.pages.size());
  setDraft(std::move(layout));
  setUndoStack({});
  setRedoStack({});
  setUndoLabels({});
  setRedoLabels({});
  setPreviewLayout(std::nullopt);
  setPreviewTitle(std::nullopt);
  setComparing(false);
  setFocusedPage(std::min(focusedPage_, std::max(pageCount - 1, 0)));
  setSelection({});
  setOpenFolder(std::nullopt);
  setProposals({});
}

QCoro::Task<> AppModel::refreshBackups() {
  QPointer<AppModel> self(this);
  if (!service_ || !selectedDevice_) {
    setBackups({});
    co_return;
  }
  auto service = service_;
  const std::string udid = selectedDevice_->udid;
  auto backupsFuture = onWorker([service, udid] { return service->backups(udid); });
  std::vector<BackupInfo> list = take(co_await backupsFuture);
  if (!self) co_return;
  setBackups(std::move(list));
}

void AppModel::requestIcon(const std::string& bundleID) {
  if (isSample_ || !service_ || !selectedDevice_ || icons_.count(bundleID) || iconRequests_.count(bundleID)) return;
  iconRequests_.insert(bundleID);
  emit iconRequestsChanged();
  QPointer<AppModel> self(this);
  auto service = service_;
  const std::string udid = selectedDevice_->udid;
  [](QPointer<AppModel> self, std::shared_ptr<DeviceServicing> service, std::string bundleID,
     std::string udid) -> QCoro::Task<> {
    QImage image;
    auto iconFuture = onWorker([service, bundleID, udid] { return decodeIcon(service->iconPNG(bundleID, udid)); });
    try {
      image = take(co_await iconFuture);
    } catch (...) {
      co_return;  // a failed fetch is final for this icon
    }
    if (!self || image.isNull()) co_return;
    self->icons_[bundleID] = std::move(image);
    emit self->iconsChanged();
  }(self, service, bundleID, udid);
}

// ---- Derived state ---------------------------------------------------------------------------------------------

std::vector<InstalledApp> AppModel::installedApps() const { return baseline_ ? baseline_->installed : std::vector<InstalledApp>{}; }

DeviceProfile AppModel::deviceProfile() const {
  if (isSample_ && sampleDevice_ != SampleDevice::iPhone17Pro) return sampleDeviceProfile(sampleDevice_);
  if (baseline_) return baseline_->profile;
  return DeviceProfile::phone("");  // the default 4 × 6 phone with a dynamic island
}

const Layout* AppModel::displayedLayoutRef() const {
  if (comparing_) return baselineLayout_ ? &*baselineLayout_ : nullptr;
  if (previewLayout_) return &*previewLayout_;
  if (dragPreview_) return &*dragPreview_;
  if (draft_) return &*draft_;
  return nullptr;
}

std::optional<Layout> AppModel::displayedLayout() const {
  if (const Layout* l = displayedLayoutRef()) return *l;
  return std::nullopt;
}

bool AppModel::isPreviewing() const { return comparing_ || previewLayout_.has_value(); }

std::string AppModel::deviceKey() const {
  if (isSample_) return "sample";
  if (selectedDevice_) return selectedDevice_->udid;
  return "unknown";
}

const std::vector<LayoutValidator::Problem>& AppModel::problems() const {
  auto& slot = memo_->problems;
  if (slot.generation != derivedGeneration_) {
    // The installed apps by reference: a copy of every app's record cost more than the checks themselves.
    static const std::vector<InstalledApp> kNoApps;
    slot.value = draft_ ? LayoutValidator::validate(*draft_, deviceProfile(), baseline_ ? baseline_->installed : kNoApps,
                                                    baselineLayout_ ? &*baselineLayout_ : nullptr)
                        : std::vector<LayoutValidator::Problem>{};
    slot.generation = derivedGeneration_;
  }
  return slot.value;
}

std::vector<LayoutValidator::Problem> AppModel::blockingProblems() const {
  std::vector<LayoutValidator::Problem> out;
  for (const auto& p : problems())
    if (isBlocking(p)) out.push_back(p);
  return out;
}

const std::optional<LayoutDiff>& AppModel::diff() const {
  auto& slot = memo_->diff;
  if (slot.generation != derivedGeneration_) {
    slot.value = (baselineLayout_ && draft_) ? std::optional<LayoutDiff>(LayoutDiff(*baselineLayout_, *draft_))
                                             : std::nullopt;
    slot.generation = derivedGeneration_;
  }
  return slot.value;
}

bool AppModel::canApply() const {
  if (!draft_) return false;
  const auto& d = diff();
  if (!d || d->isEmpty()) return false;
  for (const auto& p : problems())
    if (isBlocking(p)) return false;
  if (!selectedDevice_) return true;
  return SupportMatrix::level(*selectedDevice_) != DeviceInfo::SupportLevel::unsupported;
}

const std::optional<SwipeEstimate>& AppModel::baselineEstimate() const {
  auto& slot = memo_->baselineEstimate;
  if (slot.generation != memo_->baselineEstimateInputs) {
    slot.value = baselineLayout_ ? std::optional(SwipeEstimate::estimate(*baselineLayout_, usage_)) : std::nullopt;
    slot.generation = memo_->baselineEstimateInputs;
  }
  return slot.value;
}

const std::optional<SwipeEstimate>& AppModel::draftEstimate() const {
  auto& slot = memo_->draftEstimate;
  if (slot.generation != derivedGeneration_) {
    slot.value = draft_ ? std::optional(SwipeEstimate::estimate(*draft_, usage_)) : std::nullopt;
    slot.generation = derivedGeneration_;
  }
  return slot.value;
}

std::vector<InstalledApp> AppModel::libraryApps() const {
  std::vector<InstalledApp> out;
  if (!draft_) return out;
  std::set<std::string> placed;
  for (const auto& item : draft_->allItems())
    if (const auto* app = std::get_if<kind::App>(&item.kind)) placed.insert(app->bundleID);
  for (const auto& app : installedApps())
    if (app.type != InstalledApp::AppType::other && !app.isHiddenService && !placed.count(app.bundleID))
      out.push_back(app);
  const NameCollation names;
  std::stable_sort(out.begin(), out.end(), [&](const InstalledApp& a, const InstalledApp& b) {
    return names.standardCompare(a.name, b.name) < 0;
  });
  return out;
}

std::optional<int> AppModel::visiblePageIndex(int pageIndex) const {
  if (!draft_ || pageIndex < 0 || pageIndex >= static_cast<int>(draft_->pages.size())) return std::nullopt;
  if (draft_->pages[pageIndex].empty()) return std::nullopt;
  int n = 0;
  for (int i = 0; i < pageIndex; ++i)
    if (!draft_->pages[i].empty()) ++n;
  return n;
}

std::string AppModel::itemName(const ItemID& id) const {
  if (draft_)
    if (const HomeItem* item = draft_->item(id)) return item->name;
  if (baselineLayout_)
    if (const HomeItem* item = baselineLayout_->item(id)) return item->name;
  if (baseline_)
    for (const auto& app : baseline_->installed)
      if (app.bundleID == id.raw()) return app.name;
  return id.raw();
}

bool AppModel::pageOverflows(int pageIndex) const {
  int used = 0;
  if (draft_ && pageIndex >= 0 && pageIndex < static_cast<int>(draft_->pages.size()))
    for (const auto& item : draft_->pages[pageIndex]) used += widgetCells(item);
  const DeviceProfile profile = deviceProfile();
  return used > profile.columns * profile.rows;
}

PageUsageShares AppModel::pageUsageShares(const std::vector<HomeItem>& dock, const std::vector<Page>& pages) const {
  return gridloom::pageUsageShares(dock, pages, usage_);
}

void AppModel::startCoachMarks() {
  if (mode_ != AppMode::editor) return;
  if (settings_->value(QStringLiteral("coachMarksSeen"), false).toBool()) return;
  setCoachStep(0);
}

void AppModel::advanceCoachMark() {
  if (!coachStep_) return;
  const int next = *coachStep_ + 1;
  if (next > 2)
    finishCoachMarks();
  else
    setCoachStep(next);
}

void AppModel::finishCoachMarks() {
  setCoachStep(std::nullopt);
  settings_->setValue(QStringLiteral("coachMarksSeen"), true);
}

void AppModel::showNotice(const std::string& text) {
  setNotice(text);
  noticeTask_.cancel();
  TimerHandle timer = scheduler_->schedule(context_.timing.notice, this, [this] { setNotice(std::nullopt); });
  setNoticeTask(timer);
}

// ---- Edit transaction and undo history -------------------------------------------------------------------------

bool AppModel::transact(const std::optional<std::string>& label, const std::function<void(Layout&)>& step) {
  if (!draft_) return false;
  if (isRunning(applyPhase_)) return false;
  setPreviewLayout(std::nullopt);
  setPreviewTitle(std::nullopt);
  Layout work = *draft_;
  try {
    step(work);
  } catch (...) {
    showNotice(catalogue::errorText(std::current_exception()).toStdString());
    return false;
  }
  if (work == *draft_) return true;

  // The previous draft shares every part it has in common with the newest step and the new draft's neighbours.
  const StoredLayout* newest = undoStack_.empty() ? nullptr : &undoStack_.back();
  undoStack_.push_back(StoredLayout::store(*draft_, {newest}));
  undoLabels_.push_back(label ? *label : catalogue::text("edit.generic").toStdString());
  if (static_cast<int>(undoStack_.size()) > kUndoLimit) {
    undoStack_.erase(undoStack_.begin());
    undoLabels_.erase(undoLabels_.begin());
  }
  emit undoStackChanged();
  emit undoLabelsChanged();
  if (!redoStack_.empty() || !redoLabels_.empty()) {
    redoStack_.clear();
    redoLabels_.clear();
    emit redoStackChanged();
    emit redoLabelsChanged();
  }
  setDraft(std::move(work));
  pruneSelection();
  if (openFolder_ && !draft_->item(*openFolder_)) setOpenFolder(std::nullopt);
  return true;
}

void AppModel::pruneSelection() {
  std::set<ItemID> kept;
  for (const auto& id : selection_)
    if (draft_ && draft_->item(id)) kept.insert(id);
  setSelection(std::move(kept));
}

bool AppModel::editDraft(const std::optional<std::string>& label, const std::function<void(Layout&)>& body) {
  return transact(label, body);
}

bool AppModel::applyEdits(const std::vector<LayoutEdit>& edits, const std::optional<std::string>& label) {
  return transact(label, [&](Layout& work) {
    for (const auto& e : edits) gridloom::apply(work, e);
  });
}

bool AppModel::replaceDraft(const Layout& layout) {
  return transact(std::nullopt, [&](Layout& work) { gridloom::apply(work, edit::Replace{layout}); });
}

bool AppModel::removeWidget(const ItemID& id) {
  return transact(std::nullopt, [&](Layout& work) {
    Layout without = work;
    auto drop = [&](std::vector<HomeItem>& items) {
      items.erase(std::remove_if(items.begin(), items.end(), [&](const HomeItem& i) { return i.id == id; }),
                  items.end());
    };
    drop(without.dock);
    for (auto& page : without.pages) drop(page);
    drop(without.bank);
    gridloom::apply(work, edit::Replace{std::move(without)});
  });
}

bool AppModel::makeCategoryFolder(const std::string& label, const std::string& name, const std::vector<ItemID>& items,
                                  int capacity) {
  return transact(label, [&](Layout& work) {
    gridloom::apply(work, edit::CreateFolder{name, items});
    gridloom::apply(work, edit::Replace{fitFolderPages(work, capacity)});
  });
}

bool AppModel::insertBeforeItem(const std::vector<ItemID>& items, const std::vector<InstalledApp>& libraryApps,
                                const ItemID& target) {
  return transact(std::nullopt, [&](Layout& work) {
    for (const auto& id : items) {
      const auto slot = work.slot(target);
      if (!slot) return;
      gridloom::apply(work, edit::Move{id, slot->container, slot->index});
    }
    for (const auto& app : libraryApps) {
      const auto slot = work.slot(target);
      if (!slot) return;
      gridloom::apply(work, edit::PlaceFromLibrary{app, slot->container, slot->index});
    }
  });
}

void AppModel::moveOntoNewPages(Layout& work, const std::vector<ItemID>& ids) const {
  // A page is opened whenever the next item would not fit; filling one exactly opens none.
  int target = static_cast<int>(work.pages.size());
  gridloom::apply(work, edit::AddPage{});
  std::int64_t used = 0;
  for (const auto& id : ids) {
    const HomeItem* item = work.item(id);
    const int itemCells = item ? widgetCells(*item) : 1;
    const DeviceProfile profile = deviceProfile();
    if (used + itemCells > profile.columns * profile.rows) {
      target = static_cast<int>(work.pages.size());
      gridloom::apply(work, edit::AddPage{});
      used = 0;
    }
    gridloom::apply(work, edit::Move{id, container::PageAt{target}, std::nullopt});
    used += itemCells;
  }
}

bool AppModel::placeOnNewPages(const std::vector<ItemID>& ids) {
  return transact(std::nullopt, [&](Layout& work) { moveOntoNewPages(work, ids); });
}

bool AppModel::appendToContainer(const std::vector<ItemID>& items, const std::vector<InstalledApp>& libraryApps,
                                 const Container& container) {
  std::vector<LayoutEdit> edits;
  for (const auto& id : items) edits.push_back(edit::Move{id, container, std::nullopt});
  for (const auto& app : libraryApps) edits.push_back(edit::PlaceFromLibrary{app, container, std::nullopt});
  if (edits.empty()) return true;
  return applyEdits(edits, catalogue::editLabel(edits).toStdString());
}

// Undo and redo move the draft between the two histories: the newest entry of `from` becomes the draft, the draft
// joins `to`, and its label goes along.
void AppModel::stepHistory(bool back) {
  auto& from = back ? undoStack_ : redoStack_;
  auto& to = back ? redoStack_ : undoStack_;
  auto& fromLabels = back ? undoLabels_ : redoLabels_;
  auto& toLabels = back ? redoLabels_ : undoLabels_;
  if (isRunning(applyPhase_) || from.empty() || !draft_) return;
  StoredLayout restored = std::move(from.back());
  from.pop_back();
  to.push_back(StoredLayout::store(*draft_, {&restored, to.empty() ? nullptr : &to.back()}));
  std::string label = fromLabels.empty() ? catalogue::text("edit.generic").toStdString() : fromLabels.back();
  if (!fromLabels.empty()) fromLabels.pop_back();
  toLabels.push_back(std::move(label));
  emit undoStackChanged();
  emit redoStackChanged();
  emit undoLabelsChanged();
  emit redoLabelsChanged();
  setDraft(restored.layout());
  pruneSelection();
}

void AppModel::undo() { stepHistory(true); }

void AppModel::redo() { stepHistory(false); }

void AppModel::undoSteps(int count) {
  for (int i = 0; i < count; ++i) undo();
}

// ---- Selection, pages and navigation ---------------------------------------------------------------------------

std::vector<ItemID> AppModel::selectionOrder() const {
  std::vector<ItemID> out;
  if (!draft_) return out;
  for (const auto& i : draft_->dock) out.push_back(i.id);
  for (const auto& page : draft_->pages)
    for (const auto& i : page) out.push_back(i.id);
  for (const auto& i : draft_->bank) out.push_back(i.id);
  if (openFolder_)
    if (const HomeItem* folder = draft_->item(*openFolder_))
      for (const auto& page : folder->folderPages())
        for (const auto& i : page) out.push_back(i.id);
  return out;
}

std::set<ItemID> AppModel::visibleItemIDs() const {
  std::set<ItemID> out;
  const Layout* layout = displayedLayoutRef();
  if (!layout) return out;
  for (const auto& i : layout->dock) out.insert(i.id);
  const int count = static_cast<int>(layout->pages.size());
  int first = 0, end = count;
  if (stageMode_ == StageMode::focus) {
    const int n = std::max(static_cast<int>(deviceProfile().pagesShownTogether), 1);
    first = focusedPage_ - (((focusedPage_ % n) + n) % n);
    end = std::min(first + n, count);
  }
  for (int p = std::max(first, 0); p < end; ++p)
    for (const auto& i : layout->pages[p]) out.insert(i.id);
  return out;
}

void AppModel::select(const ItemID& id, Qt::KeyboardModifiers modifiers) {
  if (isDragging()) clearDragState();
  if (modifiers & Qt::ControlModifier) {
    auto next = selection_;
    if (!next.erase(id)) next.insert(id);
    setSelection(std::move(next));
    setAnchor(id);
    return;
  }
  if ((modifiers & Qt::ShiftModifier) && anchor_) {
    const auto order = selectionOrder();
    const auto a = std::find(order.begin(), order.end(), *anchor_);
    const auto b = std::find(order.begin(), order.end(), id);
    if (a != order.end() && b != order.end()) {
      const auto [lo, hi] = std::minmax(a, b);
      setSelection(std::set<ItemID>(lo, hi + 1));
      return;
    }
  }
  setSelection({id});
  setAnchor(id);
}

void AppModel::marqueeSelect(const std::set<ItemID>& base, const QRectF& rect) {
  setMarquee(rect);
  std::set<ItemID> next = base;
  if (rect.width() > 1 || rect.height() > 1) {
    const auto visible = visibleItemIDs();
    const Layout* layout = displayedLayoutRef();
    for (const auto& [id, frame] : tileFrames_) {
      if (!frame.intersects(rect) || !visible.count(id) || !layout) continue;
      const HomeItem* item = layout->item(id);
      if (item && !item->isUnknown()) next.insert(id);
    }
  }
  setSelection(std::move(next));
  const auto ordered = orderedSelection();
  if (!ordered.empty()) setAnchor(ordered.front());
}

std::vector<ItemID> AppModel::orderedSelection() const {
  std::vector<ItemID> out;
  for (const auto& id : selectionOrder())
    if (selection_.count(id)) out.push_back(id);
  return out;
}

bool AppModel::isDragging() const { return !dragIDs_.empty() || !dragLibrary_.empty() || dragPage_.has_value(); }

void AppModel::clearDragState() {
  setDragIDs({});
  setDragLibrary({});
  setDragPage(std::nullopt);
  setHoverTarget(std::nullopt);
  setArmedFolderTarget(std::nullopt);
  hoverTask_.cancel();
}

void AppModel::startComparing() {
  if (baselineLayout_ && !comparing_) setComparing(true);
}

void AppModel::stopComparing() { setComparing(false); }

void AppModel::movePage(int from, int to) {
  if (from == to || !draft_) return;
  const int count = static_cast<int>(draft_->pages.size());
  if (from < 0 || from >= count) return;
  to = std::clamp(to, 0, count - 1);
  applyEdits({edit::MovePage{from, to}}, catalogue::text("edit.movePage").toStdString());
}

void AppModel::showPage(int page) {
  if (!draft_ || page < 0 || page >= static_cast<int>(draft_->pages.size())) return;
  const int n = std::max(static_cast<int>(deviceProfile().pagesShownTogether), 1);
  setFocusedPage((page / n) * n);
  setScrollTarget("page-" + std::to_string(page));
}

void AppModel::selectPage(int page) {
  if (!draft_ || page < 0 || page >= static_cast<int>(draft_->pages.size())) return;
  std::set<ItemID> ids;
  for (const auto& item : draft_->pages[page])
    if (!item.isUnknown()) ids.insert(item.id);
  setSelection(std::move(ids));
}

void AppModel::moveSelection(int dx, int dy) {
  if (!draft_) return;
  auto fallback = [&] {
    const auto order = selectionOrder();
    if (order.empty()) return;
    setSelection({order.front()});
    setAnchor(order.front());
  };
  std::optional<ItemID> current = anchor_;
  if (!current) {
    const auto ordered = orderedSelection();
    if (ordered.empty()) return fallback();
    current = ordered.front();
  }
  const auto slot = draft_->slot(*current);
  if (!slot) return fallback();
  const auto items = containerItems(*draft_, slot->container);
  const bool onFolderPage = std::holds_alternative<container::Folder>(slot->container);
  const int width = onFolderPage ? 3 : static_cast<int>(deviceProfile().columns);
  const int count = static_cast<int>(items.size());
  const int t = slot->index + dx + width * dy;
  if (const auto* page = std::get_if<container::PageAt>(&slot->container); page && dx != 0 && (t < 0 || t >= count)) {
    const int neighbour = page->index + (dx > 0 ? 1 : -1);
    if (neighbour >= 0 && neighbour < static_cast<int>(draft_->pages.size()) && !draft_->pages[neighbour].empty()) {
      const auto& p = draft_->pages[neighbour];
      const ItemID next = dx > 0 ? p.front().id : p.back().id;
      setSelection({next});
      setAnchor(next);
      setScrollTarget("page-" + std::to_string(neighbour));
      return;
    }
  }
  if (count == 0) return;
  const ItemID next = items[std::clamp(t, 0, count - 1)]->id;
  setSelection({next});
  setAnchor(next);
}

void AppModel::deletePage(int page) { applyEdits({edit::DeletePage{page}}, catalogue::text("edit.deletePage").toStdString()); }

std::vector<HomeItem> AppModel::findItems(const std::string& query) const {
  std::vector<HomeItem> out;
  if (!draft_ || trimHorizontal(query).empty()) return out;
  const NameCollation names;
  for (const auto& item : draft_->allItems())
    if (!item.isFolder() && names.contains(item.name, query)) out.push_back(item);
  return out;
}

void AppModel::reveal(const ItemID& id) {
  if (!draft_) return;
  const auto slot = draft_->slot(id);
  if (!slot) return;
  auto place = [](const Container& c) -> std::string {
    if (const auto* p = std::get_if<container::PageAt>(&c)) return "page-" + std::to_string(p->index);
    if (std::holds_alternative<container::Bank>(c)) return "bank";
    return "dock";
  };
  if (const auto* f = std::get_if<container::Folder>(&slot->container)) {
    // A folder in the App Bank scrolls to the App Bank, not to the dock.
    const auto folderSlot = draft_->slot(f->id);
    setScrollTarget(folderSlot ? place(folderSlot->container) : std::string("dock"));
    setOpenFolder(f->id);
  } else {
    setScrollTarget(place(slot->container));
  }
  setSelection({id});
  setAnchor(id);
  flashItem(id);
}

void AppModel::flashItem(const ItemID& id) {
  setFlash(id);
  scheduler_->schedule(context_.timing.flash, this, [this, id] {
    if (flash_ == id) setFlash(std::nullopt);
  });
}

std::string AppModel::accessibilityLabel(const ItemID& id) const {
  const QString name = QString::fromStdString(itemName(id));
  const auto slot = draft_ ? draft_->slot(id) : std::nullopt;
  if (!slot) return name.toStdString();
  const int position = slot->index + 1;
  QString label;
  if (const auto* p = std::get_if<container::PageAt>(&slot->container))
    label = catalogue::tilePageLabel(name, p->index + 1, position);
  else if (const auto* f = std::get_if<container::Folder>(&slot->container))
    label = catalogue::tileFolderLabel(name, QString::fromStdString(itemName(f->id)), position);
  else if (std::holds_alternative<container::Dock>(slot->container))
    label = catalogue::tileDockLabel(name, position);
  else
    label = catalogue::tileBankLabel(name);
  return label.toStdString();
}

std::vector<HomeItem> AppModel::folders() const {
  std::vector<HomeItem> out;
  if (!draft_) return out;
  for (const auto& i : draft_->dock)
    if (i.isFolder()) out.push_back(i);
  for (const auto& page : draft_->pages)
    for (const auto& i : page)
      if (i.isFolder()) out.push_back(i);
  return out;
}

// ---- Drag and drop, model side ---------------------------------------------------------------------------------

bool AppModel::holdsItemOtherThanUnknown(const ItemID& id) const {
  if (!draft_) return false;
  const HomeItem* item = draft_->item(id);
  return item && !item->isUnknown();
}

void AppModel::liftItem(const ItemID& id) {
  setDragLibrary({});
  setDragPage(std::nullopt);
  setPreviewLayout(std::nullopt);
  setPreviewTitle(std::nullopt);
  if (draft_)
    if (const HomeItem* item = draft_->item(id); item && item->isUnknown()) {
      setDragIDs({});
      return;
    }
  if (selection_.count(id) && selection_.size() >= 2) {
    std::vector<ItemID> ids;
    for (const auto& s : orderedSelection())
      if (holdsItemOtherThanUnknown(s)) ids.push_back(s);
    setDragIDs(std::move(ids));
    return;
  }
  setDragIDs({id});
}

void AppModel::liftLibraryApp(const std::string& bundleID) {
  setDragIDs({});
  setDragPage(std::nullopt);
  setDragLibrary({bundleID});
}

void AppModel::hoverEnter(const DropTarget& target) {
  setHoverTarget(target);
  setArmedFolderTarget(std::nullopt);
  hoverTask_.cancel();
  const auto* item = std::get_if<drop_target::Item>(&target);
  if (!item || !draft_ || dragIDs_.empty()) return;
  const HomeItem* t = draft_->item(item->id);
  if (!t || !isAppLike(*t)) return;
  if (std::find(dragIDs_.begin(), dragIDs_.end(), item->id) != dragIDs_.end()) return;
  for (const auto& id : dragIDs_) {
    const HomeItem* carried = draft_->item(id);
    if (!carried || !isAppLike(*carried)) return;
  }
  const ItemID armed = item->id;
  TimerHandle timer = scheduler_->schedule(context_.timing.arming, this, [this, armed] {
    if (hoverTarget_ && *hoverTarget_ == DropTarget{drop_target::Item{armed}}) setArmedFolderTarget(armed);
  });
  setHoverTask(timer);
}

void AppModel::hoverExit(const DropTarget& target) {
  if (!hoverTarget_ || !(*hoverTarget_ == target)) return;
  setHoverTarget(std::nullopt);
  setArmedFolderTarget(std::nullopt);
  hoverTask_.cancel();
}

std::vector<ItemID> AppModel::carriedItems() const {
  std::vector<ItemID> out;
  if (!draft_) return out;
  for (const auto& id : dragIDs_)
    if (draft_->item(id)) out.push_back(id);
  return out;
}

std::vector<InstalledApp> AppModel::carriedApps() const {
  std::vector<InstalledApp> out;
  if (!baseline_) return out;
  for (const auto& bundleID : dragLibrary_) {
    auto it = std::find_if(baseline_->installed.begin(), baseline_->installed.end(),
                           [&](const InstalledApp& a) { return a.bundleID == bundleID; });
    if (it != baseline_->installed.end()) out.push_back(*it);
  }
  return out;
}

void AppModel::drop(const DropTarget& target, bool insert) {
  const auto items = carriedItems();
  const auto apps = carriedApps();
  const auto page = dragPage_;
  const auto armed = armedFolderTarget_;
  struct Decide {
    AppModel& m;
    const std::vector<ItemID>& items;
    const std::vector<InstalledApp>& apps;
    const std::optional<int>& page;
    const std::optional<ItemID>& armed;
    bool insert;

    void operator()(const drop_target::InContainer& c) const {
      if (page || !m.draft_) return;
      m.appendToContainer(items, apps, c.container);
    }
    void operator()(const drop_target::PageHeader& h) const {
      if (!m.draft_) return;
      if (page) {
        if (*page != h.page) m.applyEdits({edit::MovePage{*page, h.page}}, catalogue::text("edit.movePage").toStdString());
        return;
      }
      m.appendToContainer(items, apps, container::PageAt{h.page});
    }
    void operator()(const drop_target::Library&) const {
      if (!m.draft_) return;
      std::vector<ItemID> appsOnly;
      for (const auto& id : items)
        if (const HomeItem* i = m.draft_->item(id); i && i->isApp()) appsOnly.push_back(id);
      if (appsOnly.size() < items.size()) m.showNotice(catalogue::text("edit.libraryAppsOnly").toStdString());
      if (!appsOnly.empty()) m.applyEdits({edit::SendToLibrary{appsOnly}}, catalogue::text("edit.toLibrary").toStdString());
    }
    void operator()(const drop_target::Bank&) const {
      if (!m.draft_) return;
      if (!items.empty()) m.applyEdits({edit::SendToBank{items}}, catalogue::text("edit.toBank").toStdString());
      if (!apps.empty()) {
        std::vector<LayoutEdit> edits;
        for (const auto& app : apps) edits.push_back(edit::PlaceFromLibrary{app, container::Bank{}, std::nullopt});
        m.applyEdits(edits, catalogue::text("edit.fromLibrary").toStdString());
      }
    }
    void operator()(const drop_target::Item& t) const {
      if (!m.draft_) return;
      if (armed && *armed == t.id && !items.empty()) {
        FolderDraft folder;
        folder.items.push_back(t.id);
        folder.items.insert(folder.items.end(), items.begin(), items.end());
        folder.name = catalogue::text("folder.defaultName").toStdString();
        m.setFolderDraft(std::move(folder));
        return;
      }
      if (page) return;
      const HomeItem* target = m.draft_->item(t.id);
      if (!target) return;
      if (std::find(items.begin(), items.end(), t.id) != items.end()) return;
      if (target->isFolder() && !items.empty() && std::all_of(items.begin(), items.end(), [&](const ItemID& id) {
            const HomeItem* i = m.draft_->item(id);
            return i && isAppLike(*i);
          })) {
        const auto& pages = target->folderPages();
        const int count = static_cast<int>(pages.size());
        const int last = std::max(count - 1, 0);
        const bool roomOnLast = count > 0 && static_cast<std::int64_t>(pages[last].size()) < m.deviceProfile().folderPageCapacity;
        const int destination = roomOnLast || count == 0 ? last : count;
        std::vector<LayoutEdit> edits;
        for (const auto& id : items) edits.push_back(edit::Move{id, container::Folder{t.id, destination}, std::nullopt});
        m.applyEdits(edits, catalogue::editLabel(edits).toStdString());
        m.flashItem(t.id);
        return;
      }
      if (target->isUnknown()) return;
      if (items.size() == 1 && apps.empty() && !insert) {
        m.applyEdits({edit::Swap{items.front(), t.id}}, catalogue::text("edit.swap").toStdString());
        return;
      }
      m.insertBeforeItem(items, apps, t.id);
    }
  };
  std::visit(Decide{*this, items, apps, page, armed, insert}, target);
  clearDragState();
}

void AppModel::sendSelectionToBank() {
  std::vector<ItemID> ids;
  for (const auto& id : orderedSelection())
    if (holdsItemOtherThanUnknown(id)) ids.push_back(id);
  if (ids.empty()) return;
  applyEdits({edit::SendToBank{ids}}, catalogue::text("edit.toBank").toStdString());
  setSelection({});
}

void AppModel::sendToLibrary(const std::vector<ItemID>& ids) {
  if (!draft_) return;
  std::vector<ItemID> apps;
  for (const auto& id : ids)
    if (const HomeItem* i = draft_->item(id); i && i->isApp()) apps.push_back(id);
  if (!apps.empty()) applyEdits({edit::SendToLibrary{apps}}, catalogue::text("edit.toLibrary").toStdString());
}

void AppModel::createFolder(const FolderDraft& draft) {
  std::string name = trimHorizontal(draft.name);
  if (name.empty()) name = catalogue::text("folder.defaultName").toStdString();
  applyEdits({edit::CreateFolder{name, draft.items}}, catalogue::text("edit.newFolder").toStdString());
  setFolderDraft(std::nullopt);
}

std::vector<ItemID> AppModel::movableItems(const std::vector<ItemID>& ids) const {
  std::vector<ItemID> out;
  for (const auto& id : ids)
    if (holdsItemOtherThanUnknown(id)) out.push_back(id);
  return out;
}

void AppModel::moveItems(const std::vector<ItemID>& ids, const Container& destination) {
  std::vector<LayoutEdit> edits;
  for (const auto& id : movableItems(ids)) edits.push_back(edit::Move{id, destination, std::nullopt});
  applyEdits(edits, catalogue::editLabel(edits).toStdString());
}

void AppModel::sendBankToLibrary() {
  if (!draft_) return;
  std::vector<ItemID> apps, others;
  for (const auto& item : draft_->bank) (item.isApp() ? apps : others).push_back(item.id);
  transact(std::nullopt, [&](Layout& work) {
    if (!apps.empty()) gridloom::apply(work, edit::SendToLibrary{apps});
    // Never more on a page than it holds: the others go on new last pages by the rule of placeOnNewPages.
    if (!others.empty()) moveOntoNewPages(work, others);
  });
}

void AppModel::placeBankOnNewPages() {
  if (!draft_ || draft_->bank.empty()) return;
  std::vector<ItemID> ids;
  for (const auto& item : draft_->bank) ids.push_back(item.id);
  placeOnNewPages(ids);
}

// ---- Proposals and profiles ------------------------------------------------------------------------------------

namespace {
OrganiseOptions organiseOptions(const std::map<std::string, std::string>& colors) {
  OrganiseOptions options;
  options.iconColors = colors;
  return options;
}
}  // namespace

void AppModel::proposeOrganise(OrganiseMode mode) {
  if (!draft_) return;
  Proposal proposal = Organiser::propose(mode, *draft_, usage_, installedApps(), deviceProfile(),
                                         organiseOptions(sampleColors_));
  // Two changes, as observers expect of every ask: the earlier proposal of this mode goes (if any), then the new one
  // arrives at the front.
  std::erase_if(proposals_, [&](const Proposal& p) { return p.origin == proposal.origin; });
  emit proposalsChanged();
  proposals_.insert(proposals_.begin(), std::move(proposal));
  emit proposalsChanged();
}

std::map<OrganiseMode, Proposal> AppModel::organiseProposals() const { return organiseProposalsJob()(); }

std::function<std::map<OrganiseMode, Proposal>()> AppModel::organiseProposalsJob() const {
  return [draft = draft_, usage = usage_, installed = installedApps(), profile = deviceProfile(),
          options = organiseOptions(sampleColors_)] {
    std::map<OrganiseMode, Proposal> out;
    if (!draft) return out;
    for (OrganiseMode mode : kAllOrganiseModes)
      out.emplace(mode, Organiser::propose(mode, *draft, usage, installed, profile, options));
    return out;
  };
}

void AppModel::useGalleryProposal(OrganiseMode mode, const Proposal& proposal) {
  setPreviewLayout(std::nullopt);
  setPreviewTitle(std::nullopt);
  applyEdits({edit::Replace{proposal.layout}}, catalogue::organiseModeTitle(mode).toStdString());
  setShowGallery(false);
}

void AppModel::receiveProposal(const Proposal& proposal) {
  proposals_.insert(proposals_.begin(), proposal);
  emit proposalsChanged();
}

void AppModel::useProposal(const Proposal& proposal) {
  if (applyEdits({edit::Replace{proposal.layout}}, catalogue::proposalTitle(proposal.origin).toStdString()))
    discardProposal(proposal);
}

void AppModel::discardProposal(const Proposal& proposal) {
  // A copy: `proposal` may be an entry of the list that the removal moves over.
  const std::string id = proposal.id;
  const auto removed =
      std::remove_if(proposals_.begin(), proposals_.end(), [&](const Proposal& p) { return p.id == id; });
  if (removed == proposals_.end()) return;
  proposals_.erase(removed, proposals_.end());
  emit proposalsChanged();
}

void AppModel::saveProfile(const std::string& name) {
  if (!draft_) return;
  SavedProfile profile{name, SavedProfile::Clock::now(), *draft_, installedApps()};
  try {
    SavedProfile::save(profile, appFolder_, deviceKey());
  } catch (const SavedProfileFileTaken& taken) {
    // Refused rather than replacing the other profile; the user needs its name to choose another.
    showNotice(catalogue::text("profiles.fileTaken", {QString::fromStdString(taken.holder())}).toStdString());
    return;
  } catch (...) {
    showNotice(catalogue::text("profiles.saveFailed").toStdString());
    return;
  }
  reloadProfiles();
  showNotice(catalogue::profileSavedText(QString::fromStdString(name)).toStdString());
}

void AppModel::loadProfile(const SavedProfile& profile) {
  if (!draft_) return;
  const ReconciledProfile fitted = reconcileProfile(profile, installedApps(), *draft_);
  const Layout layout{fitted.dock, fitted.pages, fitted.bank};
  // Nothing to load: no step, no report.
  if (layout == *draft_) return;

  // What the draft holds that the profile leaves out besides the apps named above: non-app items of the Home
  // Screen and apps that sat only in the App Bank.
  std::vector<std::string> leftOut;
  {
    std::set<ItemID> kept;
    for (const auto& item : layout.allItems()) kept.insert(item.id);
    const std::set<std::string> placed = draft_->placedBundleIDs();
    for (const auto& item : draft_->homeScreenItems())
      if ((item.isWebClip() || item.isWidget() || item.isWebApp()) && !kept.count(item.id))
        leftOut.push_back(item.name);
    for (const auto& item : draft_->bank)
      if (item.isApp() && !kept.count(item.id) && !placed.count(*item.bundleID())) leftOut.push_back(item.name);
  }
  if (!applyEdits({edit::Replace{layout}}, catalogue::editLabel({edit::Replace{layout}}).toStdString())) return;
  ProfileReport report;
  report.name = profile.name;
  report.dropped = fitted.droppedNames;
  report.added = fitted.addedNames;
  report.leftOut = std::move(leftOut);
  setProfileReport(std::move(report));
}

void AppModel::reloadProfiles() {
  std::vector<SavedProfile> list;
  profileFiles_.clear();
  for (auto& stored : SavedProfile::loadAllFiles(appFolder_, deviceKey())) {
    list.push_back(std::move(stored.profile));
    profileFiles_.push_back(std::move(stored.file));
  }
  setProfiles(std::move(list));
}

void AppModel::deleteProfile(const SavedProfile& profile) {
  // By the path it was loaded from: a renamed file holds a name whose file stem differs.
  const auto it = std::find(profiles_.begin(), profiles_.end(), profile);
  std::error_code error;
  bool removed = false;
  if (it != profiles_.end()) {
    const auto& file = profileFiles_[static_cast<std::size_t>(it - profiles_.begin())];
    removed = std::filesystem::remove(file, error) && !error;
  }
  reloadProfiles();
  if (!removed) showNotice(catalogue::text("profiles.deleteFailed").toStdString());
}

// ---- Apply and restore -----------------------------------------------------------------------------------------

QCoro::Task<> AppModel::apply() {
  // Writes never overlap.
  if (isRunning(applyPhase_)) co_return;
  if (!service_ || !baseline_ || !draft_ || !canApply()) co_return;
  // An untested real phone is written to only after the user confirmed it in the review.
  const bool untested = !isSample_ && selectedDevice_ &&
                        SupportMatrix::level(*selectedDevice_) == DeviceInfo::SupportLevel::untested;
  if (untested && !untestedConfirmed_) co_return;
  if (auto* real = dynamic_cast<DeviceService*>(service_.get())) real->setAllowUntested(untestedConfirmed_);
  reportedSteps_.clear();
  setApplyPhase(apply_phase::Running{std::nullopt, false});
  setLastWriteWasRestore(false);
  const Layout layout = *draft_;
  const Snapshot baseline = *baseline_;
  // Named: GCC 12 destroys a temporary passed by value to a coroutine twice.
  const Write write = [layout, baseline](DeviceServicing& s, const DeviceServicing::StepProgress& progress) {
    return s.apply(layout, baseline, progress);
  };
  const auto service = service_;
  co_await runWrite(service, write, false);
}

QCoro::Task<> AppModel::restore(const BackupInfo& backup) {
  if (isRunning(applyPhase_)) co_return;
  if (!service_) co_return;
  setShowReview(true);
  setLastWriteWasRestore(true);
  reportedSteps_.clear();
  setApplyPhase(apply_phase::Running{std::nullopt, true});
  // A restore puts back a layout this phone had: an untested phone takes it without a new confirmation, whatever
  // this service allowed before (a new service after a relaunch or reconnect allows nothing). Applies keep their
  // own gate: apply() sets the allowance from the review's confirmation each time.
  if (auto* real = dynamic_cast<DeviceService*>(service_.get())) real->setAllowUntested(true);
  const Write write = [backup](DeviceServicing& s, const DeviceServicing::StepProgress& progress) {
    return s.restore(backup, progress);
  };
  const auto service = service_;
  co_await runWrite(service, write, true);
}

QCoro::Task<> AppModel::runWrite(std::shared_ptr<DeviceServicing> service, Write write, bool restoring) {
  QPointer<AppModel> self(this);
  ApplyResult result;
  auto writeFuture = onWorker([service, write, self] {
      return write(*service, [self](ApplyStep step) {
        // One queued call per report; a report that arrives after the outcome is dropped.
        onGuiThread(self, [step](AppModel& m) {
          if (const auto* running = std::get_if<apply_phase::Running>(&m.applyPhase_)) {
            m.reportedSteps_.push_back(step);
            // Always announced: a repeated step is news to the progress track.
            if (running->step == step) emit m.applyPhaseChanged();
            else m.setApplyPhase(apply_phase::Running{step, running->restoring});
          }
        });
      });
    });
  try {
    result = take(co_await writeFuture);
  } catch (...) {
    if (!self) co_return;
    setApplyPhase(apply_phase::Failed{catalogue::errorText(std::current_exception()).toStdString()});
    co_return;
  }
  if (!self) co_return;
  setApplyPhase(apply_phase::Finished{result});
  const Usage kept = usage_;
  co_await readPhone();
  if (!self) co_return;
  setUsage(kept);
}

void AppModel::openReview() {
  if (!isRunning(applyPhase_)) setApplyPhase(apply_phase::Idle{});
  setShowReview(true);
}

void AppModel::closeReview() {
  setShowReview(false);
  // A running write keeps its phase: the sheet shows it again when it reopens.
  if (!isRunning(applyPhase_)) setApplyPhase(apply_phase::Idle{});
  setUntestedConfirmed(false);
}

}  // namespace gridloom
