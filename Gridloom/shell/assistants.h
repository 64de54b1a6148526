#pragma once
// The one switch of the assistant server: on makes a server over the model and starts it on the socket; off stops
// and drops it. A start that fails (socket path too long, another instance serving, folder not private) shows its
// reason as the model's notice and keeps the failed server, so the next "off" drops it and "on" tries anew.
// Another instance's socket is never removed: the server removes only a socket it listened on or a stale one.
#include <QPointer>
#include <QString>
#include <filesystem>
#include <memory>

namespace gridloom {

class AgentServer;
class AppModel;
class ModelAgentProvider;

class Assistants {
 public:
  explicit Assistants(std::filesystem::path socketPath, QString version);
  ~Assistants();

  // The process's switch, on the default socket path.
  static Assistants& shared();

  // GUI thread only.
  void setEnabled(bool enabled, AppModel& model);
  bool hasServer() const { return server_ != nullptr; }
  bool isServing() const;
  const std::filesystem::path& socketPath() const { return socketPath_; }

 private:
  std::filesystem::path socketPath_;
  QString version_;
  std::shared_ptr<ModelAgentProvider> provider_;
  std::unique_ptr<AgentServer> server_;
};

}  // namespace gridloom
