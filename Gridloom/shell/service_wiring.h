#pragma once
// The model of a normal run wired to the real services, and the inert model of headless runs.
#include <memory>

namespace gridloom {

class AppModel;

// A USB device service per connection; "Check for Updates…" asks the updater; the assistants toggle switches the
// assistant server.
std::unique_ptr<AppModel> makeLiveModel();
// No device layer; hooks that do nothing.
std::unique_ptr<AppModel> makeHeadlessModel();

// A stored "aiAssistantsEnabled" = true starts the server at launch, so the toggle never shows on while nothing
// serves.
void startAssistantsIfEnabled(AppModel& model);

}  // namespace gridloom
