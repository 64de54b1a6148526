#pragma once
// ProposalsTray: the suggestions tray, a row of cards for the proposals waiting in AppModel::proposals(), newest
// first, each with Discard and Use This.
//
// Hosting: `new ProposalsTray(model, canvas)` placed above the canvas stage. It draws its own glass panel and
// margins and shows itself only while the model has proposals and the Organise gallery is not shown
// (`ProposalsTray::wanted(model)`), so the host needs no open/close calls: `open()` and `close()` exist only to let a
// host force it hidden (close) or back to following the model (open). Its height is its sizeHint().
//
// A card is made once for its proposal, with its summary, and kept while the proposal stays: a new proposal adds one
// card, whatever the number before it. Cards are made again only when what their summaries read changes (the draft,
// the usage data, the appearance).
#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

#include "Gridloom/style/theme.h"

class QLabel;

namespace gridloom {

class AppModel;
struct Proposal;

class ProposalsTray : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCardWidth = 440;

  explicit ProposalsTray(AppModel& model, QWidget* parent = nullptr);

  static bool wanted(const AppModel& model);
  void open();
  void close();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Card {
    std::string id;
    std::chrono::system_clock::time_point createdAt;
    QWidget* widget;
  };

  // Shows or hides the tray, and brings the cards in line with the model's list when shown.
  void refresh();
  // The cards are made again on the next refresh.
  void invalidateCards();
  void syncCards();
  void colourHeader(ColorScheme scheme);
  QWidget* makeCard(const Proposal& proposal);

  AppModel& model_;
  QLabel* title_;
  QLabel* note_;
  QWidget* row_;
  ColorScheme scheme_;  // the one the labels were coloured for
  bool closed_ = false;
  std::vector<Card> cards_;  // in the row's order
  bool cardsStale_ = false;
};

}  // namespace gridloom
