/*
 * Tests Assistants, which serves the live AppModel to agent clients over a Unix socket, and
 * ModelAgentProvider, which answers those clients from the model. Answers are produced on the GUI
 * thread, so the helpers send requests from a worker thread through std::async while the test
 * thread keeps processing events; otherwise the reply would never arrive. Fixture puts the socket
 * under a short /tmp folder and pairs a headless model with an Assistants reporting version 1.0.0.
 * Start failures are reported through the model's notice, and a stored QSettings flag decides
 * whether the server starts at launch.
 */
#include "Gridloom/shell/assistants.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <fstream>
#include <future>
#include <qcoro/qcorotask.h>

#include "Gridloom/model/app_model.h"
#include "Gridloom/shell/model_agent_provider.h"
#include "Gridloom/shell/service_wiring.h"
#include "agent/agent_client.h"
#include "agent/agent_request.h"
#include "agent/layout_dto.h"
#include "tests/wait_until.h"

namespace gridloom {
namespace {

// Sends one line from another thread while this (GUI) thread keeps answering the server's questions.
std::string sendLine(const std::filesystem::path& socket, const std::string& line) {
  // The lambda captures by value, so the thread holds its own copies. Exceptions are turned into
  // text so a failed exchange shows up in the assertion message instead of being rethrown by get.
  auto answer = std::async(std::launch::async, [socket, line] {
    try {
      return AgentClient::exchange(socket.string(), line + "\n", 10).encode();
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
  });
  // Each pass processes events for up to 5 ms so the server can answer on this thread.
  while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return answer.get();
}

struct Fixture {
  // A short /tmp template keeps the socket path under the length limit checked below.
  QTemporaryDir folder{"/tmp/gl-assist-XXXXXX"};
  std::filesystem::path socket = std::filesystem::path(folder.path().toStdString()) / "run" / "agent.sock";
  std::unique_ptr<AppModel> model = makeHeadlessModel();
  Assistants assistants{socket, "1.0.0"};
  void openSample() { QCoro::waitFor(model->openSample(std::chrono::milliseconds(0))); }
};

TEST(Assistants, ServeTheLiveModelAndDeliverProposals) {
  Fixture f;
  f.assistants.setEnabled(true, *f.model);
  ASSERT_TRUE(f.assistants.isServing()) << f.model->notice().value_or("");
  // Before a sample is open, status reports no layout.
  EXPECT_NE(sendLine(f.socket, R"({"id":1,"type":"status"})").find("\"layoutLoaded\":false"), std::string::npos);

  f.openSample();
  const std::string status = sendLine(f.socket, R"({"id":2,"type":"status"})");
  EXPECT_NE(status.find("\"layoutLoaded\":true"), std::string::npos) << status;
  EXPECT_NE(status.find("\"version\":\"1.0.0\""), std::string::npos) << status;

  Layout candidate = *f.model->draft();
  ASSERT_GE(candidate.pages.at(0).size(), 2u);
  // Swapping the first two items makes the proposed layout differ from the draft.
  std::swap(candidate.pages[0][0], candidate.pages[0][1]);
  const AgentRequestEnvelope propose{
      3, request::Propose{LayoutDTO::from(candidate.dock, candidate.pages, true), {"Busy apps first"}, "Test"}};
  const std::string answer = sendLine(f.socket, propose.encode());
  EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
  // The proposal is already recorded when the reply arrives.
  ASSERT_EQ(f.model->proposals().size(), 1u);  // in the model before the answer went back
  EXPECT_TRUE(f.model->draft().has_value());
  EXPECT_NE(*f.model->draft(), candidate);  // assistants never change the draft

  // Enabling twice must not start a second server.
  f.assistants.setEnabled(true, *f.model);  // on twice: one server
  EXPECT_TRUE(f.assistants.isServing());
  f.assistants.setEnabled(false, *f.model);
  // Disabling drops the server and removes the socket file it made.
  EXPECT_FALSE(f.assistants.hasServer());
  EXPECT_FALSE(std::filesystem::exists(f.socket));
  f.assistants.setEnabled(false, *f.model);  // off twice: nothing
}

TEST(Assistants, FailedStartShowsWhyKeepsTheServerAndLeavesOthersFilesAlone) {
  Fixture f;
  std::filesystem::create_directories(f.socket.parent_path());
  ::chmod(f.socket.parent_path().c_str(), 0700);
  // A regular file already sits where the socket should go.
  std::ofstream(f.socket) << "not a socket";
  f.assistants.setEnabled(true, *f.model);
  // The start fails, but the server object is kept and the reason goes to the notice.
  EXPECT_TRUE(f.assistants.hasServer());
  EXPECT_FALSE(f.assistants.isServing());
  EXPECT_TRUE(f.model->notice().has_value());
  f.assistants.setEnabled(false, *f.model);
  // The file was not created by the server, so disabling leaves it alone.
  EXPECT_TRUE(std::filesystem::is_regular_file(f.socket));  // not ours: never removed

  // A second instance never takes over a live server's socket.
  Fixture other;
  other.assistants.setEnabled(true, *other.model);
  ASSERT_TRUE(other.assistants.isServing());
  // This second Assistants targets the socket that other's server is live on, and it reports to
  // f.model.
  Assistants second(other.socket, "1.0.0");
  second.setEnabled(true, *f.model);
  EXPECT_FALSE(second.isServing());
  EXPECT_EQ(f.model->notice(), "another instance is already serving this socket");
  second.setEnabled(false, *f.model);
  // The first server still answers after the second gave up.
  EXPECT_NE(sendLine(other.socket, R"({"id":1,"type":"status"})").find("\"ok\":true"), std::string::npos);

  Fixture tooLong;
  // The path is 5 bytes of "/tmp/", 120 of x and 11 of "/agent.sock", 136 bytes in all, above the
  // 103-byte limit named in the notice.
  const auto longSocket = std::filesystem::path("/tmp") / std::string(120, 'x') / "agent.sock";
  Assistants longPath(longSocket, "1");
  longPath.setEnabled(true, *tooLong.model);
  // Names the path, its length and the limit.
  const std::string notice = tooLong.model->notice().value_or("");
  EXPECT_NE(notice.find(longSocket.string()), std::string::npos) << notice;
  EXPECT_NE(notice.find("is 136 bytes long, more than the 103 bytes"), std::string::npos) << notice;
}

// Asks from a connection thread while this (GUI) thread answers.
template <typename Ask>
auto askedFromAnotherThread(Ask ask) {
  auto taken = std::async(std::launch::async, ask);
  // pumpUntil keeps processing events until the worker's call returns.
  testing::pumpUntil([&] { return taken.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
  return taken.get();
}

TEST(Assistants, ProviderSnapshotAndStatusAreTheModelOfOneMoment) {
  Fixture f;
  auto provider = std::make_shared<ModelAgentProvider>(*f.model, "");
  EXPECT_FALSE(provider->snapshot(false).layout.has_value());
  const AgentStatusFacts before = provider->statusFacts();
  EXPECT_FALSE(before.layoutLoaded);
  EXPECT_FALSE(before.usageSource.has_value());
  f.openSample();
  const AgentSnapshot now = askedFromAnotherThread([provider] { return provider->snapshot(true); });
  EXPECT_EQ(now.layout, f.model->draft());
  EXPECT_EQ(now.installedApps, f.model->installedApps());
  EXPECT_EQ(now.profile, f.model->deviceProfile());
  // Usage is present exactly when the model's usage source is not Usage::None.
  EXPECT_EQ(now.usage.has_value(), !std::holds_alternative<Usage::None>(f.model->usage().source));

  const AgentStatusFacts status = askedFromAnotherThread([provider] { return provider->statusFacts(); });
  EXPECT_TRUE(status.layoutLoaded);
  EXPECT_EQ(status.usageSource, std::optional(f.model->usage().source));
  EXPECT_EQ(status.deviceName, provider->deviceName());
}

TEST(Assistants, ProviderAnswersWithoutAModelAndKeepsTheDeviceProfile) {
  auto model = makeHeadlessModel();
  auto provider = std::make_shared<ModelAgentProvider>(*model, "", std::chrono::milliseconds(50));
  EXPECT_EQ(provider->appVersion(), "0");
  EXPECT_FALSE(provider->currentLayout().has_value());
  EXPECT_TRUE(provider->installedApps().empty());
  EXPECT_FALSE(provider->usage().has_value());
  EXPECT_FALSE(provider->deviceName().has_value());
  EXPECT_EQ(provider->profile(), model->deviceProfile());

  // Asked from another thread while nobody runs the GUI loop: the fallback after the time-out, no hang.
  auto answer = std::async(std::launch::async, [provider] { return provider->currentLayout().has_value(); });
  EXPECT_FALSE(answer.get());
  // Once the model is destroyed, the provider still answers, with no device name.
  model.reset();
  EXPECT_FALSE(std::async(std::launch::async, [provider] { return provider->deviceName().has_value(); }).get());
}

TEST(Assistants, StoredSettingStartsTheServerAtLaunch) {
  auto model = makeHeadlessModel();
  QList<bool> calls;
  model->hooks().assistantsChanged = [&calls](bool on) { calls << on; };
  // A stored false causes no call. A stored true causes exactly one, with true. The key is removed
  // afterwards so it does not leak into other tests.
  QSettings().setValue("aiAssistantsEnabled", false);
  startAssistantsIfEnabled(*model);
  EXPECT_TRUE(calls.isEmpty());
  QSettings().setValue("aiAssistantsEnabled", true);
  startAssistantsIfEnabled(*model);
  EXPECT_EQ(calls, QList<bool>{true});
  QSettings().remove("aiAssistantsEnabled");
}

}  // namespace
}  // namespace gridloom
