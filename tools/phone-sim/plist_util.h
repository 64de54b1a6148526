// Small owning helpers over libplist, used inside the simulator.
#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gridloom::sim {

using Bytes = std::vector<std::uint8_t>;

struct PlistFree {
  void operator()(void* node) const {
    if (node) plist_free(static_cast<plist_t>(node));
  }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Binary or XML; null when the bytes are no property list.
Plist parsePlist(const std::uint8_t* bytes, std::size_t size);
inline Plist parsePlist(const Bytes& bytes) { return parsePlist(bytes.data(), bytes.size()); }
Bytes toBinary(plist_t node);
std::string toXML(plist_t node);

bool isDict(plist_t node);
bool isArray(plist_t node);
// The text of a string node, or nothing.
std::optional<std::string> stringValue(plist_t node);
std::optional<std::string> dictString(plist_t dict, const char* key);
std::optional<std::uint64_t> dictUInt(plist_t dict, const char* key);

// Calls visit(key, value) for each entry of a dictionary, in order; nothing for other nodes.
template <typename Visit>
void forEachEntry(plist_t dict, Visit&& visit) {
  if (!isDict(dict)) return;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(dict, &it);
  while (true) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(dict, it, &key, &value);
    if (!key) break;
    const std::string name = key;
    std::free(key);
    visit(name, value);
  }
  std::free(it);
}

plist_t newString(const std::string& text);
plist_t newData(const Bytes& bytes);
plist_t newData(const std::string& bytes);

}  // namespace gridloom::sim
