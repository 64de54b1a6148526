#pragma once
// ProposalsTray: the suggestions tray, a row of cards for the proposals waiting in AppModel::proposals(), newest
// first, each with Discard and Use This.
//
// Hosting: `new ProposalsTray(model, canvas)` placed above the canvas stage. It draws its own glass panel and
// margins and shows itself only while the model has proposals and the Organise gallery is not shown
// (`ProposalsTray::wanted(model)`), so the host needs no open/close calls: `open()` and `close()` exist only to let a
// host force it hidden (close) or back to following the model (open). Its height is its sizeHint().
//
// A flood of proposals must not hold up the window, so a new proposal costs the same whatever the number before it:
// the row keeps one entry per proposal but card widgets only for those in or near view (a card leaving the view is
// filled again for one coming in), brought up to date in one pass once the events waiting are handled, however many
// proposals came. A card's summary (its diff and swipe estimate) is computed off the GUI thread, once per draft, and
// fills the card in when it arrives; a summary for a card since dismissed or for an earlier draft is dropped.
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Gridloom/organise_views/proposal_summary.h"
#include "Gridloom/style/theme.h"
#include "layout/organiser.h"

class QLabel;
class QScrollArea;
class QThreadPool;

namespace gridloom {

class AppModel;
class ProposalCard;
class CardRow;

class ProposalsTray : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCardWidth = 440;
  static constexpr int kCardSpacing = 12;

  // Summaries run on `pool` (the global pool when none).
  explicit ProposalsTray(AppModel& model, QWidget* parent = nullptr, QThreadPool* pool = nullptr);

  static bool wanted(const AppModel& model);
  void open();
  void close();

  // A summary is still being computed for a card in view.
  bool summarising() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Card {
    std::uint64_t serial;  // the tray's own name for the entry: ids may repeat
    std::string id;
    std::chrono::system_clock::time_point createdAt;
    bool hasRationale;
    // What the buttons act on and the summary reads: copied from the model's list once the card is first made.
    std::shared_ptr<const Proposal> proposal;
    std::optional<ProposalSummary> summary;
    bool summarising = false;
    QPointer<ProposalCard> widget;  // only while in or near view
  };

  // Shows or hides the tray, and brings the entries in line with the model's list when shown.
  void refresh();
  // The summaries are computed again (the draft or the usage changed).
  void invalidateSummaries();
  void syncCards();
  // Puts the card widgets where their entries stand and gives the row its size.
  void placeCards();
  // Makes the cards in or near view (and starts their summaries) once the events waiting now are handled.
  void scheduleRealise();
  void realise();
  void startSummary(Card& card);
  void adoptSummary(std::uint64_t serial, std::uint64_t generation, const ProposalSummary& summary);
  void dropWidget(Card& card);
  // A spare card, or a new one.
  ProposalCard* takeCard();
  int cardHeight(bool withRationale);

  QPointer<AppModel> model_;  // views may outlive their model
  QThreadPool* pool_;
  QLabel* title_;
  QLabel* note_;
  QScrollArea* scroll_;
  CardRow* row_;
  bool closed_ = false;
  std::vector<Card> cards_;  // in the model's order
  std::uint64_t nextSerial_ = 0;
  std::uint64_t generation_ = 0;  // of the summaries: one per draft and usage
  std::shared_ptr<const SummaryBasis> basis_;  // what this generation's summaries read
  bool realiseQueued_ = false;
  static constexpr std::size_t kSpareCards = 8;
  std::vector<QPointer<ProposalCard>> spare_;  // hidden, out of view, to be filled again
  std::array<int, 2> cardHeights_{-1, -1};  // without and with a rationale line
};

}  // namespace gridloom
