/*
 * Turns property-list bytes into PlistValue trees and back, reading the binary, XML and OpenStep
 * text forms and always writing binary. XML is parsed by libplist, re-encoded by libplist as
 * binary, and then decoded by the same BinaryReader that handles binary input, so every reader
 * path ends in one decoder. BinaryReader first validates the 32-byte trailer. It then walks
 * objects recursively from the top index, charging a byte budget for each value and marking the
 * containers on the current path. BinaryWriter works in two passes: it flattens the tree into an
 * object list with one object per distinct string, then emits the objects, the offset table and
 * the trailer.
 */
#include "layout/plist.h"
#include "layout/unicode.h"

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "layout/openstep_plist.h"

// The binary form is read and written here rather than through libplist: libplist's value interface cannot tell a
// negative integer from an unsigned one above INT64_MAX and carries dates as 32-bit seconds, so values would not
// survive a round trip; a direct reader also lets us bound depth and size for input from outside. XML goes through
// libplist, whose own binary output (which keeps those distinctions) we then read here.

namespace gridloom {

PlistValue::PlistValue(const PlistValue&) = default;
PlistValue::PlistValue(PlistValue&&) noexcept = default;
PlistValue& PlistValue::operator=(const PlistValue&) = default;
PlistValue& PlistValue::operator=(PlistValue&&) noexcept = default;
PlistValue::~PlistValue() = default;

std::string_view PlistValue::typeName() const noexcept {
  // Indexed by the variant's alternative index, so this order must match Storage exactly;
  // reordering either one mislabels every type.
  static constexpr std::string_view kNames[] = {"dictionary", "array", "string", "integer",
                                                "real",       "boolean", "date", "data"};
  return kNames[storage_.index()];
}

namespace {

// Appends recursively into one string rather than returning pieces. Dictionaries print in std::map
// key order, so the output is deterministic for equal values.
void describe(std::string& out, const PlistValue& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, PlistDictionary>) {
          out += '{';
          for (const auto& [k, e] : x) {
            out += '"' + k + "\" = ";
            describe(out, e);
            out += "; ";
          }
          out += '}';
        } else if constexpr (std::is_same_v<T, PlistArray>) {
          out += '(';
          for (std::size_t i = 0; i < x.size(); ++i) {
            if (i) out += ", ";
            describe(out, x[i]);
          }
          out += ')';
        } else if constexpr (std::is_same_v<T, std::string>) {
          out += '"' + x + '"';
        } else if constexpr (std::is_same_v<T, PlistInteger>) {
          // The sign flag chooses the reading of the same bits: all-ones bits print as -1 when
          // negative, and as 18446744073709551615 otherwise.
          out += x.isNegative() ? std::to_string(static_cast<std::int64_t>(x.bits())) : std::to_string(x.bits());
        } else if constexpr (std::is_same_v<T, double>) {
          char buf[40];
          // %.17g gives enough digits for a double to read back unchanged.
          std::snprintf(buf, sizeof buf, "%.17g", x);
          out += buf;
          // Keeps reals apart from integers: 2.0 formats as "2" and gets ".0" appended. "1e+20",
          // "nan" and "inf" already contain one of the three letters and are left alone.
          if (std::string_view(buf).find_first_of(".en") == std::string_view::npos) out += ".0";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += x ? "<*BY>" : "<*BN>";
        } else if constexpr (std::is_same_v<T, PlistDate>) {
          char buf[48];
          std::snprintf(buf, sizeof buf, "<*D%.17g>", x.secondsSinceReferenceDate);
          out += buf;
        } else if constexpr (std::is_same_v<T, Bytes>) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += '<';
          // Lowercase hex, high nibble first, so byte 0xF0 prints "f0".
          for (std::uint8_t b : x) out += kHex[b >> 4], out += kHex[b & 15];
          out += '>';
        }
      },
      v.storage());
}

// Every parse or encode error goes through here, so each message carries the "property list: "
// prefix. Being noreturn lets callers end a path with it.
[[noreturn]] void fail(const std::string& what) { throw LayoutError::malformed("property list: " + what); }

// ---------------------------------------------------------------------------------------------------------------
// Binary reader

constexpr std::size_t kBinaryHeader = 8, kBinaryTrailer = 32;

// Accumulates n bytes, most significant first; {0x01, 0x02} gives 0x0102 = 258, and n = 0 gives 0.
std::uint64_t bigEndian(const std::uint8_t* p, unsigned n) {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The trailer of a binary property list of `size` bytes, when its sizes and offsets fit the file.
struct BinaryTrailer {
  unsigned offsetSize = 0, refSize = 0;
  std::uint64_t count = 0, top = 0, tableOffset = 0;
};
// `t` points at the 32 trailer bytes: byte 6 is the offset size, byte 7 the reference size, then
// 8-byte count, top index and offset-table start. The table must begin after the header plus one
// object byte and end before the trailer. The count test divides rather than multiplies so count *
// offsetSize cannot wrap. Example: size 50, tableOffset 9, offsetSize 1 gives room for 9 entries,
// so count may be at most 9.
std::optional<BinaryTrailer> binaryTrailer(const std::uint8_t* t, std::uint64_t size) {
  // 41 bytes is the smallest possible file: an 8-byte header, one object byte and the trailer.
  if (size < kBinaryHeader + 1 + kBinaryTrailer) return std::nullopt;
  const BinaryTrailer r{t[6], t[7], bigEndian(t + 8, 8), bigEndian(t + 16, 8), bigEndian(t + 24, 8)};
  const std::uint64_t tableRoom = size - kBinaryTrailer;
  if (r.offsetSize < 1 || r.offsetSize > 8 || r.refSize < 1 || r.refSize > 8 || r.count < 1 || r.top >= r.count ||
      r.tableOffset < kBinaryHeader + 1 || r.tableOffset >= tableRoom ||
      r.count > (tableRoom - r.tableOffset) / r.offsetSize)
    return std::nullopt;
  return r;
}

// Holds a non-owning view of the bytes, which must outlive read(). read() fills the trailer fields
// that object(), span() and ref() depend on, so it is the only entry point.
class BinaryReader {
 public:
  // `sourceBytes` is the size of the input as it reached us (the XML text for XML), which sets the budget.
  explicit BinaryReader(std::span<const std::uint8_t> bytes, std::size_t sourceBytes = 0)
      : b_(bytes), sourceBytes_(std::max(sourceBytes, bytes.size())) {}

  PlistValue read() {
    // Checked here as well as in binaryTrailer, because forming the trailer pointer below would
    // already underflow on shorter input.
    if (b_.size() < kBinaryHeader + 1 + kBinaryTrailer) fail("binary data truncated");
    const auto trailer = binaryTrailer(b_.data() + b_.size() - kBinaryTrailer, b_.size());
    if (!trailer) fail("bad binary trailer");
    offsetSize_ = trailer->offsetSize;
    refSize_ = trailer->refSize;
    count_ = trailer->count;
    const std::uint64_t top = trailer->top;
    tableOffset_ = trailer->tableOffset;
    // Shared objects let a small file reference one long string or container over and over (an expansion bomb).
    // Decoding is charged by the bytes it produces; a sound file stays well inside a few times its own size.
    budget_ = kExpansion * sourceBytes_ + kSlack;
    // One flag per object. A container is flagged only while its children are being read, so a
    // value shared by siblings is accepted and a cycle is refused.
    onPath_.assign(count_, false);
    return object(top, 0);
  }

 private:
  // Every value is charged a fixed cost besides its text or data, so shared small values add up too.
  static constexpr std::uint64_t kExpansion = 8, kSlack = 1u << 20, kValueCost = 16;

  void charge(std::uint64_t bytes) {
    // Failing before subtracting keeps budget_ from ever going below zero.
    if (bytes > budget_) fail("decodes to too much data");
    budget_ -= bytes;
  }

  static std::uint64_t be(const std::uint8_t* p, unsigned n) { return bigEndian(p, n); }

  // Bytes [offset, offset + n) of the object area, checked.
  const std::uint8_t* span(std::uint64_t offset, std::uint64_t n) const {
    // Written as subtractions so offset + n cannot wrap. The area ends at tableOffset_ because the
    // offset table and trailer follow it.
    if (offset > tableOffset_ || n > tableOffset_ - offset) fail("binary data truncated");
    return b_.data() + offset;
  }

  std::uint64_t ref(const std::uint8_t* p) const {
    // Each reference is refSize_ bytes; any index at or past count_ is refused, which keeps the
    // offset-table lookup in object() within the table.
    const std::uint64_t r = be(p, refSize_);
    if (r >= count_) fail("bad object reference");
    return r;
  }

  // The count of a data, string, array or dictionary object; moves `pos` past it.
  std::uint64_t length(std::uint8_t info, std::uint64_t& pos) const {
    if (info != 0x0F) return info;
    // Example: a string marker 0x5F followed by 0x10 0x14 gives length 20, and pos moves past
    // those two bytes.
    const std::uint8_t marker = *span(pos, 1);
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) fail("bad length");
    const unsigned n = 1u << (marker & 0x0F);
    const std::uint64_t v = be(span(pos + 1, n), n);
    pos += 1 + n;
    return v;
  }

  PlistValue object(std::uint64_t index, int depth) {
    // Charged on every visit, including repeated references to one object.
    charge(kValueCost);
    // The index is below count_ (checked in binaryTrailer or by ref()), and binaryTrailer proved
    // the whole table fits, so this read stays in bounds.
    const std::uint64_t offset = be(b_.data() + tableOffset_ + index * offsetSize_, offsetSize_);
    // An offset below 8 would point into the "bplist00" header.
    if (offset < 8 || offset >= tableOffset_) fail("bad object offset");
    const std::uint8_t marker = *span(offset, 1);
    const std::uint8_t type = marker >> 4, info = marker & 0x0F;
    std::uint64_t pos = offset + 1;
    switch (type) {
      case 0x0:
        // Other type-0 markers fall through to the unsupported error.
        if (info == 0x8) return false;
        if (info == 0x9) return true;
        break;
      case 0x1: {
        if (info > 4) break;
        const unsigned n = 1u << info;
        const std::uint8_t* p = span(pos, n);
        // 1-, 2- and 4-byte integers are read as unsigned; the 8-byte form is read as signed, so
        // all-ones bits become -1.
        if (n <= 4) return PlistInteger::fromUnsigned(be(p, n));
        if (n == 8) return PlistInteger(static_cast<std::int64_t>(be(p, 8)));
        // 16 bytes: a 128-bit signed value; only those that fit in 64 bits are property-list integers.
        const std::uint64_t high = be(p, 8), low = be(p + 8, 8);
        if (high == 0) return PlistInteger::fromUnsigned(low);
        // A negative 128-bit value fits only when the high half is all ones and bit 63 of the low
        // half is set.
        if (high == ~std::uint64_t{0} && (low >> 63) != 0) return PlistInteger(static_cast<std::int64_t>(low));
        fail("integer out of range");
      }
      case 0x2:
        // A 4-byte float is widened to double, since reals are stored only as double.
        if (info == 2) return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(be(span(pos, 4), 4))));
        if (info == 3) return std::bit_cast<double>(be(span(pos, 8), 8));
        break;
      case 0x3:
        if (info == 3) return PlistDate{std::bit_cast<double>(be(span(pos, 8), 8))};
        break;
      case 0x4: {
        const std::uint64_t n = length(info, pos);
        const std::uint8_t* p = span(pos, n);
        // Charged after span() so truncated input reports truncation rather than the budget.
        charge(n);
        return Bytes(p, p + n);
      }
      case 0x5: {
        const std::uint64_t n = length(info, pos);
        const std::uint8_t* p = span(pos, n);
        charge(n);
        for (std::uint64_t i = 0; i < n; ++i)
          if (p[i] >= 0x80) fail("ASCII string holds a non-ASCII byte");
        return std::string(reinterpret_cast<const char*>(p), n);
      }
      case 0x6: {
        const std::uint64_t n = length(info, pos);
        // Keeps 2 * n from wrapping before span() checks it.
        if (n > std::numeric_limits<std::uint64_t>::max() / 2) fail("binary data truncated");
        const std::uint8_t* p = span(pos, 2 * n);
        // For example, 10 units are charged 30 bytes.
        charge(3 * n);  // at most three UTF-8 bytes per UTF-16 unit
        return utf16(p, n);
      }
      case 0x8: {
        // A keyed-archiver UID; kept in the form the XML encoding gives it.
        if (info > 7) break;
        PlistDictionary d;
        // The UID is info + 1 bytes long, from 1 to 8.
        d.emplace("CF$UID", PlistInteger::fromUnsigned(be(span(pos, info + 1u), info + 1u)));
        return d;
      }
      case 0xA:
      case 0xD: {
        const std::uint64_t n = length(info, pos);
        const std::uint64_t refs = type == 0xD ? 2 : 1;
        // Bounding n first keeps n * refs * refSize_ from wrapping; span() then checks that the
        // references actually fit.
        if (n > (tableOffset_ / refSize_) / refs) fail("binary data truncated");
        const std::uint8_t* p = span(pos, n * refs * refSize_);
        // The top object is at depth 0, so containers at depths 0 through 127 are accepted: 128
        // levels.
        if (depth >= Plist::kMaxDepth) fail("nested deeper than " + std::to_string(Plist::kMaxDepth) + " levels");
        if (onPath_[index]) fail("container contains itself");
        onPath_[index] = true;
        PlistValue result;
        if (type == 0xA) {
          PlistArray a;
          a.reserve(n);
          for (std::uint64_t i = 0; i < n; ++i) a.push_back(object(ref(p + i * refSize_), depth + 1));
          result = std::move(a);
        } else {
          PlistDictionary d;
          for (std::uint64_t i = 0; i < n; ++i) {
            PlistValue key = object(ref(p + i * refSize_), depth + 1);
            std::string* k = std::get_if<std::string>(&key.storage());
            if (!k) fail("dictionary key is not a string");
            // Key references fill the first n slots and value references the next n. A key seen
            // twice keeps its last value.
            d.insert_or_assign(std::move(*k), object(ref(p + (n + i) * refSize_), depth + 1));
          }
          result = std::move(d);
        }
        // Cleared only on success; a failure throws out of the whole read, so the stale flag is
        // never consulted.
        onPath_[index] = false;
        return result;
      }
      default:
        break;
    }
    char hex[8];
    // "0x%02X" plus the terminator fits in 8 bytes; a null marker (0x00), for example, reports as
    // "0x00".
    std::snprintf(hex, sizeof hex, "0x%02X", marker);
    fail(std::string("unsupported binary object ") + hex);
  }


  // UTF-16BE to UTF-8; an unpaired surrogate becomes U+FFFD.
  static std::string utf16(const std::uint8_t* p, std::uint64_t units) {
    // Reserves one byte per unit as a lower bound.
    std::string out;
    out.reserve(units);
    for (std::uint64_t i = 0; i < units; ++i) {
      std::uint32_t c = (p[2 * i] << 8) | p[2 * i + 1];
      // Example: D83D DE00 combine to U+1F600. A high surrogate followed by a non-low unit yields
      // U+FFFD without consuming that unit, which is then read on its own.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
        const std::uint32_t d = (p[2 * i + 2] << 8) | p[2 * i + 3];
        if (d >= 0xDC00 && d < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
          ++i;
        } else {
          c = 0xFFFD;
        }
      } else if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;
      }
      appendUTF8(out, c);
    }
    return out;
  }

  std::span<const std::uint8_t> b_;
  std::uint64_t sourceBytes_;
  unsigned offsetSize_ = 0, refSize_ = 0;
  std::uint64_t count_ = 0, tableOffset_ = 0, budget_ = 0;
  std::vector<bool> onPath_;
};

// ---------------------------------------------------------------------------------------------------------------
// Binary writer

class BinaryWriter {
 public:
  // Flattening first fixes the object count, and so the reference size. Offsets are recorded as
  // objects are emitted, and the offset size is chosen afterwards from tableOffset, which exceeds
  // every offset. `out_` is moved out, so each writer serves one call.
  Bytes write(const PlistValue& top) {
    flatten(top);
    refSize_ = bytesFor(objects_.size());
    out_.reserve(objects_.size() * 16 + 64);
    static constexpr char kMagic[] = "bplist00";
    out_.insert(out_.end(), kMagic, kMagic + 8);
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects_.size());
    for (const Object& o : objects_) {
      offsets.push_back(out_.size());
      emit(o);
    }
    const std::uint64_t tableOffset = out_.size();
    const unsigned offsetSize = bytesFor(tableOffset);
    for (std::uint64_t off : offsets) put(off, offsetSize);
    // Trailer layout: six zero bytes, offset size, reference size, object count, top index and
    // table offset.
    for (int i = 0; i < 6; ++i) out_.push_back(0);
    out_.push_back(static_cast<std::uint8_t>(offsetSize));
    out_.push_back(static_cast<std::uint8_t>(refSize_));
    put(objects_.size(), 8);
    // flatten appends the top value before anything else, so its index is 0.
    put(0, 8);  // the top object is always the first
    put(tableOffset, 8);
    return std::move(out_);
  }

 private:
  // Points into the value passed to write(), so that value must outlive the call. `string` is set
  // for every string object, and emit() checks it first.
  struct Object {
    const PlistValue* value;      // nullptr for a dictionary key
    const std::string* string;    // a string value or a key
    std::uint32_t firstRef = 0;   // into refs_, for containers
    std::uint32_t refCount = 0;
  };

  // Example: 300 needs 2 bytes, and 70,000 needs 4.
  static unsigned bytesFor(std::uint64_t v) {
    if (v <= 0xFF) return 1;
    if (v <= 0xFFFF) return 2;
    if (v <= 0xFFFFFFFFu) return 4;
    return 8;
  }

  void put(std::uint64_t v, unsigned n) {
    for (unsigned i = n; i-- > 0;) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  std::uint32_t addString(const std::string& s, const PlistValue* value) {
    // Keys repeat in every entry; one object per distinct text keeps the output small.
    auto [it, inserted] = strings_.try_emplace(s, static_cast<std::uint32_t>(objects_.size()));
    if (inserted) objects_.push_back({value, &s});
    return it->second;
  }

  // Preorder: a container takes its index before its children are flattened. Non-string values
  // equal to each other still get separate objects. A dictionary lists all its keys, then all its
  // values, matching the reader's layout.
  std::uint32_t flatten(const PlistValue& v) {
    if (const auto* s = v.string()) return addString(*s, &v);
    const auto index = static_cast<std::uint32_t>(objects_.size());
    objects_.push_back({&v, nullptr});
    if (const auto* a = v.array()) {
      std::vector<std::uint32_t> refs;
      refs.reserve(a->size());
      for (const PlistValue& e : *a) refs.push_back(flatten(e));
      setRefs(index, refs);
    } else if (const auto* d = v.dictionary()) {
      std::vector<std::uint32_t> refs(2 * d->size());
      std::size_t i = 0;
      for (const auto& [key, value] : *d) refs[i++] = addString(key, nullptr);
      for (const auto& [key, value] : *d) refs[i++] = flatten(value);
      setRefs(index, refs);
    }
    return index;
  }

  void setRefs(std::uint32_t index, const std::vector<std::uint32_t>& refs) {
    // Each container's references are stored as one contiguous run in refs_.
    objects_[index].firstRef = static_cast<std::uint32_t>(refs_.size());
    objects_[index].refCount = static_cast<std::uint32_t>(refs.size());
    refs_.insert(refs_.end(), refs.begin(), refs.end());
  }

  void marker(std::uint8_t type, std::uint64_t count) {
    // Counts below 15 fit in the low nibble. Otherwise 0x0F is followed by an integer object: 20
    // data bytes give 0x4F 0x10 0x14, where countr_zero turns 1, 2, 4 or 8 bytes into exponents 0
    // through 3.
    if (count < 15) {
      out_.push_back(static_cast<std::uint8_t>(type | count));
      return;
    }
    out_.push_back(static_cast<std::uint8_t>(type | 0x0F));
    const unsigned n = bytesFor(count);
    out_.push_back(static_cast<std::uint8_t>(0x10 | std::countr_zero(n)));
    put(count, n);
  }

  void emitString(const std::string& s) {
    bool ascii = true;
    for (unsigned char c : s)
      if (c >= 0x80) {
        ascii = false;
        break;
      }
    // Pure ASCII uses the compact 0x5 form, one byte per character; any other text becomes
    // UTF-16BE.
    if (ascii) {
      marker(0x50, s.size());
      out_.insert(out_.end(), s.begin(), s.end());
      return;
    }
    std::vector<std::uint16_t> units;
    units.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
      std::uint32_t c;
      int extra;
      if (*p < 0x80) c = *p, extra = 0;
      else if ((*p & 0xE0) == 0xC0) c = *p & 0x1F, extra = 1;
      else if ((*p & 0xF0) == 0xE0) c = *p & 0x0F, extra = 2;
      else if ((*p & 0xF8) == 0xF0) c = *p & 0x07, extra = 3;
      else fail("string is not valid UTF-8");
      // The lead byte needs `extra` continuation bytes after it, so fewer than extra + 1 remaining
      // bytes is an error.
      if (end - p <= extra) fail("string is not valid UTF-8");
      for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) fail("string is not valid UTF-8");
        c = (c << 6) | (p[i] & 0x3F);
      }
      static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
      // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values above U+10FFFF and
      // surrogate code points.
      if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) fail("string is not valid UTF-8");
      p += extra + 1;
      // Example: U+1F600 minus 0x10000 is 0xF600, which becomes D83D DE00.
      if (c >= 0x10000) {
        c -= 0x10000;
        units.push_back(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
        units.push_back(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
      } else {
        units.push_back(static_cast<std::uint16_t>(c));
      }
    }
    // The count is in UTF-16 units, so a surrogate pair counts as two.
    marker(0x60, units.size());
    for (std::uint16_t u : units) put(u, 2);
  }

  void emit(const Object& o) {
    if (o.string) return emitString(*o.string);
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, PlistDictionary> || std::is_same_v<T, PlistArray>) {
            marker(std::is_same_v<T, PlistArray> ? 0xA0 : 0xD0,
                   std::is_same_v<T, PlistArray> ? o.refCount : o.refCount / 2);
            for (std::uint32_t i = 0; i < o.refCount; ++i) put(refs_[o.firstRef + i], refSize_);
          } else if constexpr (std::is_same_v<T, PlistInteger>) {
            if (v.isNegative()) {
              // Negatives always take the 8-byte form, which the reader reads as signed.
              out_.push_back(0x13);
              put(v.bits(), 8);
            } else if (v.bits() > static_cast<std::uint64_t>(INT64_MAX)) {
              // A 16-byte form with a zero high half reads back through the reader's high == 0
              // branch as unsigned.
              out_.push_back(0x14);
              put(0, 8);
              put(v.bits(), 8);
            } else {
              // Values up to 32 bits use 1, 2 or 4 unsigned bytes. Larger ones use 8, which reads
              // back as a positive signed value because it is at most INT64_MAX.
              const unsigned n = v.bits() <= 0xFFFFFFFFu ? bytesFor(v.bits()) : 8;
              out_.push_back(static_cast<std::uint8_t>(0x10 | std::countr_zero(n)));
              put(v.bits(), n);
            }
          } else if constexpr (std::is_same_v<T, double>) {
            // Reals are always written as 8-byte doubles, never as 4-byte floats.
            out_.push_back(0x23);
            put(std::bit_cast<std::uint64_t>(v), 8);
          } else if constexpr (std::is_same_v<T, bool>) {
            out_.push_back(v ? 0x09 : 0x08);
          } else if constexpr (std::is_same_v<T, PlistDate>) {
            out_.push_back(0x33);
            put(std::bit_cast<std::uint64_t>(v.secondsSinceReferenceDate), 8);
          } else if constexpr (std::is_same_v<T, Bytes>) {
            marker(0x40, v.size());
            out_.insert(out_.end(), v.begin(), v.end());
          }
          // Strings are emitted through o.string.
        },
        o.value->storage());
  }

  std::vector<Object> objects_;
  std::vector<std::uint32_t> refs_;
  std::unordered_map<std::string_view, std::uint32_t> strings_;
  unsigned refSize_ = 1;
  Bytes out_;
};

// ---------------------------------------------------------------------------------------------------------------
// XML, through libplist

// Deepest nesting of <array> and <dict> elements, so that input libplist would recurse through without end is
// refused first. Comments, CDATA and processing instructions are skipped; an unclosed one ends the scan (libplist
// then rejects the text).
int xmlDepth(std::string_view x) {
  // Counts open minus close for tags whose names start with "array" or "dict"; other tags,
  // including "<?xml", leave the depth unchanged. Example: "<plist><array><dict/></array></plist>"
  // gives 1.
  int depth = 0, deepest = 0;
  std::size_t i = 0;
  auto skipTo = [&](std::string_view end) {
    const std::size_t e = x.find(end, i);
    // Moves past the terminator, or to the end of the text when none exists.
    i = e == std::string_view::npos ? x.size() : e + end.size();
  };
  while ((i = x.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = x.substr(i);
    if (rest.starts_with("<!--")) {
      i += 4;
      skipTo("-->");
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      i += 9;
      skipTo("]]>");
      continue;
    }
    const bool closing = rest.starts_with("</");
    const std::string_view name = rest.substr(closing ? 2 : 1);
    const bool container = name.starts_with("array") || name.starts_with("dict");
    const std::size_t close = x.find('>', i);
    if (close == std::string_view::npos) break;
    // A self-closing container such as "<array/>" opens and closes at once, so it leaves the depth
    // unchanged.
    const bool selfClosing = close > i && x[close - 1] == '/';
    if (container && !selfClosing) {
      if (closing) {
        --depth;
      } else if (++depth > deepest) {
        deepest = depth;
      }
    }
    i = close + 1;
  }
  return deepest;
}

struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};

PlistValue readXML(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Checked before libplist ever sees the text.
  if (xmlDepth(text) > Plist::kMaxDepth)
    fail("nested deeper than " + std::to_string(Plist::kMaxDepth) + " levels");
  plist_t raw = nullptr;
  // The cast is lossless because Plist::object has already capped input at 64 MiB.
  plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &raw);
  std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree> node(raw);
  if (!node) fail("malformed XML");
  char* bin = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(node.get(), &bin, &length);
  // Both buffers are owned by smart pointers here, so they are freed when fail() throws. The
  // binary buffer is released with std::free.
  if (!bin) fail("malformed XML");
  std::unique_ptr<char, decltype(&std::free)> owned(bin, &std::free);
  // The budget is sized from the XML text rather than from libplist's binary output.
  return BinaryReader(std::span(reinterpret_cast<const std::uint8_t*>(bin), length), bytes.size()).read();
}

}  // namespace

std::string toDebugString(const PlistValue& value) {
  std::string out;
  describe(out, value);
  return out;
}

std::ostream& operator<<(std::ostream& os, const PlistValue& value) { return os << toDebugString(value); }

PlistValue Plist::object(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) fail("empty input");
  // Shifting right by 20 converts the limit to MiB, giving 64.
  if (bytes.size() > kMaxInputBytes) fail("input larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB");
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Binary is detected at byte 0, before any byte-order mark or whitespace is skipped.
  if (text.starts_with("bplist0")) return BinaryReader(bytes).read();
  // Example: "\xEF\xBB\xBF  <plist>" gives start 5. Only XML starts reading there; the OpenStep
  // reader gets the full original text.
  std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' ||
                                 text[start] == '\r'))
    ++start;
  // "<?xml", "<!DOCTYPE" or "<plist" open XML; a text property list can only begin with "<" for data ("<0f…>")
  // or a typed value ("<*I1>").
  if (start < text.size() && text[start] == '<' && start + 1 < text.size() &&
      (text[start + 1] == '?' || text[start + 1] == '!' || text[start + 1] == 'p'))
    return readXML(bytes.subspan(start));
  return readOpenStepPlist(text);
}

PlistDictionary Plist::dictionary(std::span<const std::uint8_t> bytes) {
  PlistValue v = object(bytes);
  auto* d = v.dictionary();
  if (!d) throw LayoutError::malformed("item is not a dictionary");
  // Moves the map out of the temporary value rather than copying it.
  return std::move(*d);
}

// A fresh writer per call, because write() moves its buffer out.
Bytes Plist::data(const PlistValue& value) { return BinaryWriter().write(value); }

bool Plist::framesBinary(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail, std::uint64_t size) {
  const std::string_view magic(reinterpret_cast<const char*>(head.data()), head.size());
  // Reuses the same trailer checks as the reader. `size` is the size of the whole file, and `tail`
  // must be exactly the last 32 bytes.
  return magic.starts_with("bplist0") && tail.size() == kBinaryTrailer &&
         binaryTrailer(tail.data(), size).has_value();
}

}  // namespace gridloom
