#pragma once
// A layout kept in the undo history. The dock, each page and the App Bank are shared, immutable parts: storing a
// layout next to a similar one reuses every part the two have in common, so 200 steps cost little more than the
// parts the steps changed.
#include <cstddef>
#include <memory>
#include <vector>

#include "layout/model.h"

namespace gridloom {

class StoredLayout {
 public:
  StoredLayout() = default;
  // Stores `layout`, sharing each part that equals the part at the same place in one of `references`.
  static StoredLayout store(const Layout& layout, std::initializer_list<const StoredLayout*> references = {});

  Layout layout() const;
  std::size_t pageCount() const { return pages_.size(); }
  // The same parts shared (pointer equality); a cheap first test before the full comparison.
  bool sharesAllWith(const StoredLayout& other) const;

  friend bool operator==(const StoredLayout& a, const StoredLayout& b);
  friend bool operator==(const StoredLayout& a, const Layout& b);

 private:
  using Items = std::vector<HomeItem>;
  std::shared_ptr<const Items> dock_;
  std::vector<std::shared_ptr<const Items>> pages_;
  std::shared_ptr<const Items> bank_;
};

}  // namespace gridloom
