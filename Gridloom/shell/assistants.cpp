#include "Gridloom/shell/assistants.h"

#include <thread>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/shell/build_info.h"
#include "Gridloom/shell/model_agent_provider.h"
#include "agent/agent_request.h"
#include "agent/agent_server.h"
#include "agent/agent_socket.h"

namespace gridloom {

Assistants::Assistants(std::filesystem::path socketPath, QString version)
    : socketPath_(std::move(socketPath)), version_(std::move(version)) {}

Assistants::~Assistants() = default;

Assistants& Assistants::shared() {
  // Never released: the server ends with the process; its socket file is cleared as stale by the next start.
  static Assistants* assistants = new Assistants(AgentSocket::defaultPath(), buildInfo().value(BuildInfoKey::version));
  return *assistants;
}

bool Assistants::isServing() const { return server_ && server_->isRunning(); }

void Assistants::setEnabled(bool enabled, AppModel& model) {
  if (!enabled) {
    if (!server_) return;
    server_->stop();  // the socket is gone at once
    // Dropped off the GUI thread: a connection still answering may be waiting for this thread to read the model.
    std::thread([server = std::move(server_), provider = std::move(provider_)]() mutable { server.reset(); })
        .detach();
    return;
  }
  if (server_) return;
  provider_ = std::make_shared<ModelAgentProvider>(model, version_);
  // A proposal is in the model's list before its answer goes back to the assistant.
  std::weak_ptr<ModelAgentProvider> weakProvider = provider_;
  AgentHandler handler(provider_, [weakProvider](const Proposal& proposal) {
    if (auto provider = weakProvider.lock())
      provider->runOnModel([proposal](AppModel& m) { m.receiveProposal(proposal); });
  });
  AgentServer::Options options;
  // Status and the other reads are answered while proposals queue, each of which visits the GUI thread.
  options.readsOnly = [](std::string_view line) {
    const auto kind = peekRequestKind(line);
    return kind && readsOnly(*kind);
  };
  server_ = std::make_unique<AgentServer>(
      socketPath_, [handler](std::string_view line) { return handler(line); }, std::move(options));
  try {
    server_->start();
  } catch (const AgentSocket::SocketError& e) {
    if (e.errorCase() == AgentSocket::SocketError::Case::pathTooLong)
      model.showNotice(catalogue::text("assistants.socketTooLong",
                                       {QString::fromStdString(socketPath_.string()), std::int64_t(e.byteCount()),
                                        std::int64_t(AgentSocket::maxPathBytes)})
                           .toStdString());
    else
      model.showNotice(e.description());
  } catch (const std::exception& e) {
    model.showNotice(e.what());
  }
}

}  // namespace gridloom
