#pragma once
// Every change the editor makes to a draft, as one value, and the pure function that carries it out.
// An edit keeps the structure sound (named items exist, folders hold only apps, web apps and web clips, page
// indexes name pages); the phone's capacities and rules are the validator's business, so an edit may overfill.
// A failed edit throws LayoutError and changes nothing.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "layout/device_profile.h"
#include "layout/layout_error.h"
#include "layout/model.h"

namespace gridloom {

// Cases in declaration order.
namespace edit {
// To a container at a position (clamped), or at its end without one. The position names a place in the list as
// it was before the item left it.
struct Move {
  ItemID id;
  Container to;
  std::optional<int> index;
  bool operator==(const Move&) const = default;
};
struct Swap {
  ItemID a;
  ItemID b;
  bool operator==(const Swap&) const = default;
};
// A new folder of the listed items, standing where the first one stood. The name is used as given.
struct CreateFolder {
  std::string name;
  std::vector<ItemID> items;
  bool operator==(const CreateFolder&) const = default;
};
struct RenameFolder {
  ItemID id;
  std::string name;
  bool operator==(const RenameFolder&) const = default;
};
// To the end of the App Bank, one after the other.
struct SendToBank {
  std::vector<ItemID> ids;
  bool operator==(const SendToBank&) const = default;
};
// Apps only; they leave the layout for the App Library.
struct SendToLibrary {
  std::vector<ItemID> ids;
  bool operator==(const SendToLibrary&) const = default;
};
struct PlaceFromLibrary {
  InstalledApp app;
  Container to;
  std::optional<int> index;
  bool operator==(const PlaceFromLibrary&) const = default;
};
// An empty page at the clamped position; at the end without one.
struct AddPage {
  std::optional<int> at;
  bool operator==(const AddPage&) const = default;
};
// Its items, folders included, go to the end of the App Bank.
struct DeletePage {
  int page = 0;
  bool operator==(const DeletePage&) const = default;
};
struct MovePage {
  int from = 0;
  int to = 0;
  bool operator==(const MovePage&) const = default;
};
struct Replace {
  Layout layout;
  bool operator==(const Replace&) const = default;
};
}  // namespace edit

using LayoutEdit = std::variant<edit::Move, edit::Swap, edit::CreateFolder, edit::RenameFolder, edit::SendToBank,
                                edit::SendToLibrary, edit::PlaceFromLibrary, edit::AddPage, edit::DeletePage,
                                edit::MovePage, edit::Replace>;

// The layout with the edit carried out; throws LayoutError (itemNotFound, invalidEdit). Folders are tidied after
// every edit: empty folder pages go, and a folder left without pages goes with them. Pages are never removed
// except by deletePage.
Layout applying(const Layout& layout, const LayoutEdit& edit);
// The same in place: the layout changes only when the whole edit succeeds.
void apply(Layout& layout, const LayoutEdit& edit);

}  // namespace gridloom
