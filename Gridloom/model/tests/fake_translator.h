#pragma once
// A translator of catalogue keys (context "catalogue") from a table, standing in for an installed translation.
#include <QTranslator>
#include <map>
#include <string>
#include <string_view>

namespace gridloom::testing {

class FakeTranslator : public QTranslator {
 public:
  std::map<std::string, QString> table;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (std::string_view(context) != "catalogue") return {};
    const auto it = table.find(source);
    return it == table.end() ? QString() : it->second;
  }
};

}  // namespace gridloom::testing
