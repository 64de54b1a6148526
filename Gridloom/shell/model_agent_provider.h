#pragma once
// The application's answers to the assistant bridge. The request handler calls these on the server's connection
// threads; each question about the model is asked on the GUI thread, where the model lives, while the connection
// thread waits. When the model is gone or the GUI thread does not answer in time, the answer is "nothing loaded".
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "agent/agent_handler.h"

namespace gridloom {

class AppModel;

class ModelAgentProvider final : public AgentDataProvider {
 public:
  // `model` lives on the GUI thread; `version` is this build's version ("0" when empty). The provider keeps a
  // copy of the model's device profile, updated on the GUI thread as the model changes (decision: assistants see
  // the connected device's profile).
  ModelAgentProvider(AppModel& model, QString version,
                     std::chrono::milliseconds answerTimeout = std::chrono::seconds(10));
  ~ModelAgentProvider() override;

  std::optional<Layout> currentLayout() override;
  std::vector<InstalledApp> installedApps() override;
  std::optional<Usage> usage() override;
  std::optional<std::string> deviceName() override;
  std::string appVersion() const override;
  DeviceProfile profile() const override;
  // Layout, usage, apps and profile read in one visit to the GUI thread, so that one request never mixes two
  // states of the model.
  AgentSnapshot snapshot(bool withUsage) override;
  // Status in one visit too: while proposals keep the GUI thread busy, each visit waits its turn.
  AgentStatusFacts statusFacts() override;

  // Runs `body` on the GUI thread with the model while this thread waits. False when the model is gone or the GUI
  // thread did not run it within the timeout. Called on the GUI thread itself, it runs at once.
  bool runOnModel(std::function<void(AppModel&)> body);

  // `read`'s result, computed on the GUI thread; `fallback` when it could not run.
  template <class T, class F>
  T ask(F read, T fallback) {
    auto result = std::make_shared<std::optional<T>>();
    if (!runOnModel([result, read](AppModel& m) { result->emplace(read(m)); }) || !result->has_value())
      return fallback;
    return std::move(**result);
  }

 private:
  QPointer<AppModel> model_;
  QObject* context_;  // lives on the GUI thread; queued questions are dropped with it
  std::string version_;
  std::chrono::milliseconds timeout_;
  // Shared with the GUI thread's updates, which may outlive this provider by a queued call.
  struct ProfileCopy {
    std::mutex lock;
    DeviceProfile profile;
  };
  std::shared_ptr<ProfileCopy> profile_;
};

}  // namespace gridloom
