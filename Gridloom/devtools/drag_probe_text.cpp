/*
 * Text forms for the drag probe's log lines, each a pure function of its arguments. probePoint
 * builds on a shortest round-trip decimal writer. probeTargetText and probeStateText share a
 * private printer for containers, so one engine state fits on one line.
 */
#include "Gridloom/devtools/drag_probe_text.h"

#include <charconv>

namespace gridloom {

std::string probeBool(bool value) { return value ? "true" : "false"; }

namespace {
// std::to_chars with no format gives the shortest text that reads back as the same double. 300
// gives "300", which becomes "300.0". 12.5 and 1e+20 stay as they are. 64 characters hold any such
// text.
std::string shortestDecimal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // nan and inf stay as they are
  return text;
}

std::string containerText(const Container& container) {
  // Alternatives are tested in this order. Any alternative other than page, folder or dock prints
  // as "bank".
  if (const auto* page = std::get_if<container::PageAt>(&container)) return "page(" + std::to_string(page->index) + ")";
  if (const auto* folder = std::get_if<container::Folder>(&container))
    return "folder(" + folder->id.raw() + ", " + std::to_string(folder->page) + ")";
  if (std::holds_alternative<container::Dock>(container)) return "dock";
  return "bank";
}
}  // namespace

std::string probePoint(const QPointF& point) {
  return "(" + shortestDecimal(point.x()) + ", " + shortestDecimal(point.y()) + ")";
}

std::string probeNameList(const std::vector<std::string>& names) {
  std::string text = "[";
  // The first name gets no leading comma. {"a", "b"} becomes ["a", "b"], and an empty vector gives
  // [].
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
  return text + "]";
}

std::string probePageNames(const std::optional<Layout>& draft, int page) {
  // The page is checked against the draft's page count as an int, so a negative page or one past
  // the end gives an empty string.
  if (!draft || page < 0 || page >= static_cast<int>(draft->pages.size())) return {};
  std::string text;
  bool first = true;
  for (const HomeItem& item : draft->pages[static_cast<std::size_t>(page)]) {
    // Names are joined with a bare comma and no space. A page holding items named A and B gives
    // "A,B".
    if (!first) text += ',';
    text += item.name;
    first = false;
  }
  return text;
}

std::vector<HomeItem> probeApps(const Page& page) {
  std::vector<HomeItem> apps;
  for (const HomeItem& item : page)
    if (item.isApp()) apps.push_back(item);
  return apps;
}

std::string probeTargetText(const DropTarget& target) {
  // Each alternative gets its own form, and anything not matched above prints as "library". A
  // container target nests containerText, for example container(folder(<raw id>, 0)).
  if (const auto* item = std::get_if<drop_target::Item>(&target)) return "item(" + item->id.raw() + ")";
  if (const auto* in = std::get_if<drop_target::InContainer>(&target))
    return "container(" + containerText(in->container) + ")";
  if (const auto* header = std::get_if<drop_target::PageHeader>(&target))
    return "pageHeader(" + std::to_string(header->page) + ")";
  if (std::holds_alternative<drop_target::Bank>(target)) return "bank";
  return "library";
}

std::string probeStateText(const std::optional<DropTarget>& hover, bool preview, const std::optional<ItemID>& armed) {
  return "hover=" + (hover ? probeTargetText(*hover) : std::string("-")) + " preview=" + probeBool(preview) +
         " armed=" + (armed ? armed->raw() : std::string("-"));
}

}  // namespace gridloom
