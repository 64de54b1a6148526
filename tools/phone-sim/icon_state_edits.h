// What the simulated phone does to an icon state on its own: the changes real phones have been seen to make to a
// written layout, and the change a person makes on the phone between a read and a write.
#pragma once

#include <string>

#include "tools/phone-sim/scenario.h"

namespace gridloom::sim {

// Every entry whose bundle or display identifier is `bundleID`, in the dock, the pages and inside folders.
// Returns whether any was removed. The state must be in the dictionary form; other shapes are left alone.
bool dropApp(Bytes& state, const std::string& bundleID);
// The first widget on the pages ("elementType" "widget" or "iconType" "custom").
bool dropFirstWidget(Bytes& state);
bool reversePages(Bytes& state);
// Swaps the first two items of the first page; with fewer, moves the dock's first item to the first page.
bool nudgeLayout(Bytes& state);
// [dock, page, page, …] from the dictionary form; other shapes are returned unchanged.
Bytes toListForm(const Bytes& state);
// Whether any date in the state, at any depth, carries a fraction of a second.
bool hasFractionalDates(const Bytes& state);
// Every date in the state cut to whole seconds, as phones before iOS 18 keep them.
Bytes wholeSecondDates(const Bytes& state);
// The written payload as the phone keeps it: without "ignored", which only tells the phone what to leave out.
Bytes storedForm(const Bytes& payload);

}  // namespace gridloom::sim
