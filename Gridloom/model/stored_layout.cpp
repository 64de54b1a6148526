/*
 * Turns a Layout into a StoredLayout built from immutable, shared item vectors, and turns it back
 * by copying each part. While storing, each part reuses an equal vector from one of the reference
 * layouts, so consecutive history entries hold only the parts that changed. Every empty part
 * points at one static empty vector. The two operator== overloads compare contents and treat a
 * null dock or bank as empty, which covers a default-constructed StoredLayout. sharesAllWith
 * compares pointers only.
 */
#include "Gridloom/model/stored_layout.h"

namespace gridloom {

namespace {

using Items = std::vector<HomeItem>;
// One process-wide empty vector that store gives to every empty part, so empty parts never
// allocate and two empty parts from store are the same pointer. It is returned by reference so
// callers do not copy the shared_ptr.
const std::shared_ptr<const Items>& emptyItems() {
  static const std::shared_ptr<const Items> empty = std::make_shared<const Items>();
  return empty;
}

// Content equality where a null part counts as empty. The pointer test first settles the common
// case of parts shared through store without comparing items.
bool sameItems(const std::shared_ptr<const Items>& a, const std::shared_ptr<const Items>& b) {
  if (a == b) return true;
  const Items& x = a ? *a : *emptyItems();
  const Items& y = b ? *b : *emptyItems();
  return x == y;
}

}  // namespace

StoredLayout StoredLayout::store(const Layout& layout, std::initializer_list<const StoredLayout*> references) {
  // A part equal to a reference's part at the same place (or, for pages, at any place: page moves are common)
  // shares it.
  auto share = [&](const Items& items, auto partOf) -> std::shared_ptr<const Items> {
    // Empty parts skip the reference search and take the shared empty vector.
    if (items.empty()) return emptyItems();
    for (const StoredLayout* ref : references) {
      if (!ref) continue;
      // The first reference holding an equal part wins. A null part, as in a default-constructed
      // reference, is skipped.
      if (const auto& part = partOf(*ref); part && *part == items) return part;
    }
    return std::make_shared<const Items>(items);
  };
  StoredLayout out;
  out.dock_ = share(layout.dock, [](const StoredLayout& r) { return r.dock_; });
  out.bank_ = share(layout.bank, [](const StoredLayout& r) { return r.bank_; });
  out.pages_.reserve(layout.pages.size());
  for (std::size_t i = 0; i < layout.pages.size(); ++i) {
    const Page& page = layout.pages[i];
    std::shared_ptr<const Items> found;
    // An empty page is settled here, so the `found` check at the top of the loop ends the search
    // at once.
    if (page.empty()) found = emptyItems();
    for (const StoredLayout* ref : references) {
      if (found) break;
      if (!ref) continue;
      // Same index first, then anywhere.
      if (i < ref->pages_.size() && *ref->pages_[i] == page) {
        found = ref->pages_[i];
        break;
      }
      // The inner break leaves only this scan; the `found` check on the next pass stops the outer
      // loop.
      for (const auto& p : ref->pages_)
        if (p->size() == page.size() && *p == page) {
          found = p;
          break;
        }
    }
    out.pages_.push_back(found ? found : std::make_shared<const Items>(page));
  }
  return out;
}

Layout StoredLayout::layout() const {
  Layout l;
  // A null dock or bank leaves that part of the Layout default-constructed. Pages are dereferenced
  // without a check because store never leaves a page null.
  if (dock_) l.dock = *dock_;
  l.pages.reserve(pages_.size());
  for (const auto& p : pages_) l.pages.push_back(*p);
  if (bank_) l.bank = *bank_;
  return l;
}

bool StoredLayout::sharesAllWith(const StoredLayout& other) const {
  // Comparing the pages_ vectors compares their shared_ptrs element by element. Two equal layouts
  // stored without a common reference therefore fail this test even though operator== holds.
  return dock_ == other.dock_ && bank_ == other.bank_ && pages_ == other.pages_;
}

bool operator==(const StoredLayout& a, const StoredLayout& b) {
  // A page-count mismatch is rejected first, so the loop below can index both sides.
  if (a.pages_.size() != b.pages_.size()) return false;
  if (!sameItems(a.dock_, b.dock_) || !sameItems(a.bank_, b.bank_)) return false;
  for (std::size_t i = 0; i < a.pages_.size(); ++i)
    if (!sameItems(a.pages_[i], b.pages_[i])) return false;
  return true;
}

bool operator==(const StoredLayout& a, const Layout& b) {
  if (a.pages_.size() != b.pages.size()) return false;
  const Items& dock = a.dock_ ? *a.dock_ : *emptyItems();
  const Items& bank = a.bank_ ? *a.bank_ : *emptyItems();
  if (dock != b.dock || bank != b.bank) return false;
  for (std::size_t i = 0; i < b.pages.size(); ++i)
    if (*a.pages_[i] != b.pages[i]) return false;
  return true;
}

}  // namespace gridloom
