/*
 * Maps each validation problem to its catalogue wording and fix, then picks the symbol and colours
 * from whether it blocks. A blocking row uses danger for both icon and text; any other row uses a
 * warning icon and ink text.
 */
#include "Gridloom/inspector/problem_row.h"

#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

std::vector<ProblemRow> problemRows(const std::vector<LayoutValidator::Problem>& problems, const NameLookup& itemName,
                                    std::int64_t folderPageCapacity) {
  std::vector<ProblemRow> rows;
  rows.reserve(problems.size());
  for (const auto& problem : problems) {
    const catalogue::ProblemText text = catalogue::problemText(problem, itemName, folderPageCapacity);
    const bool blocks = isBlocking(problem);
    rows.push_back({text.message, text.fix, blocks,
                    blocks ? QStringLiteral("xmark.octagon.fill") : QStringLiteral("exclamationmark.triangle.fill"),
                    blocks ? Theme::danger : Theme::warning, blocks ? Theme::danger : Theme::ink});
  }
  return rows;
}

}  // namespace gridloom
