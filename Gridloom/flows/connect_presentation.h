#pragma once
// What the connect screen shows for the model's connection state: a pure function, so the whole table of pairing
// states, services, sample mode and device names is tested without a display.
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "Gridloom/style/theme.h"
#include "device/device_model.h"

namespace gridloom {

class AppModel;

// The picture on the drawn phone's screen.
enum class ConnectPhoneScreen { dimmed, lockScreen, trustAlert, checkMark };
// What follows the explanation inside the card.
enum class ConnectAction { none, waiting, readRow };

struct ConnectInputs {
  PairingState pairing;
  bool hasService = false;
  bool isSample = false;
  std::optional<std::string> deviceName;  // the selected device's
  std::optional<std::string> readStatus;
  std::optional<std::string> readError;
  bool operator==(const ConnectInputs&) const = default;

  static ConnectInputs of(const AppModel& model);
};

struct ConnectPresentation {
  QString title;
  QString body;
  std::string symbol;
  AdaptiveColor tint;
  std::array<bool, 3> chipsDone{};  // cable, unlock, trust
  ConnectPhoneScreen screen = ConnectPhoneScreen::dimmed;
  ConnectAction action = ConnectAction::none;
  bool noService = false;  // the "No iPhone found." line
  bool readEnabled = false;
  std::optional<QString> status;  // the status capsule's text, read row only
  std::optional<QString> error;   // the read error at the foot of the card
  bool operator==(const ConnectPresentation&) const = default;
};

ConnectPresentation connectPresentation(const ConnectInputs& in);

}  // namespace gridloom
