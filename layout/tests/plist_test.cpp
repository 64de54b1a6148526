/*
 * Tests Plist reading and writing of property lists in binary, XML and text encodings. Fixture
 * files and a hand-built dictionary of every value type check reading. Round trips, and libplist
 * as an independent reader, check writing. Hand-built binary files reach forms the writer doesn't
 * produce, and they exercise the guards against malformed input: nesting past 128 levels,
 * containers that hold themselves, truncation, and references that decode to far more data than
 * the file holds.
 */
#include "layout/plist.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

using namespace gridloom;

namespace {

Bytes readPlistFixture(const std::string& name) {
  // GRIDLOOM_TEST_DATA names the fixture directory. A missing file fails with its name and yields
  // empty bytes.
  std::ifstream in(std::string(GRIDLOOM_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Seconds since 2001-01-01 of a UTC date; the reference values are worked out by hand.
constexpr double k1900 = -3187296000.0;     // 1900-01-01T00:00:00Z
// k1900 spans 101 years with 25 leap days: 36890 days of 86400 s. Here 36324 × 86400 = 3138393600,
// and 12 h 30 min 45 s adds 45045 s.
constexpr double k2100 = 3138438645.0;      // 2100-06-15T12:30:45Z: 36324 days and 45045 s

PlistValue expectedAllTypes() {
  PlistDictionary d;
  d["ascii"] = "Hello, world";
  d["unicode"] = "Caf\xC3\xA9 \xF0\x9F\x9A\x80 \xE6\x97\xA5\xE6\x9C\xAC";
  d["empty"] = "";
  // The integers straddle the one-, two-, four- and eight-byte widths. The unsigned 64-bit maximum
  // lies beyond int64 and must stay distinct from -1.
  d["integers"] = PlistArray{0,
                             255,
                             256,
                             65536,
                             std::int64_t{4294967296},
                             -1,
                             std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max(),
                             std::numeric_limits<std::uint64_t>::max()};
  // 0.1 has no exact binary form, so equality shows that the exact bits survive.
  d["reals"] = PlistArray{1.5, 0.1, -2.0};
  d["yes"] = true;
  d["no"] = false;
  d["dates"] = PlistArray{PlistDate{k1900}, PlistDate{0}, PlistDate{k2100}};
  d["data"] = Bytes{0x00, 0x01, 0x02, 0xFF};
  PlistDictionary nested;
  // Empty containers nested inside a dictionary.
  nested["list"] = PlistArray{PlistDictionary{}, PlistArray{}};
  d["nested"] = std::move(nested);
  return d;
}

// Lengths around 15, the longest that fits in an object's marker byte.
PlistValue lengthsAroundTheMarkerLimit() {
  PlistDictionary d;
  // Each length gets five entries: an ASCII string, a non-ASCII string, an array, a dictionary and
  // data.
  for (int n : {14, 15, 16}) {
    const std::string tag = std::to_string(n);
    PlistArray list;
    PlistDictionary dict;
    std::string utf16;
    for (int i = 0; i < n; ++i) {
      list.push_back(i);
      dict["k" + std::to_string(i)] = i;
      // Each appended character is non-ASCII, so the string can't be stored as ASCII and needs the
      // UTF-16 form: n characters, 2n UTF-8 bytes.
      utf16 += "\xC3\xA9";
    }
    d["ascii" + tag] = std::string(static_cast<std::size_t>(n), 'x');
    d["utf16-" + tag] = utf16;
    d["array" + tag] = std::move(list);
    d["dict" + tag] = std::move(dict);
    d["data" + tag] = Bytes(static_cast<std::size_t>(n), 0xAB);
  }
  return d;
}

// n arrays, each holding the next; the innermost is empty.
PlistValue nestedArrays(int n) {
  PlistValue v = PlistArray{};
  for (int i = 1; i < n; ++i) v = PlistArray{std::move(v)};
  return v;
}
std::string nestedXML(int n) {
  std::string x = "<plist>";
  for (int i = 0; i < n; ++i) x += "<array>";
  for (int i = 0; i < n; ++i) x += "</array>";
  return x + "</plist>";
}
std::string nestedText(int n) { return std::string(static_cast<std::size_t>(n), '(') + std::string(static_cast<std::size_t>(n), ')'); }

std::string libplistXML(const Bytes& bin) {
  plist_t node = nullptr;
  // libplist parses our binary bytes with its own parser. If it can't, the placeholder text
  // returned below won't match the expected value.
  plist_from_bin(reinterpret_cast<const char*>(bin.data()), static_cast<std::uint32_t>(bin.size()), &node);
  if (!node) return "(libplist could not read it)";
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(node, &xml, &length);
  std::string out(xml, length);
  // The XML buffer is released with free and the node with plist_free.
  std::free(xml);
  plist_free(node);
  return out;
}

// A binary list whose objects sit back to back after the header, with one-byte offsets and references.
Bytes binaryFile(const std::string& objects, const std::vector<std::uint8_t>& offsets) {
  // Object offsets count from the start of the file, so the first object sits at 8, right after
  // the magic.
  Bytes b = bytes("bplist00" + objects);
  const std::size_t table = b.size();
  b.insert(b.end(), offsets.begin(), offsets.end());
  // The trailer starts with six unused bytes, followed by the offset width and the reference
  // width, both one byte.
  for (int i = 0; i < 6; ++i) b.push_back(0);
  b.push_back(1);
  b.push_back(1);
  // Then come the object count, the top object index 0 and the offset table's position, each as
  // eight big-endian bytes, for a 32-byte trailer.
  for (std::uint64_t v : {std::uint64_t{offsets.size()}, std::uint64_t{0}, std::uint64_t{table}})
    for (int i = 7; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}

}  // namespace

TEST(PlistTest, EveryEncodingReadsEveryValueType) {
  const PlistValue expected = expectedAllTypes();
  for (const char* name : {"all-types.bplist", "all-types.xml", "all-types.txt"}) {
    SCOPED_TRACE(name);
    // All three fixture files must decode to the same value.
    EXPECT_EQ(Plist::object(readPlistFixture(name)), expected);
  }
}

TEST(PlistTest, WrittenBinaryKeepsTypesAndValues) {
  const PlistValue v = expectedAllTypes();
  const Bytes written = Plist::data(v);
  // Written output is binary and starts with the magic.
  ASSERT_TRUE(std::string_view(reinterpret_cast<const char*>(written.data()), 8) == "bplist00");
  const PlistValue back = Plist::object(written);
  EXPECT_EQ(back, v);
  // Integers and reals stay apart even when equal in value.
  const PlistValue mixed = PlistArray{2, 2.0};
  const PlistValue mixedBack = Plist::object(Plist::data(mixed));
  EXPECT_TRUE(mixedBack.array()->at(0).isInteger());
  EXPECT_TRUE(mixedBack.array()->at(1).isReal());
  // -1 and the unsigned maximum share a 64-bit pattern but compare unequal.
  EXPECT_NE(PlistValue(-1), PlistValue(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(Plist::object(Plist::data(lengthsAroundTheMarkerLimit())), lengthsAroundTheMarkerLimit());
}

TEST(PlistTest, AnIndependentReaderAgreesWithOurWriter) {
  // libplist reads our bytes; its XML rendering of them must carry every value and type.
  const Bytes ours = Plist::data(expectedAllTypes());
  // libplist's XML rendering is fed back into our XML reader.
  EXPECT_EQ(Plist::object(libplistXML(ours)), expectedAllTypes());
  EXPECT_EQ(Plist::object(libplistXML(Plist::data(lengthsAroundTheMarkerLimit()))), lengthsAroundTheMarkerLimit());
}

TEST(PlistTest, HandMadeBinaryForms) {
  // Each form is the sole object at offset 8; the expected values are -2 and 0.5.
  const std::string int128Negative = std::string("\x14", 1) + std::string(8, '\xFF') + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE";
  const std::string floatHalf("\x22\x3F\x00\x00\x00", 5);
  EXPECT_EQ(Plist::object(binaryFile(int128Negative, {8})), PlistValue(-2));
  EXPECT_EQ(Plist::object(binaryFile(floatHalf, {8})), PlistValue(0.5));
  // A UTF-16 string with a surrogate pair, and a lone surrogate that becomes U+FFFD.
  EXPECT_EQ(Plist::object(binaryFile(std::string("\x64\xD8\x3D\xDE\x80\x00\x41\xD8\x00", 9), {8})),
            PlistValue("\xF0\x9F\x9A\x80" "A\xEF\xBF\xBD"));
}

TEST(PlistTest, BadInputGivesAMalformedErrorNamingTheFault) {
  const Bytes good = Plist::data(expectedAllTypes());
  // An array whose one element is itself.
  const Bytes selfContaining = binaryFile(std::string("\xA1\x00", 2), {8});

  // 200 levels, far past the cap, in both XML and text.
  std::string deepXML = "<plist>";
  for (int i = 0; i < 200; ++i) deepXML += "<array>";
  for (int i = 0; i < 200; ++i) deepXML += "</array>";
  deepXML += "</plist>";
  const std::string deepText = std::string(200, '(') + std::string(200, ')');

  struct Case {
    const char* what;
    Bytes input;
    std::string message;
  };
  // Each input must throw a LayoutError equal to malformed with this exact message, and text
  // errors also name the line. The 129-level rows sit one past the cap; the 128-level reads after
  // the loop succeed.
  const std::vector<Case> cases = {
      {"empty", {}, "property list: empty input"},
      {"truncated binary", Bytes(good.begin(), good.begin() + 60), "property list: bad binary trailer"},
      {"header only", bytes("bplist00"), "property list: binary data truncated"},
      {"container holding itself", selfContaining, "property list: container contains itself"},
      {"deep XML", bytes(deepXML), "property list: nested deeper than 128 levels"},
      {"deep text", bytes(deepText), "property list: nested deeper than 128 levels at line 1"},
      {"binary one level past the cap", Plist::data(nestedArrays(129)), "property list: nested deeper than 128 levels"},
      {"XML one level past the cap", bytes(nestedXML(129)), "property list: nested deeper than 128 levels"},
      {"text one level past the cap", bytes(nestedText(129)),
       "property list: nested deeper than 128 levels at line 1"},
      {"broken XML", bytes("<?xml version=\"1.0\"?><plist><dict><key>a</key>"), "property list: malformed XML"},
      {"unterminated text", bytes("{ a = (1, 2"), "property list: expected ',' or ')' at line 1"},
      {"text with trailing junk", bytes("(a) b"), "property list: unexpected text after the value at line 1"},
      {"invalid UTF-8 in text", bytes("\"\xFF\""), "property list: text is not valid UTF-8 at line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Any other exception escapes and fails the test.
    try {
      Plist::object(c.input);
      ADD_FAILURE() << "no error";
    } catch (const LayoutError& e) {
      EXPECT_EQ(e, LayoutError::malformed(c.message));
    }
  }
  // Exactly at the cap every form still reads.
  EXPECT_EQ(Plist::object(Plist::data(nestedArrays(128))), nestedArrays(128));
  EXPECT_EQ(Plist::object(bytes(nestedXML(128))), nestedArrays(128));
  EXPECT_EQ(Plist::object(bytes(nestedText(128))), nestedArrays(128));
}

TEST(PlistTest, EveryTruncationOfABinaryListFailsCleanly) {
  // Every proper prefix, from 8 bytes to one byte short of the full file, must throw; none may
  // return a value.
  const Bytes good = Plist::data(expectedAllTypes());
  for (std::size_t n = 8; n < good.size(); ++n) {  // shorter than the magic it reads as bare text
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(Plist::object(cut), LayoutError) << n;
  }
}

TEST(PlistTest, SharedContainersCannotExpandWithoutBound) {
  // Object i is an array holding object i+1 twice: 2^40 values from a few hundred bytes.
  const int n = 40;
  std::string objects;
  std::vector<std::uint8_t> offsets;
  for (int i = 0; i < n; ++i) {
    offsets.push_back(static_cast<std::uint8_t>(8 + objects.size()));
    // Both of this array's references name object i + 1.
    objects += {'\xA2', static_cast<char>(i + 1), static_cast<char>(i + 1)};
  }
  offsets.push_back(static_cast<std::uint8_t>(8 + objects.size()));
  // A single-byte leaf ends the chain as object 40.
  objects += '\x09';
  const Bytes b = binaryFile(objects, offsets);
  // Comparing a pair checks both that it threw and its message in one assertion. A normal return
  // yields true and fails.
  EXPECT_EQ((std::pair{false, std::string("property list: decodes to too much data")}), ([&] {
              try {
                Plist::object(b);
                return std::pair{true, std::string()};
              } catch (const LayoutError& e) {
                return std::pair{false, e.message()};
              }
            }()));
}

// An array of `copies` references to one ASCII string of `length` bytes, with the string's length in four bytes
// and four-byte offsets.
Bytes sharedString(std::size_t copies, std::uint32_t length) {
  // The array sits at offset 8 with a two-byte count, so copies must fit in two bytes. Every
  // reference is one byte naming object 1, the string. For nine copies the file is 4 + 9 + 6 + L
  // object bytes, plus 8 for the magic, 8 for offsets and 32 for the trailer: 67 + L.
  std::string objects;
  objects += static_cast<char>(0xA0 | 0x0F);
  objects += {'\x11', static_cast<char>(copies >> 8), static_cast<char>(copies & 0xFF)};
  objects.append(copies, '\x01');
  const std::uint64_t stringOffset = 8 + objects.size();
  objects += {'\x5F', '\x12'};
  for (int i = 3; i >= 0; --i) objects += static_cast<char>(length >> (8 * i));
  objects.append(length, 'x');
  Bytes b = bytes("bplist00" + objects);
  const std::uint64_t table = b.size();
  for (std::uint64_t offset : {std::uint64_t{8}, stringOffset})
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
  for (int i = 0; i < 6; ++i) b.push_back(0);
  // Offsets are four bytes wide and references one byte.
  b.push_back(4);
  b.push_back(1);
  // Two objects, with object 0, the array, on top.
  for (std::uint64_t v : {std::uint64_t{2}, std::uint64_t{0}, table})
    for (int i = 7; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}

TEST(PlistTest, DecodingIsChargedByTheBytesItProduces) {
  // A 30 KB file that names one 20 KB string 5,000 times would decode to 100 MB.
  const Bytes bomb = sharedString(5000, 20000);
  // 8 + 4 + 5000 + 6 + 20000 + 8 + 32 = 25058 bytes, which allows a budget near 1.25 MB against
  // about 100 MB of strings.
  ASSERT_LT(bomb.size(), 31000u);
  try {
    Plist::object(bomb);
    ADD_FAILURE() << "no error";
  } catch (const LayoutError& e) {
    EXPECT_EQ(e, LayoutError::malformed("property list: decodes to too much data"));
  }

  // The budget is eight times the input plus 1 MiB; each value costs 16 bytes besides its text. Nine copies of a
  // string of L bytes in a file of 67 + L bytes charge 16 + 9 (16 + L): equal to the budget at L = 1,048,952.
  constexpr std::uint32_t kLimit = 1048952;
  // At exactly the budget decoding still succeeds. L + 1 adds 9 to the charge but only 8 to the
  // budget, so it fails.
  const PlistValue atLimit = Plist::object(sharedString(9, kLimit));
  ASSERT_TRUE(atLimit.isArray());
  EXPECT_EQ(atLimit.array()->size(), 9u);
  EXPECT_EQ(atLimit.array()->back().string()->size(), kLimit);
  EXPECT_THROW(Plist::object(sharedString(9, kLimit + 1)), LayoutError);
}

TEST(PlistTest, DictionaryRefusesAnotherTopValue) {
  // Plist::dictionary returns the top dictionary; any other top value throws malformed "item is
  // not a dictionary".
  EXPECT_EQ(Plist::dictionary(Plist::data(PlistDictionary{{"a", 1}})).at("a"), PlistValue(1));
  try {
    Plist::dictionary(Plist::data(PlistArray{}));
    ADD_FAILURE();
  } catch (const LayoutError& e) {
    EXPECT_EQ(e, LayoutError::malformed("item is not a dictionary"));
  }
}

TEST(PlistTest, WriterRefusesInvalidUTF8) {
  // The string ends inside a multi-byte sequence, and the writer throws instead of emitting it.
  EXPECT_THROW(Plist::data(PlistValue("bad \xC3")), LayoutError);
  // Text and strings-file forms.
  EXPECT_EQ(Plist::object(std::string_view("a = b; \"c d\" = (e, \"f\\n\");")),
            PlistValue(PlistDictionary{{"a", "b"}, {"c d", PlistArray{"e", "f\n"}}}));
}

TEST(PlistTest, LargeListsUseWiderReferencesAndOffsets) {
  PlistArray big;
  // 70,000 distinct strings plus the array exceed 65,536 objects, so references can't fit in two
  // bytes, and the file outgrows two-byte offsets.
  for (int i = 0; i < 70000; ++i) big.push_back(std::to_string(i));
  const PlistValue v = std::move(big);
  EXPECT_EQ(Plist::object(Plist::data(v)), v);
}
