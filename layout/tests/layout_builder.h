#pragma once
// Compact layouts for tests.
//
// Items:   app("a"), app("a", "Mail"), webApp("w"), webClip("c"), widget("w", WidgetSize::large), unknown("u"),
//          folder("f", {{app("a")}, {app("b")}}), folder("f", "Games", {...}).
// Text:    L("dock[a b] [c F{d e / f}] [] [w@large x~web y~clip z~unknown] bank[q]")
//          - a bare [...] is the next page, dock[...] the dock, bank[...] the App Bank;
//          - a word is an app whose id, bundle identifier and name are that word;
//          - id"Name" gives an item a name of its own (spaces allowed inside the quotes);
//          - F{a b / c} is a folder with pages [a b] and [c]; F"Games"{a} names it; F{a /} ends in an empty page;
//            F{} has one empty page (a folder without pages needs folder("F", {}));
//          - id@small|medium|large|extraLarge is a widget; id~web a web app, id~clip a web clip, id~unknown unknown.
// describe(layout) prints the same notation, and gtest prints layouts with it.
#include <cctype>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "layout/model.h"

namespace gridloom::fixture {

inline HomeItem app(std::string id, std::string name = {}) {
  if (name.empty()) name = id;
  return {ItemID(id), kind::App{id}, std::move(name), {}};
}
inline HomeItem webApp(std::string id, std::string name = {}) {
  if (name.empty()) name = id;
  return {ItemID(id), kind::WebApp{id}, std::move(name), {}};
}
inline HomeItem webClip(std::string id, std::string name = {}) {
  if (name.empty()) name = id;
  return {ItemID(std::move(id)), kind::WebClip{}, std::move(name), {}};
}
inline HomeItem widget(std::string id, WidgetSize size = WidgetSize::small) {
  std::string name = id;
  return {ItemID(std::move(id)), kind::Widget{size}, std::move(name), {}};
}
inline HomeItem unknown(std::string id) {
  std::string name = id;
  return {ItemID(std::move(id)), kind::Unknown{}, std::move(name), {}};
}
inline HomeItem folder(std::string id, std::string name, std::vector<Page> pages) {
  return {ItemID(std::move(id)), kind::Folder{name, std::move(pages)}, name, {}};
}
inline HomeItem folder(std::string id, std::vector<Page> pages) {
  std::string name = id;
  return folder(std::move(id), std::move(name), std::move(pages));
}

namespace detail {

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Layout layout() {
    Layout out;
    for (skip(); pos_ < s_.size(); skip()) {
      if (eat("dock[")) {
        out.dock = items(']');
      } else if (eat("bank[")) {
        out.bank = items(']');
      } else if (eat("[")) {
        out.pages.push_back(items(']'));
      } else {
        fail("expected [, dock[ or bank[");
      }
      expect(']');
    }
    return out;
  }

 private:
  static bool isWordChar(char c) {
    return !std::isspace(static_cast<unsigned char>(c)) && std::string_view("[]{}/\"@~").find(c) == std::string_view::npos;
  }

  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool eat(std::string_view token) {
    if (s_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }
  void expect(char c) {
    skip();
    if (pos_ >= s_.size() || s_[pos_] != c) fail(std::string("expected ") + c);
    ++pos_;
  }
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("layout text: " + what + " at " + std::to_string(pos_) + " in \"" + std::string(s_) +
                                "\"");
  }

  // Items up to (not including) `end`, which is '/', '}' or ']'.
  std::vector<HomeItem> items(char end) {
    std::vector<HomeItem> out;
    for (skip(); pos_ < s_.size() && s_[pos_] != end && !(end == '/' && s_[pos_] == '}'); skip())
      out.push_back(item());
    return out;
  }

  HomeItem item() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && isWordChar(s_[pos_])) ++pos_;
    std::string id(s_.substr(start, pos_ - start));
    if (id.empty()) fail("expected an item id");
    std::string name = id;
    if (eat("\"")) {
      const std::size_t close = s_.find('"', pos_);
      if (close == std::string_view::npos) fail("unclosed name");
      name = std::string(s_.substr(pos_, close - pos_));
      pos_ = close + 1;
    }
    if (eat("{")) {
      std::vector<Page> pages;
      pages.push_back(items('/'));
      while (eat("/")) pages.push_back(items('/'));
      expect('}');
      return folder(id, name, std::move(pages));
    }
    if (eat("@")) {
      const std::size_t s = pos_;
      while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      const auto size = widgetSizeFromString(s_.substr(s, pos_ - s));
      if (!size) fail("unknown widget size");
      HomeItem w = widget(id, *size);
      w.name = name;
      return w;
    }
    if (eat("~web")) return webApp(id, name);
    if (eat("~clip")) return webClip(id, name);
    if (eat("~unknown")) {
      HomeItem u = unknown(id);
      u.name = name;
      return u;
    }
    return app(id, name);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

inline void describeItems(const std::vector<HomeItem>& items, std::string& out);

inline void describeItem(const HomeItem& item, std::string& out) {
  out += item.id.raw();
  std::string_view name = item.name;
  if (const auto* f = item.folder()) name = f->name;
  if (name != item.id.raw()) out += "\"" + std::string(name) + "\"";
  if (const auto* f = item.folder()) {
    out += "{";
    for (std::size_t j = 0; j < f->pages.size(); ++j) {
      if (j > 0) out += f->pages[j - 1].empty() ? "/" : " /";
      if (j > 0 && !f->pages[j].empty()) out += " ";
      describeItems(f->pages[j], out);
    }
    out += "}";
  } else if (const auto* w = std::get_if<kind::Widget>(&item.kind)) {
    out += "@" + std::string(toString(w->size));
  } else if (item.isWebApp()) {
    out += "~web";
  } else if (item.isWebClip()) {
    out += "~clip";
  } else if (item.isUnknown()) {
    out += "~unknown";
  }
}

inline void describeItems(const std::vector<HomeItem>& items, std::string& out) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += " ";
    describeItem(items[i], out);
  }
}

}  // namespace detail

// Parses the notation above; throws std::invalid_argument on a typo.
inline Layout L(std::string_view text) { return detail::Parser(text).layout(); }

inline std::string describe(const Layout& layout) {
  std::string out;
  auto section = [&](std::string_view head, const std::vector<HomeItem>& items) {
    if (!out.empty()) out += " ";
    out += head;
    out += "[";
    detail::describeItems(items, out);
    out += "]";
  };
  if (!layout.dock.empty()) section("dock", layout.dock);
  for (const auto& page : layout.pages) section("", page);
  if (!layout.bank.empty()) section("bank", layout.bank);
  return out;
}

}  // namespace gridloom::fixture

namespace gridloom {
// gtest finds this by argument-dependent lookup.
inline void PrintTo(const Layout& layout, std::ostream* os) { *os << "L(\"" << fixture::describe(layout) << "\")"; }
}  // namespace gridloom
