#pragma once
// The drag probe's log texts, as plain functions of values: booleans, points, name lists, page names and the
// engine's state in one line.
#include <QPointF>
#include <optional>
#include <string>
#include <vector>

#include "Gridloom/model/app_model_types.h"
#include "layout/model.h"

namespace gridloom {

std::string probeBool(bool value);
// "(x, y)", each the shortest decimal that reads back as the same double, with at least one digit after the
// point: (300.0, 12.5).
std::string probePoint(const QPointF& point);
// ["a", "b"]; [] when empty.
std::string probeNameList(const std::vector<std::string>& names);
// The names of every item on that page joined with ","; empty for an empty or missing page or no draft.
std::string probePageNames(const std::optional<Layout>& draft, int page);
// The apps of a page, in page order; other kinds are left out.
std::vector<HomeItem> probeApps(const Page& page);
// A drop target's debugging form: item(<raw id>), container(page(1)), container(folder(<raw id>, 0)),
// container(dock), container(bank), pageHeader(2), bank, library.
std::string probeTargetText(const DropTarget& target);
// "hover=<target or -> preview=<bool> armed=<raw id or ->".
std::string probeStateText(const std::optional<DropTarget>& hover, bool preview, const std::optional<ItemID>& armed);

}  // namespace gridloom
