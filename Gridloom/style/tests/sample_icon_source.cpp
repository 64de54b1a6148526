/*
 * Reads the sample layout resource from the source tree so icon tests get the sample phone's
 * items, and fills the colour and symbol maps that the icon views read. loadSampleIcons walks the
 * "apps" list and then the "widgets" list, and appItem builds one app item for folder tests.
 */
#include "sample_icon_source.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace gridloom::styletest {

std::vector<SampleEntry> loadSampleIcons(IconSourceMaps& source) {
  QFile f(QString::fromUtf8(GRIDLOOM_SOURCE_DIR) + QStringLiteral("/Gridloom/resources/sample-layout.json"));
  // A missing or unreadable file yields no entries and leaves `source` untouched.
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
  std::vector<SampleEntry> out;
  for (const char* list : {"apps", "widgets"}) {
    for (const QJsonValue& v : root.value(QLatin1String(list)).toArray()) {
      const QJsonObject o = v.toObject();
      const std::string id = o.value("id").toString().toStdString();
      if (o.contains("color")) source.colors[id] = o.value("color").toString().toStdString();
      // Only string "sf" values are stored, so an entry without one keeps whatever symbol the map
      // already held.
      if (o.value("sf").isString()) source.symbols[id] = o.value("sf").toString().toStdString();
      out.push_back({id, o.value("name").toString().toStdString(), std::string(list) == "widgets"});
    }
  }
  return out;
}

HomeItem appItem(const std::string& bundleID, const std::string& name) {
  return HomeItem{ItemID(bundleID), kind::App{bundleID}, name.empty() ? bundleID : name, {}};
}

}  // namespace gridloom::styletest
