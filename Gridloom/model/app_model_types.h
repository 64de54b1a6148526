#pragma once
// The companion values of AppModel: screens, stage arrangements, the apply phase, pending sheets, profile reports,
// drop targets and the inspector's tabs. Plain values with equality where the model compares them.
#include <QRectF>
#include <QUuid>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Gridloom/model/thumb_reach.h"  // PageUsageShares
#include "device/device_model.h"
#include "layout/model.h"

namespace gridloom {

enum class AppMode { welcome, connect, editor };

enum class StageMode { row, focus };
inline constexpr StageMode allStageModes[] = {StageMode::row, StageMode::focus};
std::string_view toString(StageMode mode) noexcept;
std::optional<StageMode> stageModeFromString(std::string_view text) noexcept;

// Progress and outcome of a write to the phone. Cases in order: running, finished, failed, idle.
namespace apply_phase {
struct Running {
  std::optional<ApplyStep> step;  // the last step reported; none until the first report
  bool restoring = false;
  bool operator==(const Running&) const = default;
};
struct Finished {
  ApplyResult result;
  bool operator==(const Finished&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};
struct Idle {
  bool operator==(const Idle&) const = default;
};
}  // namespace apply_phase
using ApplyPhase = std::variant<apply_phase::Running, apply_phase::Finished, apply_phase::Failed, apply_phase::Idle>;
inline bool isRunning(const ApplyPhase& phase) { return std::holds_alternative<apply_phase::Running>(phase); }

// A new folder waiting for its name. Deliberately without equality: every assignment is news to the sheet.
struct FolderDraft {
  QUuid id = QUuid::createUuid();
  std::vector<ItemID> items;
  std::string name;
};

// A pending move sheet. Without equality, like FolderDraft.
struct MoveRequest {
  QUuid id = QUuid::createUuid();
  std::vector<ItemID> items;
  bool toFolder = false;
};

// The outcome of loading a profile, shown as a sheet.
struct ProfileReport {
  QUuid id = QUuid::createUuid();
  std::string name;
  std::vector<std::string> dropped;  // apps of the profile no longer installed
  std::vector<std::string> added;    // apps of the Home Screen the profile lacks, now in the App Bank
  // Items of the draft the profile leaves out besides those apps: web clips, widgets and web apps of the Home
  // Screen, and apps that sat only in the App Bank.
  std::vector<std::string> leftOut;
  bool operator==(const ProfileReport&) const = default;
};

// What lies under the pointer during a drag. Cases in order: item, container, pageHeader, bank, library.
namespace drop_target {
struct Item {
  ItemID id;
  bool operator==(const Item&) const = default;
};
struct InContainer {
  Container container;
  bool operator==(const InContainer&) const = default;
};
struct PageHeader {
  int page = 0;
  bool operator==(const PageHeader&) const = default;
};
struct Bank {
  bool operator==(const Bank&) const = default;
};
struct Library {
  bool operator==(const Library&) const = default;
};
}  // namespace drop_target
using DropTarget = std::variant<drop_target::Item, drop_target::InContainer, drop_target::PageHeader,
                                drop_target::Bank, drop_target::Library>;

// The period the sample's launch counts cover: midnight UTC of each date.
struct SampleActivity {
  std::chrono::system_clock::time_point from;
  std::chrono::system_clock::time_point to;
};


}  // namespace gridloom
