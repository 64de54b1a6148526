// AppModel: the device connection and the sample phone: opening either, polling for phones, reading the layout,
// the backups and the icons.
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/app_model_internal.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include <qcoro/qcorofuture.h>

#include "Gridloom/model/page_packing.h"
#include "Gridloom/model/text_catalogue.h"
#include "device/sample_device_service.h"
#include "layout/icon_state_codec.h"
#include "layout/layout_error.h"
#include "layout/sample_data.h"

namespace gridloom {

using namespace app_model_detail;

namespace {

// Icons the phone sends are untrusted: decoded with a size limit, never larger than this on a side.
constexpr int kMaxIconSide = 1024;

// Turns the phone's PNG bytes into an image. It returns a null image when the bytes are empty,
// when the header gives no valid size, when either side is over kMaxIconSide, or when reading
// fails. The size comes from the header before any pixels are decoded, so an oversized icon is
// turned away without its pixels being allocated.
QImage decodeIcon(const Bytes& png) {
  if (png.empty()) return {};
  QByteArray data(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(16);  // megabytes
  const QSize size = reader.size();
  // A 1024 × 1024 icon passes this check, while a 1025 × 10 one returns a null image.
  if (!size.isValid() || size.width() > kMaxIconSide || size.height() > kMaxIconSide) return {};
  QImage image = reader.read();
  return image;
}

}  // namespace

// Maps each id to its symbol name from the sample JSON's "apps" and "widgets" arrays. Any fault in
// the structure discards the whole result and returns an empty map, never a partial one. Such
// faults are a missing key, a list that is not an array, an entry that is not an object, or an id
// or non-null "sf" that is not a string. That is why every entry is checked into entries before
// anything is copied into out. Entries without a symbol are kept there but never reach the map.
std::map<std::string, std::string> AppModel::decodeSampleSymbols(const QByteArray& bytes) {
  std::map<std::string, std::string> out;
  try {
    const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    const auto& apps = json.at("apps");
    const auto& widgets = json.at("widgets");
    if (!apps.is_array() || !widgets.is_array()) return {};
    std::vector<std::pair<std::string, std::optional<std::string>>> entries;
    // Apps are walked before widgets, so when an id has a symbol in both lists, the app's symbol
    // is the one kept.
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

// Reads the "from" and "to" dates of the "activity" object. A missing key, a value that is not a
// string, or a malformed or impossible date on either end yields nullopt for the whole period,
// never a period open at one end.
std::optional<SampleActivity> AppModel::decodeSampleActivity(const QByteArray& bytes) {
  try {
    const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    const auto& activity = json.at("activity");
    auto date = [](const std::string& text) -> std::optional<std::chrono::system_clock::time_point> {
      // yyyy-MM-dd, midnight UTC.
      int y = 0, m = 0, d = 0;
      char dash1 = 0, dash2 = 0;
      // The length check and the two dash checks together force the exact yyyy-MM-dd shape, which
      // sscanf alone would not. Its field widths only cap the digits, so shorter fields would
      // still scan.
      if (text.size() != 10 || std::sscanf(text.c_str(), "%4d%c%2d%c%2d", &y, &dash1, &m, &dash2, &d) != 5 ||
          dash1 != '-' || dash2 != '-')
        return std::nullopt;
      // year_month_day accepts out-of-range values without complaint. The ok() check below is what
      // rejects a month 13, or a day 31 in a 30-day month, before the conversion to sys_days.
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

// Loads the sample resource and turns the model into an editor on it. Parsing comes first, so a
// broken resource only shows a notice and leaves the current connection as it was. Next, polling
// stops and connection_ is bumped, so any pending poll or read of a real phone drops its result.
// After each co_await the coroutine checks that the model still exists and that connection_ is
// still this one, because the user may have connected elsewhere in the meantime.
QCoro::Task<> AppModel::openSample(std::chrono::milliseconds stepDelay) {
  // The QPointer turns null if the model is destroyed while the coroutine is suspended. Every
  // resume checks it before touching any member.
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

  // Cancelling marks the old poll's handle, so a pass still waiting on a worker writes nothing
  // when it resumes.
  pollTask_.cancel();
  setPollTask({});
  // connect(), leaveConnect() and any later openSample all bump connection_, so comparing against
  // this captured value shows whether this open has been overtaken.
  const std::uint64_t connection = ++connection_;
  setIsSample(true);
  setSampleColors(sample->colors);
  // The symbols and the activity period are decoded again from the same raw bytes. Either decoder
  // gives an empty result on failure without stopping the open.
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

  // This reads through the sample service set just above, and that read installs the draft.
  // fitSamplePages then repacks the draft for the chosen sample device.
  co_await readPhone();
  if (!self || connection_ != connection) co_return;
  fitSamplePages();
  setUsage(sample->usage);
  // Orders ids by usage weight from highest to lowest, with ties broken by id ascending. For
  // example, weights c:5, b:2, a:2 give the ranking c, a, b.
  std::vector<std::pair<std::string, double>> weights(usage_.weight.begin(), usage_.weight.end());
  std::stable_sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::vector<std::string> ranking;
  for (const auto& [id, weight] : weights) ranking.push_back(id);
  setRanking(std::move(ranking));
  reloadProfiles();
}

// Repacks each draft page greedily for the current profile. Items are added one at a time. When an
// item would make packPage need more rows than profile.rows, the page so far is closed and that
// item starts the next page. The first item of a page is always taken, even if it overflows on its
// own. Pages are split but never merged, and an empty page stays an empty page.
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
  // When no page changed, the baseline and draft are left exactly as they are.
  if (pages == draft_->pages) return;
  Layout fitted{draft_->dock, std::move(pages), draft_->bank};
  // The fitted layout becomes both the baseline and the draft, so the repacking never shows up as
  // a change in the diff.
  setBaselineLayout(fitted);
  setDraft(std::move(fitted));
}

// Drops all sample state and starts again with a fresh service from the factory. Bumping
// connection_ first makes any openSample or readPhone still in flight discard its result. Polling
// then starts at once and chooses a phone by itself.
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

// Replaces any running poll with a new handle. Each chain of pollPass calls carries its own
// handle, so cancelling the old one stops that chain at its next check. Without a service, nothing
// polls.
void AppModel::startPolling() {
  pollTask_.cancel();
  setPollTask({});
  if (!service_) return;
  TimerHandle poll(std::make_shared<TimerHandle::State>());
  setPollTask(poll);
  pollPass(poll, service_);
}

// Runs one polling pass. It lists the phones, keeps the current selection if its udid is still
// listed and otherwise takes the first listed phone, then asks for that phone's pairing state and
// schedules the next pass after context_.timing.poll. The service is passed in, not read from
// service_, so a chain keeps talking to the service it began with.
QCoro::Task<> AppModel::pollPass(TimerHandle poll, std::shared_ptr<DeviceServicing> service) {
  QPointer<AppModel> self(this);
  if (poll.isCancelled()) co_return;
  auto listFuture = onWorker([service] { return service->devices(); });
  std::vector<DeviceInfo> list = take(co_await listFuture);
  // A poll cancelled while it waited writes nothing: the phone it would describe is no longer the one in use.
  if (!self || poll.isCancelled()) co_return;
  setDevices(list);
  std::optional<DeviceInfo> chosen;
  // For example, with phone B selected, the list [A, B] keeps B, while [A, C] switches to A and an
  // empty list selects none.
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
  // The handle is checked again when the timer fires, because it may have been cancelled during
  // the delay.
  scheduler_->schedule(context_.timing.poll, this, [this, poll, service] {
    if (!poll.isCancelled()) pollPass(poll, service);
  });
}

// Stops polling and bumps connection_, so a read or open still in flight drops its result when it
// resumes.
void AppModel::leaveConnect() {
  pollTask_.cancel();
  setPollTask({});
  ++connection_;
  setMode(AppMode::welcome);
}

// Reads the selected phone and enters the editor only when the read succeeded and left a draft.
// Polling is paused for the read. If the read fails while the connect screen is still showing,
// polling resumes so the phone list keeps updating.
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
    // A real phone has no usage data, so its ranking is the order of the draft itself.
    setRanking(draftRanking());
    reloadProfiles();
  } else if (mode_ == AppMode::connect) {
    startPolling();
  }
}

// Lists each bundle id once, in the order they appear on the home screen: dock first, then the
// pages in order. An id met again keeps its first place. Items in the bank are not included.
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

// Reads with readPhone's default arguments and discards its success flag.
QCoro::Task<> AppModel::readLayout() { co_await readPhone(); }

// Reads the snapshot and decodes it into a layout on a worker. With keepDraft, only the baseline
// is refreshed; otherwise the read replaces the draft. The backup list is then reloaded. The
// function returns true only when the read was used. connection_ tells whether the phone is still
// the one in use. readCount_ tells whether this is still the latest read, and only the latest read
// clears the progress text.
QCoro::Task<bool> AppModel::readPhone(bool keepDraft) {
  QPointer<AppModel> self(this);
  // While an apply is in progress no read starts: the call returns false and sets no error.
  if (isRunning(applyPhase_)) co_return false;
  if (!service_ || !selectedDevice_) {
    setReadError(catalogue::text("error.device.noDevice").toStdString());
    co_return false;
  }
  const std::uint64_t connection = connection_;
  // Suppose read 1 starts and read 2 starts before read 1 ends. When read 1 ends, readCount_ is 2,
  // so read 1 leaves read 2's progress text alone.
  const std::uint64_t readNumber = ++readCount_;
  setReadError(std::nullopt);
  setReadStatus(catalogue::readProgressText("read.layout").toStdString());
  auto service = service_;
  const std::string udid = selectedDevice_->udid;
  std::pair<Snapshot, Layout> read;
  auto readFuture = onWorker([service, udid, self] {
      // The progress callback runs on the worker. Each key is copied into a std::string before it
      // is posted to the GUI thread. The readStatus_ check stops a late message from bringing back
      // text that a finished read has already cleared.
      Snapshot snapshot = service->readSnapshot(udid, [self](std::string_view key) {
        onGuiThread(self, [key = std::string(key)](AppModel& m) {
          if (m.readStatus_) m.setReadStatus(catalogue::readProgressText(key).toStdString());
        });
      });
      // The icon state is decoded on the worker too, so the GUI thread only receives the finished
      // pair.
      Layout layout = IconStateCodec::decode(snapshot.rawIconState, snapshot.installed);
      return std::pair{std::move(snapshot), std::move(layout)};
    });
  try {
    read = take(co_await readFuture);
  } catch (...) {
    if (!self) co_return false;
    // Only a failure on the phone still in use shows an error. A failure on a phone no longer in
    // use is dropped silently.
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
  if (keepDraft)
    refreshBaseline(std::move(read.first), std::move(read.second));
  else
    adoptRead(std::move(read.first), std::move(read.second));
  // The function returns true even if the model goes away during this await, because the layout
  // was already adopted.
  co_await refreshBackups();
  if (!self) co_return true;
  setReadStatus(std::nullopt);
  co_return true;
}

// Replaces the baseline and the draft with a fresh read and resets all editing state tied to the
// old draft. The focused page is kept but clamped into the new range: with 3 pages a focus of 5
// becomes 2, and with 0 pages it becomes 0.
void AppModel::adoptRead(Snapshot snapshot, Layout layout) {
  setBaseline(std::move(snapshot));
  // The layout is copied into the baseline before it is moved into the draft, so both start equal
  // and the diff is empty.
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

// Only the baseline changes, so the kept draft is now compared against what the phone holds now.
// Undo history, selection and preview are left as they are.
void AppModel::refreshBaseline(Snapshot snapshot, Layout layout) {
  setBaseline(std::move(snapshot));
  setBaselineLayout(std::move(layout));
}

// Loads the selected phone's backup list off the GUI thread. Without a service or a selected
// phone, the list is cleared instead.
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

// Fetches each app icon at most once. Nothing is fetched for the sample, without a service or
// phone, when the icon is already cached, or when a request is pending. Nothing here removes the
// id from iconRequests_, so a failed or undecodable icon is not asked for again. The fetch runs in
// a coroutine lambda that is invoked at once and takes its inputs by value, because the caller's
// references may be gone by the time it resumes.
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
    // decodeIcon runs on the worker, so only an image that passed its size checks crosses to the
    // GUI thread.
    auto iconFuture = onWorker([service, bundleID, udid] { return decodeIcon(service->iconPNG(bundleID, udid)); });
    try {
      image = take(co_await iconFuture);
    } catch (...) {
      co_return;  // a failed fetch is final for this icon
    }
    // A null image, from an empty, oversized or unreadable PNG, is never cached.
    if (!self || image.isNull()) co_return;
    self->icons_[bundleID] = std::move(image);
    emit self->iconsChanged();
  }(self, service, bundleID, udid);
}

}  // namespace gridloom
