#include "Gridloom/organise_views/proposal_summary.h"

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "layout/layout_diff.h"
#include "layout/usage.h"

namespace gridloom {

ProposalSummary summariseProposal(const AppModel& model, const Layout& layout) {
  ProposalSummary out;
  const auto& draft = model.draft();
  if (!draft) return out;
  const LayoutDiff diff(*draft, layout);
  out.same = diff.isEmpty();
  out.changes = std::int64_t(diff.moves.size() + diff.foldersCreated.size() + diff.foldersRemoved.size());
  if (std::holds_alternative<Usage::None>(model.usage().source)) return out;
  // The model keeps the draft's estimate: each card computes only its own.
  const double before = model.draftEstimate()->swipes;
  const double after = SwipeEstimate::estimate(layout, model.usage()).swipes;
  if (before > 0) {
    const double change = (after - before) / before;
    out.swipeText = catalogue::swipeChangeText(change);
    out.fewerSwipes = change < -0.005;
  } else {
    out.swipeText = catalogue::swipeChangeText(std::nullopt);
  }
  return out;
}

}  // namespace gridloom
