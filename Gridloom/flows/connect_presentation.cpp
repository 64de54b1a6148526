/*
 * Builds what the connect screen shows from the model. ConnectInputs::of copies the pairing state,
 * whether a service exists, the sample flag, the selected device's name and the read status and
 * error into one comparable value. connectPresentation then maps that value to the card's texts,
 * badge symbol and tint, the three step chips, the phone's picture and the card's action. Neither
 * keeps state, so the view calls both again after each model change.
 */
#include "Gridloom/flows/connect_presentation.h"

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

ConnectInputs ConnectInputs::of(const AppModel& model) {
  ConnectInputs in;
  in.pairing = model.pairing();
  in.hasService = model.service() != nullptr;
  in.isSample = model.isSample();
  if (model.selectedDevice()) in.deviceName = model.selectedDevice()->name;
  in.readStatus = model.readStatus();
  in.readError = model.readError();
  return in;
}

ConnectPresentation connectPresentation(const ConnectInputs& in) {
  using C = PairingState::Case;
  const C c = in.pairing.stateCase();
  ConnectPresentation out;
  out.title = catalogue::connectTitle(in.pairing);
  std::optional<QString> name;
  if (in.deviceName) name = QString::fromStdString(*in.deviceName);
  out.body = catalogue::connectBody(in.pairing, name);
  switch (c) {
    case C::notConnected: out.symbol = "cable.connector"; out.tint = Theme::accent; break;
    case C::locked: out.symbol = "lock.fill"; out.tint = Theme::warning; break;
    case C::trustPending: out.symbol = "hand.tap.fill"; out.tint = Theme::accent; break;
    case C::userDenied: out.symbol = "lock.slash.fill"; out.tint = Theme::danger; break;
    case C::paired: out.symbol = "checkmark.circle.fill"; out.tint = Theme::success; break;
    case C::chargeOnlyCable: out.symbol = "bolt.slash.fill"; out.tint = Theme::warning; break;
    case C::error: out.symbol = "exclamationmark.triangle.fill"; out.tint = Theme::danger; break;
  }
  // The step chips are cable, unlock and trust. Cable counts as done in every state except not
  // connected and charge-only cable, unlock once trust is pending, paired or denied, and trust
  // only when paired. For example, locked gives {true, false, false} and userDenied gives {true,
  // true, false}.
  out.chipsDone = {c != C::notConnected && c != C::chargeOnlyCable,
                   c == C::trustPending || c == C::paired || c == C::userDenied, c == C::paired};
  switch (c) {
    case C::locked:
    case C::userDenied: out.screen = ConnectPhoneScreen::lockScreen; break;
    case C::trustPending: out.screen = ConnectPhoneScreen::trustAlert; break;
    case C::paired: out.screen = ConnectPhoneScreen::checkMark; break;
    default: out.screen = ConnectPhoneScreen::dimmed; break;
  }
  // Paired always shows the read row. Otherwise the waiting capsule needs a real service outside
  // sample mode, and with neither the action stays none.
  const bool live = in.hasService && !in.isSample;
  if (c == C::paired)
    out.action = ConnectAction::readRow;
  else if (live)
    out.action = ConnectAction::waiting;
  // Even with a service present, sample mode counts as not live, so a not-connected sample screen
  // still shows the no-service line.
  out.noService = c == C::notConnected && !live;
  // A present read status disables the button, and its text goes to the status capsule next to it.
  // Outside the read row the status is dropped.
  out.readEnabled = out.action == ConnectAction::readRow && !in.readStatus;
  if (out.action == ConnectAction::readRow && in.readStatus) out.status = QString::fromStdString(*in.readStatus);
  // The error is passed on in every pairing state, not only beside the read row.
  if (in.readError) out.error = QString::fromStdString(*in.readError);
  return out;
}

}  // namespace gridloom
