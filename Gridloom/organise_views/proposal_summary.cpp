/*
 * Summarises an arrangement against the draft: a diff gives the change count, and with usage data,
 * swipe estimates give a relative change. summaryBasis copies what this reads once, so
 * summariseProposal can run on another thread; the model overload reads the model directly.
 */
#include "Gridloom/organise_views/proposal_summary.h"

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "layout/layout_diff.h"

namespace gridloom {

namespace {

// `draftSwipes` is read only with a draft and usage data.
ProposalSummary summarise(const std::optional<Layout>& draft, const Usage& usage, double draftSwipes,
                          const Layout& layout) {
  ProposalSummary out;
  // Without a draft the defaults stand: same, no changes, no swipe text.
  if (!draft) return out;
  const LayoutDiff diff(*draft, layout);
  out.same = diff.isEmpty();
  out.changes = std::int64_t(diff.moves.size() + diff.foldersCreated.size() + diff.foldersRemoved.size());
  if (std::holds_alternative<Usage::None>(usage.source)) return out;
  const double after = SwipeEstimate::estimate(layout, usage).swipes;
  if (draftSwipes > 0) {
    // Relative change: a draft of 200 swipes and 190 after gives -0.05, below -0.005, so
    // fewerSwipes.
    const double change = (after - draftSwipes) / draftSwipes;
    out.swipeText = catalogue::swipeChangeText(change);
    out.fewerSwipes = change < -0.005;
  } else {
    // A draft estimate of zero or less gives no ratio to show.
    out.swipeText = catalogue::swipeChangeText(std::nullopt);
  }
  return out;
}

bool hasEstimate(const AppModel& model) {
  return model.draft() && !std::holds_alternative<Usage::None>(model.usage().source);
}

}  // namespace

std::shared_ptr<const SummaryBasis> summaryBasis(const AppModel& model) {
  auto basis = std::make_shared<SummaryBasis>();
  basis->draft = model.draft();
  // Without an estimate, usage and draftSwipes stay at their defaults.
  if (!hasEstimate(model)) return basis;
  basis->usage = model.usage();
  basis->draftSwipes = model.draftEstimate()->swipes;
  return basis;
}

ProposalSummary summariseProposal(const SummaryBasis& basis, const Layout& layout) {
  return summarise(basis.draft, basis.usage, basis.draftSwipes, layout);
}

ProposalSummary summariseProposal(const AppModel& model, const Layout& layout) {
  // The model keeps the draft's estimate: each card computes only its own.
  return summarise(model.draft(), model.usage(), hasEstimate(model) ? model.draftEstimate()->swipes : 0, layout);
}

}  // namespace gridloom
