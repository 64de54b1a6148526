#pragma once
// How one validation problem is listed: its wording, its fix, and whether it blocks Apply (icon and colours follow).
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "Gridloom/inspector/diff_lines.h"
#include "Gridloom/style/theme.h"
#include "layout/layout_validator.h"

namespace gridloom {

struct ProblemRow {
  QString message;
  std::optional<QString> fix;
  bool blocks = true;
  QString symbol;             // "xmark.octagon.fill" when it blocks, else "exclamationmark.triangle.fill"
  AdaptiveColor iconColor;    // danger when it blocks, else warning
  AdaptiveColor messageColor;  // danger when it blocks, else ink
  bool operator==(const ProblemRow&) const = default;
};

// One row per problem, in list order. `folderPageCapacity` is the apps a folder page holds on the device in use.
std::vector<ProblemRow> problemRows(const std::vector<LayoutValidator::Problem>& problems, const NameLookup& itemName,
                                    std::int64_t folderPageCapacity);

}  // namespace gridloom
