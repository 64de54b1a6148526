#pragma once
// What a proposal card says about an arrangement against the current draft: the tray and the gallery read it each
// time they draw.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "layout/model.h"
#include "layout/usage.h"

namespace gridloom {

class AppModel;

struct ProposalSummary {
  bool same = true;           // no draft, or no difference from it
  std::int64_t changes = 0;   // moves plus folders created and removed
  std::optional<QString> swipeText;  // none without a draft or without usage data
  bool fewerSwipes = false;   // the swipes drop by more than half a percent
};

// What a summary reads of the model, copied once on the GUI thread so that summaries can be made on any thread.
struct SummaryBasis {
  std::optional<Layout> draft;
  Usage usage;
  double draftSwipes = 0;
};

std::shared_ptr<const SummaryBasis> summaryBasis(const AppModel& model);
ProposalSummary summariseProposal(const SummaryBasis& basis, const Layout& layout);
ProposalSummary summariseProposal(const AppModel& model, const Layout& layout);

}  // namespace gridloom
