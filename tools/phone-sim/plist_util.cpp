/*
 * Thin wrappers that turn libplist's C calls into owning C++ values. Parsing picks binary or XML
 * by sniffing the bytes. The serialisers copy libplist's output buffer into a vector or string and
 * free it. The typed getters return nothing, rather than failing, when a node is missing or of
 * another type.
 */
#include "tools/phone-sim/plist_util.h"

#include <cstdlib>
#include <limits>

namespace gridloom::sim {

Plist parsePlist(const std::uint8_t* bytes, std::size_t size) {
  // libplist takes 32-bit lengths, so larger inputs are refused rather than truncated; null or
  // empty input also yields a null Plist.
  if (!bytes || size == 0 || size > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  plist_t node = nullptr;
  const char* text = reinterpret_cast<const char*>(bytes);
  if (plist_is_binary(text, static_cast<std::uint32_t>(size))) {
    plist_from_bin(text, static_cast<std::uint32_t>(size), &node);
  } else {
    plist_from_xml(text, static_cast<std::uint32_t>(size), &node);
  }
  // When libplist cannot parse the bytes, node stays null, so the caller gets an empty Plist and
  // no error.
  return Plist(node);
}

Bytes toBinary(plist_t node) {
  char* out = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(node, &out, &length);
  // A null buffer from libplist gives an empty vector, and only a non-null buffer is freed.
  Bytes bytes(out, out + (out ? length : 0));
  if (out) plist_to_bin_free(out);
  return bytes;
}

std::string toXML(plist_t node) {
  char* out = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(node, &out, &length);
  // As in toBinary, a null buffer yields an empty string rather than dereferencing null.
  std::string text(out ? out : "", out ? length : 0);
  if (out) plist_to_xml_free(out);
  return text;
}

bool isDict(plist_t node) { return node && plist_get_node_type(node) == PLIST_DICT; }
bool isArray(plist_t node) { return node && plist_get_node_type(node) == PLIST_ARRAY; }

std::optional<std::string> stringValue(plist_t node) {
  if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  char* text = nullptr;
  plist_get_string_val(node, &text);
  if (!text) return std::nullopt;
  std::string value(text);
  // The copy is taken first, then the buffer libplist allocated for the caller is released with
  // free.
  std::free(text);
  return value;
}

std::optional<std::string> dictString(plist_t dict, const char* key) {
  if (!isDict(dict)) return std::nullopt;
  return stringValue(plist_dict_get_item(dict, key));
}

std::optional<std::uint64_t> dictUInt(plist_t dict, const char* key) {
  if (!isDict(dict)) return std::nullopt;
  plist_t node = plist_dict_get_item(dict, key);
  // Only integer nodes count; a real or a string stored under the same key gives nothing.
  if (!node || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
  std::uint64_t value = 0;
  plist_get_uint_val(node, &value);
  return value;
}

plist_t newString(const std::string& text) { return plist_new_string(text.c_str()); }

plist_t newData(const Bytes& bytes) {
  return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

plist_t newData(const std::string& bytes) { return plist_new_data(bytes.data(), bytes.size()); }

}  // namespace gridloom::sim
