/*
 * Bridges assistant requests on connection threads to the model on its own thread: a context
 * object living there receives each question as a queued call while the caller blocks on a future
 * with a timeout, and ask turns that into typed reads with a fallback. The device profile alone is
 * a mutex-guarded copy, refreshed on the model's thread by four model signals, so profile() never
 * waits on that thread.
 */
#include "Gridloom/shell/model_agent_provider.h"

#include <QCoreApplication>
#include <QThread>
#include <future>

#include "Gridloom/model/app_model.h"

namespace gridloom {

namespace {

// What the assistant may see of the model, read on the model's thread.
std::optional<Usage> sharedUsage(const AppModel& m) {
  if (std::holds_alternative<Usage::None>(m.usage().source)) return std::nullopt;
  return m.usage();
}

std::optional<std::string> selectedName(const AppModel& m) {
  if (!m.selectedDevice()) return std::nullopt;
  return m.selectedDevice()->name;
}

}  // namespace

ModelAgentProvider::ModelAgentProvider(AppModel& model, QString version, std::chrono::milliseconds answerTimeout)
    : model_(&model),
      context_(new QObject),
      version_(version.isEmpty() ? std::string("0") : version.toStdString()),
      timeout_(answerTimeout),
      profile_(std::make_shared<ProfileCopy>()) {
  // context_ has no parent. After the move, calls queued to it and slots connected with it as
  // receiver run on the model's thread.
  context_->moveToThread(model.thread());
  profile_->profile = model.deviceProfile();
  // It captures the shared copy and the guarded model, not this. The profile is read before
  // locking, so the lock is held only for the assignment.
  const auto keep = [copy = profile_, m = model_] {
    if (!m) return;
    const DeviceProfile profile = m->deviceProfile();
    const std::lock_guard lock(copy->lock);
    copy->profile = profile;
  };
  for (auto signal : {&AppModel::derivedChanged, &AppModel::baselineChanged, &AppModel::isSampleChanged,
                      &AppModel::sampleDeviceChanged})
    QObject::connect(&model, signal, context_, keep);
}

ModelAgentProvider::~ModelAgentProvider() {
  // Questions still queued for the GUI thread are dropped with their context; their askers get the fallback.
  if (QThread::currentThread() == context_->thread()) delete context_;
  else context_->deleteLater();
}

bool ModelAgentProvider::runOnModel(std::function<void(AppModel&)> body) {
  // A queued call that this thread waits for could not run until the wait ends, so the body runs
  // inline here.
  if (QThread::currentThread() == context_->thread()) {
    if (!model_) return false;
    body(*model_);
    return true;
  }
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> ran = done->get_future();
  QPointer<AppModel> model = model_;
  QMetaObject::invokeMethod(
      context_,
      [done, model, body = std::move(body)] {
        if (model) body(*model);
        done->set_value(static_cast<bool>(model));
      },
      Qt::QueuedConnection);
  // On a timeout the call stays queued and may still run later, so body must own what it writes,
  // as ask's shared result does.
  if (ran.wait_for(timeout_) != std::future_status::ready) return false;
  // A context deleted before the call runs destroys the promise unset, which makes the future
  // ready with a broken_promise error.
  try {
    return ran.get();
  } catch (const std::future_error&) {  // dropped with its context
    return false;
  }
}

std::optional<Layout> ModelAgentProvider::currentLayout() {
  return ask<std::optional<Layout>>([](AppModel& m) { return m.draft(); }, std::nullopt);
}

std::vector<InstalledApp> ModelAgentProvider::installedApps() {
  return ask<std::vector<InstalledApp>>([](AppModel& m) { return m.installedApps(); }, {});
}

std::optional<Usage> ModelAgentProvider::usage() {
  return ask<std::optional<Usage>>([](AppModel& m) { return sharedUsage(m); }, std::nullopt);
}

std::optional<std::string> ModelAgentProvider::deviceName() {
  return ask<std::optional<std::string>>([](AppModel& m) { return selectedName(m); }, std::nullopt);
}

AgentSnapshot ModelAgentProvider::snapshot(bool withUsage) {
  return ask<AgentSnapshot>(
      [withUsage](AppModel& m) {
        AgentSnapshot now;
        now.layout = m.draft();
        // No layout leaves the rest empty. Asked-for usage that is missing leaves apps and profile
        // empty.
        if (!now.layout) return now;
        if (withUsage) {
          now.usage = sharedUsage(m);
          if (!now.usage) return now;
        }
        now.installedApps = m.installedApps();
        now.profile = m.deviceProfile();
        return now;
      },
      AgentSnapshot{});
}

AgentStatusFacts ModelAgentProvider::statusFacts() {
  return ask<AgentStatusFacts>(
      [](AppModel& m) {
        AgentStatusFacts facts;
        if (const auto usage = sharedUsage(m)) facts.usageSource = usage->source;
        facts.deviceName = selectedName(m);
        facts.layoutLoaded = m.draft().has_value();
        return facts;
      },
      AgentStatusFacts{});
}

std::string ModelAgentProvider::appVersion() const { return version_; }

DeviceProfile ModelAgentProvider::profile() const {
  const std::lock_guard lock(profile_->lock);
  return profile_->profile;
}

}  // namespace gridloom
