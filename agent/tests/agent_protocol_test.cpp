// The line forms of the assistant socket, byte for byte, and how request and response lines are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/agent_failure.h"
#include "agent/agent_request.h"
#include "agent/agent_response.h"
#include "agent/layout_dto.h"
#include "agent/line_buffer.h"

namespace gridloom {
namespace {

using Entry = LayoutDTO::Entry;

// The dock holds one item. The first page has an item whose id contains a slash and a folder
// without an id; the second has an empty folder with an id. Together they cover slash escaping and
// the optional folder id.
LayoutDTO sampleCandidate() {
  return LayoutDTO{{Entry::item("com.apple.mobilesafari")},
                   {{Entry::item("a/b"), Entry::folder("Games", std::nullopt, {{Entry::item("g1")}})},
                    {Entry::folder("Work", "folder:new-1", {})}}};
}

struct LineCase {
  const char* name;
  AgentRequestEnvelope envelope;
  const char* line;
};

TEST(AgentProtocol, RequestEnvelopesHaveExactLines) {
  // The folder without an id has no "id" key, and keys within each object are sorted.
  const std::string candidate =
      R"({"dock":["com.apple.mobilesafari"],"pages":[["a/b",{"folder":"Games","pages":[["g1"]]}],)"
      R"([{"folder":"Work","id":"folder:new-1","pages":[]}]]})";
  // Cases with a nullptr line are compared after the loop against lines built from the candidate
  // text.
  const LineCase cases[] = {
      {"status", {1, request::Status{}}, R"({"id":1,"type":"status"})"},
      {"getLayout", {-7, request::GetLayout{}}, R"({"id":-7,"type":"getLayout"})"},
      {"getApps", {0, request::GetApps{}}, R"({"id":0,"type":"getApps"})"},
      {"getUsage", {INT64_MAX, request::GetUsage{}}, R"({"id":9223372036854775807,"type":"getUsage"})"},
      {"validate", {2, request::Validate{LayoutDTO{}}}, R"({"candidate":{"dock":[],"pages":[]},"id":2,"type":"validate"})"},
      {"estimate", {3, request::Estimate{sampleCandidate()}}, nullptr},
      {"propose empty", {1, request::Propose{LayoutDTO{}, {}, ""}},
       R"({"candidate":{"dock":[],"pages":[]},"client":"","id":1,"rationale":[],"type":"propose"})"},
      {"propose", {1, request::Propose{sampleCandidate(), {"Fewer swipes/day"}, "Claude"}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every encoding must stay on one line, leave slashes unescaped and decode back to an equal
    // envelope.
    const std::string encoded = c.envelope.encode();
    if (c.line) {
      EXPECT_EQ(encoded, c.line);
    }
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(encoded.find("\\/"), std::string::npos);
    EXPECT_EQ(AgentRequestEnvelope::decode(encoded), c.envelope);
  }
  // Indexes 5 and 7 are the estimate and propose cases, so reordering the array breaks these
  // checks.
  EXPECT_EQ(cases[5].envelope.encode(), R"({"candidate":)" + candidate + R"(,"id":3,"type":"estimate"})");
  EXPECT_EQ(cases[7].envelope.encode(), R"({"candidate":)" + candidate +
                                            R"(,"client":"Claude","id":1,"rationale":["Fewer swipes/day"],"type":"propose"})");
}

TEST(AgentProtocol, ResponsesHaveExactLines) {
  // The double 24.0 is written as 24, and object keys come out sorted.
  const JSONValue result = JSONValue::Object{{"version", "1.0/beta"}, {"count", 24.0}, {"ratio", 0.5}};
  EXPECT_EQ(AgentResponse::success(5, result).encode(),
            R"({"id":5,"ok":true,"result":{"count":24,"ratio":0.5,"version":"1.0/beta"}})");
  EXPECT_EQ(AgentResponse::failure(0, "No layout.").encode(), R"({"error":"No layout.","id":0,"ok":false})");
  // A success without a result has no result key at all.
  EXPECT_EQ((AgentResponse{9, true, {}, {}}).encode(), R"({"id":9,"ok":true})");
  // The prebuilt fallback lines have fixed lengths, and the too-large line carries its own line
  // feed.
  EXPECT_EQ(kInternalErrorLine.size(), 44u);
  EXPECT_EQ(kMessageTooLargeLine.size(), 48u);
  EXPECT_EQ(kMessageTooLargeLine.back(), '\n');
  const JSONValue bad = JSONValue::Array{std::numeric_limits<double>::quiet_NaN()};
  // A NaN inside the result fails at encode time, not when the response is built.
  EXPECT_THROW(AgentResponse::success(1, bad).encode(), JSONEncodingError);
}

TEST(AgentProtocol, RequestReadingFollowsTheEnvelopeRules) {
  // A missing or null id reads as 0.
  EXPECT_EQ(AgentRequestEnvelope::decode(R"({"type":"status"})"), (AgentRequestEnvelope{0, request::Status{}}));
  EXPECT_EQ(AgentRequestEnvelope::decode(R"({"id":null,"type":"status"})"), (AgentRequestEnvelope{0, request::Status{}}));
  // 7.0 is a whole number and is taken as 7; a candidate on status and unknown keys are ignored.
  EXPECT_EQ(AgentRequestEnvelope::decode(R"({"id":7.0,"type":"status","candidate":5,"x":1})"),
            (AgentRequestEnvelope{7, request::Status{}}));
  EXPECT_EQ(AgentRequestEnvelope::decode(R"({"id":-9223372036854775808,"type":"getApps"})").id, INT64_MIN);
  // An empty candidate object reads as an empty layout.
  EXPECT_EQ(AgentRequestEnvelope::decode(R"({"type":"validate","candidate":{}})"),
            (AgentRequestEnvelope{0, request::Validate{LayoutDTO{}}}));
  // A null dock and a null rationale read as empty.
  EXPECT_EQ(AgentRequestEnvelope::decode(R"({"type":"propose","candidate":{"dock":null},"rationale":null})"),
            (AgentRequestEnvelope{0, request::Propose{LayoutDTO{}, {}, ""}}));

  // A well-formed line with an unknown type fails as AgentFailure with the allowed list, not as a
  // decoding error.
  try {
    AgentRequestEnvelope::decode(R"({"id":42,"type":"Status"})");
    FAIL() << "no failure";
  } catch (const AgentFailure& f) {
    EXPECT_EQ(f.message(),
              "Unknown request 'Status'. Allowed: status, getLayout, getApps, getUsage, validate, estimate, propose.");
  }

  // Each of these fails as JSONDecodingError; unlike the handler's fallback, the decoder refuses a
  // fractional id such as 7.9.
  const char* decodingErrors[] = {
      "",
      "not json",
      "[]",
      R"("status")",
      R"({"id":"1","type":"nonsense"})",  // the id fails before the type is looked at
      R"({"id":7.9,"type":"status"})",
      R"({"id":1e300,"type":"status"})",
      R"({"id":9223372036854775808,"type":"status"})",
      R"({"id":true,"type":"status"})",
      R"({"id":1})",
      R"({"type":null})",
      R"({"type":7})",
      R"({"type":"validate"})",
      R"({"type":"estimate","candidate":null})",
      R"({"type":"validate","candidate":[]})",
      R"({"type":"validate","candidate":{"dock":[7]}})",
      R"({"type":"validate","candidate":{"pages":["a"]}})",
      R"({"type":"propose","candidate":{},"rationale":["a",1]})",
      R"({"type":"propose","candidate":{},"rationale":"a"})",
      R"({"type":"propose","candidate":{},"client":3})",
  };
  for (const char* line : decodingErrors) {
    SCOPED_TRACE(line);
    EXPECT_THROW(AgentRequestEnvelope::decode(line), JSONDecodingError);
  }
}

// The id must be whole and in range as an exact decimal value, however it is spelled.
TEST(AgentProtocol, IDsAreJudgedOnTheirDigitsNeverThroughADouble) {
  struct Row {
    const char* id;
    std::optional<std::int64_t> read;  // nothing: refused
  };
  // 0.7e1 is exactly 7 and -0.0 is 0; 9.223372036854775807e18 and -92233720368547758.08e2 land
  // exactly on the two 64-bit limits.
  const Row rows[] = {
      {"7.0", 7},
      {"7e0", 7},
      {"0.7e1", 7},
      {"-0.0", 0},
      {"9223372036854775807", INT64_MAX},
      {"9.223372036854775807e18", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-92233720368547758.08e2", INT64_MIN},
      {"9223372036854775808", std::nullopt},   // one past the limit
      {"-9223372036854775809", std::nullopt},  // a double would make this -2^63
      {"9.223372036854775808e18", std::nullopt},
      {"1.0000000000000001", std::nullopt},  // a double would make this 1
      {"9007199254740993.5", std::nullopt},
      {"1e19", std::nullopt},
      {"1e-400", std::nullopt},
      {"1e999999999999999999999", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    const std::string request = std::string(R"({"id":)") + row.id + R"(,"type":"status"})";
    const std::string response = std::string(R"({"id":)") + row.id + R"(,"ok":true})";
    // Requests and responses follow the same id rule.
    if (row.read) {
      EXPECT_EQ(AgentRequestEnvelope::decode(request).id, *row.read);
      EXPECT_EQ(AgentResponse::decode(response).id, *row.read);
    } else {
      EXPECT_THROW(AgentRequestEnvelope::decode(request), JSONDecodingError);
      EXPECT_THROW(AgentResponse::decode(response), JSONDecodingError);
    }
  }
  // A repeated key counts with its last value, as nlohmann-json reads it.
  EXPECT_EQ(AgentRequestEnvelope::decode(R"({"id":1.5,"id":2,"type":"status"})").id, 2);
  EXPECT_THROW(AgentRequestEnvelope::decode(R"({"id":2,"id":1.5,"type":"status"})"), JSONDecodingError);
}

TEST(AgentProtocol, ANulByteDoesNotEndTheLine) {
  const std::string valid = R"({"id":3,"type":"status"})";
  // A NUL byte is refused wherever it appears, including inside the object.
  for (const std::string& line : {valid + '\0' + "garbage", valid + '\0', std::string("{\"id\":3,\0\"type\":\"status\"}")}) {
    EXPECT_THROW(AgentRequestEnvelope::decode(line), JSONDecodingError);
  }
  EXPECT_THROW(AgentResponse::decode(std::string(R"({"id":3,"ok":true})") + '\0' + "x"), JSONDecodingError);
}

TEST(AgentProtocol, EntriesReadByTheirShape) {
  // A string is an item, even when empty; an object is a folder.
  const auto entry = [](const char* text) { return Entry::decode(nlohmann::json::parse(text)); };
  EXPECT_EQ(entry(R"("")"), Entry::item(""));
  EXPECT_EQ(entry(R"({"name":"Games"})"), Entry::folder("Games", std::nullopt, {}));
  // name takes precedence over folder when both are present.
  EXPECT_EQ(entry(R"({"folder":"A","name":"B"})"), Entry::folder("B", std::nullopt, {}));
  // A null name falls back to the folder key; folders can nest.
  EXPECT_EQ(entry(R"({"folder":"A","name":null,"id":"f","pages":[[{"folder":"N"}]]})"),
            Entry::folder("A", "f", {{Entry::folder("N", std::nullopt, {})}}));
  // Refused: a non-string folder name, a number, null, an array, an object without any name, a
  // non-string id and a page that is not an array.
  for (const char* bad : {R"({"folder":7})", "7", "null", "[]", R"({})", R"({"folder":"A","id":1})",
                          R"({"folder":"A","pages":[["a"],"b"]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(entry(bad), JSONDecodingError);
  }
  for (const auto& e : {Entry::folder("F", std::nullopt, {{Entry::item("x")}}), Entry::folder("F", "id", {})}) {
    EXPECT_EQ(Entry::decode(e.toJSON()), e);
  }
  // An absent folder id is left out of the JSON.
  EXPECT_FALSE(Entry::folder("F", std::nullopt, {}).toJSON().contains("id"));
}

TEST(AgentProtocol, CandidateFromALayoutKeepsFolderIDsOnlyWhenAsked) {
  HomeItem app{"com.a", kind::App{"com.a"}, "A", {}};
  HomeItem widget{"widget:1", kind::Widget{WidgetSize::medium}, "W", {}};
  HomeItem folder{"folder:new-9", kind::Folder{"Tools", {{app}, {}}}, "Tools", {}};
  // With the flag true, folder ids are kept; the widget is written as a plain item by its id.
  const auto dto = LayoutDTO::from({app}, {{widget, folder}, {}}, true);
  EXPECT_EQ(dto, (LayoutDTO{{Entry::item("com.a")},
                            {{Entry::item("widget:1"), Entry::folder("Tools", "folder:new-9", {{Entry::item("com.a")}, {}})},
                             {}}}));
  // With the flag false, folder ids are dropped.
  EXPECT_FALSE(LayoutDTO::from({}, {{folder}}, false).pages[0][0].asFolder()->id.has_value());
}

TEST(AgentProtocol, ResponseReading) {
  // A null result reads the same as a missing one.
  EXPECT_EQ(AgentResponse::decode(R"({"id":3,"ok":true,"result":null})"), (AgentResponse{3, true, {}, {}}));
  // Unknown keys in a response are ignored.
  EXPECT_EQ(AgentResponse::decode(R"({"error":"x","id":2,"ok":false,"extra":[]})"), AgentResponse::failure(2, "x"));
  EXPECT_EQ(AgentResponse::decode(R"({"id":1,"ok":true,"result":[1,{"a":"b"}]})").result,
            JSONValue(JSONValue::Array{1, JSONValue::Object{{"a", "b"}}}));
  // Refused: empty text, a missing id or ok, a string ok or id, a non-string error and a top-level
  // array.
  for (const char* bad : {"", R"({"ok":true})", R"({"id":1})", R"({"id":1,"ok":"true"})", R"({"id":"1","ok":true})",
                          R"({"id":1,"ok":false,"error":5})", "[1]"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(AgentResponse::decode(bad), JSONDecodingError);
  }
}

TEST(LineBuffer, CutsLinesAcrossAndWithinAppends) {
  LineBuffer buffer;
  // Without a line feed nothing is cut yet.
  EXPECT_TRUE(buffer.append(R"({"id":1,)").empty());
  // Empty lines and a lone "\r" are returned as they are; "rest" stays pending as 4 bytes.
  EXPECT_EQ(buffer.append("\"type\":\"status\"}\n{\"a\"\n\r\n\nrest"),
            (std::vector<std::string>{R"({"id":1,"type":"status"})", R"({"a")", "\r", ""}));
  EXPECT_EQ(buffer.pending(), 4u);
  EXPECT_EQ(buffer.append("\n"), std::vector<std::string>{"rest"});
  EXPECT_EQ(buffer.pending(), 0u);
}

// Feeds `bytes` in appends of the given sizes (the last size repeats until the end) and collects the lines.
std::vector<std::string> feed(LineBuffer& buffer, std::string_view bytes, const std::vector<std::size_t>& sizes) {
  std::vector<std::string> lines;
  // Once i reaches the last index it stays there, so the last size repeats.
  for (std::size_t i = 0; !bytes.empty(); i = std::min(i + 1, sizes.size() - 1)) {
    const std::size_t n = std::min(sizes[i], bytes.size());
    for (auto& line : buffer.append(bytes.substr(0, n))) lines.push_back(std::move(line));
    bytes.remove_prefix(n);
  }
  return lines;
}

TEST(LineBuffer, ALineOverTheLimitIsOverWhateverTheChunking) {
  // The line feed in the same append as the last bytes, alone, or in an append that straddles 64 KiB reads.
  const std::vector<std::vector<std::size_t>> chunkings = {
      {maxLineBytes + 2}, {65'536}, {maxLineBytes, 1}, {maxLineBytes - 3, 65'536}, {65'535, 65'536}, {1, 65'537}};
  for (const auto& chunking : chunkings) {
    for (const std::size_t length : {maxLineBytes, maxLineBytes + 1}) {
      SCOPED_TRACE(::testing::Message() << "line of " << length << " B, first append " << chunking.front());
      LineBuffer buffer;
      const std::string bytes = "ok\n" + std::string(length, 'x') + "\nnext\n";
      const auto lines = feed(buffer, bytes, chunking);
      // A line of exactly maxLineBytes is allowed; one byte more is over the limit.
      if (length == maxLineBytes) {
        EXPECT_FALSE(buffer.overLimit());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1].size(), maxLineBytes);
        EXPECT_EQ(lines[2], "next");
      } else {
        // The lines before it are cut; nothing after it until it is dropped.
        EXPECT_TRUE(buffer.overLimit());
        // While over the limit, later complete lines such as "next" are held back.
        EXPECT_EQ(lines, std::vector<std::string>{"ok"});
      }
    }
  }
}

TEST(LineBuffer, DroppingALineOverTheLimitReadsOnAfterIt) {
  LineBuffer buffer;
  // Its line feed already in: what follows it is kept.
  EXPECT_EQ(buffer.append(std::string(maxLineBytes + 1, 'x') + "\na\nb"), std::vector<std::string>{});
  EXPECT_TRUE(buffer.overLimit());
  // Dropping it returns the complete line after it; "b" waits for its line feed.
  EXPECT_EQ(buffer.dropOverlong(), std::vector<std::string>{"a"});
  EXPECT_FALSE(buffer.overLimit());
  EXPECT_EQ(buffer.append("\n"), std::vector<std::string>{"b"});

  // Still coming: the rest of it is skipped up to its line feed, however long.
  buffer.append(std::string(maxLineBytes + 1, 'y'));
  ASSERT_TRUE(buffer.overLimit());
  EXPECT_EQ(buffer.append("more\n"), std::vector<std::string>{}) << "nothing is cut while over the limit";
  EXPECT_EQ(buffer.dropOverlong(), std::vector<std::string>{});
  EXPECT_EQ(buffer.append(std::string(maxLineBytes * 2, 'z')), std::vector<std::string>{});
  // Skipped bytes are not held, so pending stays 0 however long the line runs.
  EXPECT_EQ(buffer.pending(), 0u);
  // The line feed after "zz" ends the skipped line; "c" is cut and "d" waits as one pending byte.
  EXPECT_EQ(buffer.append("zz\nc\nd"), std::vector<std::string>{"c"});
  EXPECT_FALSE(buffer.overLimit());
  EXPECT_EQ(buffer.pending(), 1u);
}

// peekRequestKind reads only the top-level "type" key: nested type keys, quoted text and values
// reading "type" do not count, and anything not a whole object with a string type gives nothing.
TEST(AgentProtocol, RequestKindIsPeekedFromTheTopLevelType) {
  const std::vector<std::pair<std::string, std::optional<AgentRequestKind>>> cases = {
      {R"({"id":1,"type":"status"})", AgentRequestKind::status},
      {R"( {"type" : "getUsage", "id":2} )", AgentRequestKind::getUsage},
      // A candidate before the type, with folders, brackets and quotes inside names and a nested "type" key.
      {R"({"candidate":{"dock":[{"folder":"a\"}]{\\","type":"status","pages":[["x"]]}]},"client":"c","id":1,)"
       R"("rationale":["\"type\":\"status\""],"type":"propose"})",
       AgentRequestKind::propose},
      {R"({"candidate":{},"type":"validate"})", AgentRequestKind::validate},
      {R"({"note":"type","type":"estimate"})", AgentRequestKind::estimate},  // a value reading "type" is no key
      {R"({"type":"Status"})", std::nullopt},
      {R"({"type":7})", std::nullopt},
      {R"({"id":1})", std::nullopt},
      {R"(["type","status"])", std::nullopt},
      {R"({"type":"stat)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, kind] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(peekRequestKind(line), kind);
  }
  // Every kind except propose only reads.
  for (const auto kind : kAllAgentRequestKinds) EXPECT_EQ(readsOnly(kind), kind != AgentRequestKind::propose);
}

}  // namespace
}  // namespace gridloom
