/*
 * Checks an assistant's candidate layout against the current layout, the installed apps and the
 * device profile, and returns either the merged layout or a list of messages. A Merger lives for
 * one call. run resolves each dock and page entry in order, records every id it meets in
 * mentioned_ and every problem in messages_, and stops before building if any message was
 * recorded. build places the resolved items first and lets the current items that were not
 * mentioned follow. The result then passes a repetition check, an installed-app check and
 * LayoutValidator before it is returned.
 */
#include "agent/layout_merge.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "agent/assistant_text.h"
#include "layout/icon_state_codec.h"

namespace gridloom {

namespace {

using Failure = LayoutMerge::Failure;
using Result = LayoutMerge::Result;
constexpr std::size_t kMaxMessages = LayoutMerge::kMaxMessages;

std::string num(std::int64_t v) { return std::to_string(v); }

struct KnownID {
  std::string id;
  std::string lower;
};

// Two passes over the known ids in their given order, so the first match wins. The first pass
// accepts a case-insensitive exact match, or an id ending in a dot followed by the unknown id, so
// "Mail" matches "com.example.mail". The second pass runs only when the unknown id has at least
// three characters, and accepts either one containing the other, so "cal" matches
// "com.example.calendar". Anything else gets "".
std::string suggestionFrom(const std::string& unknownID, const std::vector<KnownID>& known) {
  const std::string u = assistant_text::lowercased(unknownID);
  const std::string dotted = "." + u;
  for (const auto& k : known)
    if (k.lower == u || k.lower.ends_with(dotted)) return " Did you mean '" + k.id + "'?";
  if (assistant_text::characterCount(u) >= 3) {
    for (const auto& k : known)
      if (k.lower.find(u) != std::string::npos || u.find(k.lower) != std::string::npos)
        return " Did you mean '" + k.id + "'?";
  }
  return {};
}

// One placed item, and for a folder that came from the current layout, what it was there.
struct Placed {
  HomeItem item;
  // When set, complete adds back the members of this current folder that the candidate did not
  // place elsewhere.
  std::optional<HomeItem> currentFolder;  // a folder taken over by a folder object, or named by its plain id
  // True for a folder written as a folder object and false for a plain id entry; complete treats
  // the two differently.
  bool fromFolderObject = false;
};

class Merger {
 public:
  Merger(const Layout& current, const std::vector<InstalledApp>& installed, const DeviceProfile& profile)
      : current_(current), installed_(installed), profile_(profile) {
    // Each current item is indexed by its id; if the same id comes twice, the later one is kept.
    for (const auto& item : current.allItems()) itemsByID_.insert_or_assign(item.id, item);
    for (const auto& app : installed) {
      // Apps of the other type and hidden services cannot be named by bundle id. For a bundle id
      // listed twice, the first app wins. The stored pointers point into installed, which must not
      // change while the Merger lives.
      if (app.type == InstalledApp::AppType::other || app.isHiddenService) continue;
      appsByBundleID_.try_emplace(app.bundleID, &app);
    }
  }

  Result run(const LayoutDTO& candidate) {
    std::vector<Placed> dock;
    for (std::size_t i = 0; i < candidate.dock.size(); ++i) {
      // Positions are 0-based and page numbers 1-based, so the third item of the first page reads
      // "page 1 position 2".
      const std::string loc = "the dock position " + std::to_string(i);
      if (auto p = entry(candidate.dock[i], loc, /*inDock=*/true)) dock.push_back(std::move(*p));
    }
    std::vector<std::vector<Placed>> pages(candidate.pages.size());
    for (std::size_t j = 0; j < candidate.pages.size(); ++j)
      for (std::size_t i = 0; i < candidate.pages[j].size(); ++i) {
        const std::string loc = "page " + std::to_string(j + 1) + " position " + std::to_string(i);
        if (auto p = entry(candidate.pages[j][i], loc, /*inDock=*/false)) pages[j].push_back(std::move(*p));
      }
    // Only the candidate's own page count is checked here; a merged layout that gets more pages
    // from the current layout is left to the validator.
    if (static_cast<std::int64_t>(candidate.pages.size()) > profile_.maxPages)
      messages_.push_back("The candidate has " + num(static_cast<std::int64_t>(candidate.pages.size())) +
                          " pages; the phone allows " + num(profile_.maxPages) + ".");
    // Messages from every entry are gathered before this stop. Because of it, build never sees a
    // refused entry, and every folder-object page is within capacity.
    if (!messages_.empty()) return failure();

    Layout merged = build(dock, pages);

    // Repeats and apps the phone no longer has.
    std::unordered_set<std::string> installedIDs;
    // Every installed bundle id counts, including those resolve skips, so an item already placed
    // for a hidden service is not reported as missing.
    for (const auto& app : installed_) installedIDs.insert(app.bundleID);
    std::unordered_set<ItemID> seen;
    // Catches repeats that resolve cannot see, such as two new folders with the same name, which
    // share one id. An empty installed list turns off the not-installed check.
    auto check = [&](const HomeItem& item) {
      if (!seen.insert(item.id).second) messages_.push_back("'" + item.id.raw() + "' appears more than once.");
      if (const auto* app = std::get_if<kind::App>(&item.kind))
        if (!installed_.empty() && !installedIDs.count(app->bundleID))
          messages_.push_back("'" + app->bundleID + "' is not installed on this phone.");
    };
    for (const auto& item : merged.homeScreenItems()) check(item);
    for (const auto& item : merged.bank) check(item);
    if (!messages_.empty()) return failure();

    for (const auto& problem : LayoutValidator::validate(merged, profile_, installed_, &current_)) {
      // These three kinds of problem never refuse a merge; every other problem becomes a message.
      if (std::holds_alternative<problem::BankNotEmpty>(problem) ||
          std::holds_alternative<problem::WidgetRemoved>(problem) || std::holds_alternative<problem::EmptyPage>(problem))
        continue;
      messages_.push_back(LayoutMerge::message(problem, profile_));
    }
    if (!messages_.empty()) return failure();
    return merged;
  }

 private:
  Failure failure() {
    if (messages_.size() > kMaxMessages) messages_.resize(kMaxMessages);
    return Failure{std::move(messages_)};
  }

  // Built on the first unknown id only and then reused. Sorting by raw id makes the suggestion
  // independent of hash-map order; lowercasing after the sort leaves that order as it is.
  const std::vector<KnownID>& known() {
    if (!known_) {
      known_.emplace();
      for (const auto& [id, item] : itemsByID_) known_->push_back({id.raw(), {}});
      for (const auto& [id, app] : appsByBundleID_) known_->push_back({id, {}});
      std::sort(known_->begin(), known_->end(), [](const KnownID& a, const KnownID& b) { return a.id < b.id; });
      for (auto& k : *known_) k.lower = assistant_text::lowercased(k.id);
    }
    return *known_;
  }

  // The repetition check and resolution of an item entry; nothing (with a message) when it cannot be placed.
  std::optional<HomeItem> resolve(const std::string& id, const std::string& loc) {
    // The id is marked even when it resolves to nothing, so an unknown id given twice is reported
    // once as unknown and then as a repeat.
    const ItemID itemID(id);
    if (mentioned_.count(itemID)) {
      messages_.push_back("'" + id + "' appears more than once (second time at " + loc +
                          "). Each item can be in one place.");
      return std::nullopt;
    }
    mentioned_.insert(itemID);
    // The current layout is searched first, so an item already placed keeps its stored form; only
    // apps not in the layout are made fresh from the installed list.
    if (auto it = itemsByID_.find(itemID); it != itemsByID_.end()) return it->second;
    if (auto it = appsByBundleID_.find(id); it != appsByBundleID_.end()) return IconStateCodec::appItem(*it->second);
    messages_.push_back("Unknown id '" + id + "' at " + loc + "; it is not in get_layout or get_apps." +
                        suggestionFrom(id, known()));
    return std::nullopt;
  }

  std::optional<Placed> entry(const LayoutDTO::Entry& e, const std::string& loc, bool inDock) {
    // Folder objects take their own path, so the widget-in-dock check below never applies to them.
    if (const auto* f = e.asFolder()) return folderEntry(*f, loc);
    auto item = resolve(e.asItem()->id, loc);
    if (!item) return std::nullopt;
    if (inDock && item->isWidget()) {
      messages_.push_back("Widgets cannot go in the dock ('" + item->id.raw() + "').");
      return std::nullopt;
    }
    Placed placed{*item, std::nullopt, false};
    // A folder named by its plain id keeps its members; complete later removes the ones placed
    // elsewhere.
    if (item->isFolder()) placed.currentFolder = *item;
    return placed;
  }

  std::optional<Placed> folderEntry(const LayoutDTO::Entry::Folder& f, const std::string& loc) {
    const std::string name = assistant_text::trimmedWhitespace(f.name);
    // An empty name is recorded but reading goes on, so the folder's pages still report their own
    // problems.
    if (name.empty()) messages_.push_back("The folder at " + loc + " needs a name.");

    std::optional<HomeItem> takeover;
    // An explicit id must name a folder in the current layout; otherwise a message is recorded and
    // the folder is read on as a new one.
    if (f.id) {
      auto it = itemsByID_.find(ItemID(*f.id));
      if (it != itemsByID_.end() && it->second.isFolder())
        takeover = it->second;
      else
        messages_.push_back("Folder id '" + *f.id + "' at " + loc +
                            " is not a folder in the current layout. Omit the id to create a new folder.");
    } else {
      // Without an id, a current folder is taken over only when exactly one folder has this
      // trimmed name; with none, or with two, a new folder is made.
      const HomeItem* only = nullptr;
      int count = 0;
      for (const auto& [id, item] : itemsByID_)
        if (item.isFolder() && item.name == name) only = &item, ++count;
      if (count == 1) takeover = *only;
    }
    if (takeover) {
      // Refuses a current folder that is taken over twice, or that is named both by its plain id
      // and as a folder object; its pages are then not read.
      if (mentioned_.count(takeover->id)) {
        messages_.push_back("Folder '" + name + "' appears more than once (at " + loc + ").");
        return std::nullopt;
      }
      mentioned_.insert(takeover->id);
    }

    std::vector<Page> pages;
    for (std::size_t k = 0; k < f.pages.size(); ++k) {
      const std::string floc = loc + ", folder page " + std::to_string(k + 1);
      Page accepted;
      for (const auto& e : f.pages[k]) {
        if (const auto* inner = e.asFolder()) {
          messages_.push_back("Folders cannot be nested: '" + inner->name + "' is inside '" + name + "' at " + loc +
                              ".");
          continue;
        }
        auto item = resolve(e.asItem()->id, floc);
        if (!item) continue;
        if (item->canBeInFolder()) {
          accepted.push_back(std::move(*item));
        } else if (item->isFolder()) {
          messages_.push_back("Folders cannot be nested: '" + item->id.raw() +
                              "' is a folder, put it on a page instead (inside '" + name + "', " + floc + ").");
        } else {
          messages_.push_back("'" + item->id.raw() + "' (" + item->name + ") is a " +
                              (item->isWidget() ? "widget" : "special item") + " and cannot go in the folder '" +
                              name + "'. Only apps can.");
        }
      }
      // Only accepted apps count toward the folder page capacity.
      if (static_cast<std::int64_t>(accepted.size()) > profile_.folderPageCapacity)
        messages_.push_back("Folder '" + name + "' page " + std::to_string(k + 1) + " would hold " +
                            std::to_string(accepted.size()) + " apps; a folder page holds " +
                            num(profile_.folderPageCapacity) + ". Spread them over more folder pages.");
      // Pages left empty, such as a [] in the candidate, are dropped.
      if (!accepted.empty()) pages.push_back(std::move(accepted));
    }

    HomeItem folder;
    // A new folder's id comes from its name, so two new folders with one name share an id, and
    // run's repetition check refuses them.
    folder.id = takeover ? takeover->id : ItemID("folder:agent:" + name);
    folder.kind = kind::Folder{name, std::move(pages)};
    folder.name = name;
    // A taken-over folder keeps its stored form; a new folder gets the codec's form for an empty
    // folder of that name.
    folder.raw = takeover ? takeover->raw : IconStateCodec::folderItem(name, {}).raw;
    return Placed{std::move(folder), takeover, true};
  }

  // Drops mentioned items at any depth; folders left without pages go.
  std::optional<HomeItem> withoutMentioned(const HomeItem& item) const {
    // A mentioned item gets its place from the candidate, so it leaves its old spot here, folder
    // members included.
    if (mentioned_.count(item.id)) return std::nullopt;
    const auto* folder = item.folder();
    if (!folder) return item;
    std::vector<Page> pages;
    for (const auto& page : folder->pages) {
      Page kept;
      for (const auto& child : page)
        if (auto k = withoutMentioned(child)) kept.push_back(std::move(*k));
      if (!kept.empty()) pages.push_back(std::move(kept));
    }
    // This also drops a folder that had no pages to begin with.
    if (pages.empty()) return std::nullopt;
    HomeItem out = item;
    out.folder()->pages = std::move(pages);
    return out;
  }

  std::vector<HomeItem> remaining(const std::vector<HomeItem>& items) const {
    std::vector<HomeItem> out;
    for (const auto& item : items)
      if (auto k = withoutMentioned(item)) out.push_back(std::move(*k));
    return out;
  }

  // A placed folder that came from the current layout keeps the members the candidate did not place elsewhere.
  std::optional<HomeItem> complete(const Placed& placed) const {
    if (!placed.currentFolder) return placed.item;
    std::vector<HomeItem> leftovers;
    for (const auto& page : placed.currentFolder->folderPages())
      for (const auto& member : page)
        if (auto k = withoutMentioned(member)) leftovers.push_back(std::move(*k));
    if (!placed.fromFolderObject) {
      // Named by its plain id: the folder as it stands, less what the candidate placed elsewhere.
      HomeItem out = placed.item;
      std::vector<Page> pages;
      // The folder keeps its own page breaks; pages that pruning empties are dropped.
      for (const auto& page : placed.currentFolder->folderPages()) {
        Page kept;
        for (const auto& member : page)
          if (auto k = withoutMentioned(member)) kept.push_back(std::move(*k));
        if (!kept.empty()) pages.push_back(std::move(kept));
      }
      // When every member was placed elsewhere, the folder is dropped even though the candidate
      // named it.
      if (pages.empty()) return std::nullopt;
      out.folder()->pages = std::move(pages);
      return out;
    }
    HomeItem out = placed.item;
    auto& pages = out.folder()->pages;
    // A capacity below 1 is treated as 1, so each new page takes at least one leftover.
    const auto capacity = static_cast<std::size_t>(std::max<std::int64_t>(profile_.folderPageCapacity, 1));
    for (auto& member : leftovers) {
      // Leftovers fill the candidate's last page and then open new pages. With capacity 9, a last
      // page of 7 and 5 leftovers, 2 join that page and 3 start a new one. run already refused any
      // page over capacity, so no page is overfilled here.
      if (pages.empty() || pages.back().size() >= capacity) pages.emplace_back();
      pages.back().push_back(std::move(member));
    }
    return out;
  }

  // The dock and each page list the candidate's items first, then the current items it did not
  // mention, in their old order. The bank keeps only its unmentioned items.
  Layout build(const std::vector<Placed>& dock, const std::vector<std::vector<Placed>>& pages) const {
    Layout merged;
    for (const auto& p : dock)
      if (auto item = complete(p)) merged.dock.push_back(std::move(*item));
    for (auto& item : remaining(current_.dock)) merged.dock.push_back(std::move(item));

    // Current pages keep their numbers, so candidate page j lands on current page j. Only trailing
    // empty pages are removed afterwards; an empty page in between stays.
    for (const auto& page : current_.pages) merged.pages.push_back(remaining(page));
    for (std::size_t j = 0; j < pages.size(); ++j) {
      if (merged.pages.size() <= j) merged.pages.resize(j + 1);
      Page page;
      for (const auto& p : pages[j])
        if (auto item = complete(p)) page.push_back(std::move(*item));
      // For example, current page 1 [A, B, C] and candidate page 1 [C, X] give [C, X, A, B].
      for (auto& item : merged.pages[j]) page.push_back(std::move(item));
      merged.pages[j] = std::move(page);
    }
    while (!merged.pages.empty() && merged.pages.back().empty()) merged.pages.pop_back();
    merged.bank = remaining(current_.bank);
    return merged;
  }

  // Held by reference, so a Merger must not outlive the arguments given to merge.
  const Layout& current_;
  const std::vector<InstalledApp>& installed_;
  const DeviceProfile& profile_;
  std::unordered_map<ItemID, HomeItem> itemsByID_;
  std::unordered_map<std::string, const InstalledApp*> appsByBundleID_;
  std::optional<std::vector<KnownID>> known_;
  // Every id that a candidate entry named or took over, unknown ones included; resolve and
  // folderEntry fill it, and build prunes by it.
  std::unordered_set<ItemID> mentioned_;
  std::vector<std::string> messages_;
};

}  // namespace

// A fresh Merger is made for each call, so no state carries over between merges.
LayoutMerge::Result LayoutMerge::merge(const LayoutDTO& candidate, const Layout& current,
                                       const std::vector<InstalledApp>& installed, const DeviceProfile& profile) {
  return Merger(current, installed, profile).run(candidate);
}

// Each id is lowercased once; the first match in the given order is returned.
std::string LayoutMerge::suggestion(const std::string& unknownID, const std::vector<std::string>& knownIDs) {
  std::vector<KnownID> known;
  known.reserve(knownIDs.size());
  for (const auto& id : knownIDs) known.push_back({id, assistant_text::lowercased(id)});
  return suggestionFrom(unknownID, known);
}

// Pages are shown 1-based, so problem page 0 reads "Page 1". The folder page capacity comes from
// the profile, not from the problem.
std::string LayoutMerge::message(const LayoutValidator::Problem& problem, const DeviceProfile& profile) {
  using namespace problem;
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Duplicate>) return "'" + p.id.raw() + "' appears more than once.";
        if constexpr (std::is_same_v<P, NotInstalled>) return "'" + p.bundleID + "' is not installed on this phone.";
        if constexpr (std::is_same_v<P, DockOverflow>)
          return "The dock would hold " + num(p.count) + " items; it holds " + num(p.capacity) + ".";
        if constexpr (std::is_same_v<P, WidgetInDock>) return "Widget '" + p.id.raw() + "' cannot go in the dock.";
        if constexpr (std::is_same_v<P, PageOverflow>)
          return "Page " + num(p.page + 1) + " would use " + num(p.cells) + " cells; a page holds " + num(p.capacity) +
                 ". Move something to another page.";
        if constexpr (std::is_same_v<P, FolderPageOverflow>)
          return "Folder '" + p.folder + "' page " + num(p.page + 1) + " would hold " + num(p.count) +
                 " apps; a folder page holds " + num(profile.folderPageCapacity) + ".";
        if constexpr (std::is_same_v<P, TooManyPages>)
          return num(p.count) + " pages is more than the phone allows (" + num(p.max) + ").";
        if constexpr (std::is_same_v<P, BankNotEmpty>)
          return num(p.count) + " items are parked in the App Bank; place them before applying.";
        if constexpr (std::is_same_v<P, NestedFolder>)
          return "Folder '" + p.folder + "' contains a folder; folders cannot be nested.";
        if constexpr (std::is_same_v<P, NotAllowedInFolder>)
          return "'" + p.item.raw() + "' cannot go in the folder '" + p.folder + "'; only apps can.";
        if constexpr (std::is_same_v<P, NonRemovableMissing>)
          return "'" + p.id.raw() +
                 "' cannot be removed from the Home Screen by a write; keep it in the candidate or leave it out so it "
                 "keeps its place.";
        if constexpr (std::is_same_v<P, WidgetRemoved>) return "Widget '" + p.id.raw() + "' would be removed.";
        if constexpr (std::is_same_v<P, EmptyPage>) return "Page " + num(p.page + 1) + " is empty.";
        if constexpr (std::is_same_v<P, EmptyFolderName>) return "A folder has no name.";
      },
      problem);
}

}  // namespace gridloom
