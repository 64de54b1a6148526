/*
 * Reads the sample layout JSON into a flat list of sample apps and derives what the welcome
 * illustration and the connect screen draw from that list. decode validates the whole file
 * strictly: any bad part yields an empty list rather than a partial one. load adds file reading,
 * and sampleArtList caches the bundled resource's result for the process. sampleArtIcons,
 * illustrationPlan and connectDockApps are pure functions of a list, so they can also be fed
 * decoded test data.
 */
#include "Gridloom/flows/sample_art.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace gridloom {

namespace {

// Returns false and leaves out untouched when the key is missing or holds a non-string value, such
// as a number.
bool requiredText(const QJsonObject& o, const char* key, std::string& out) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return false;
  out = v.toString().toStdString();
  return true;
}

}  // namespace

std::vector<SampleArt> SampleArt::decode(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  // A parse error or a root that is an array or scalar rejects the file outright.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
  const QJsonObject file = doc.object();
  const QJsonValue apps = file.value(QLatin1String("apps"));
  const QJsonValue dock = file.value(QLatin1String("dock"));
  if (!apps.isArray() || !dock.isArray()) return {};
  // Dock entries are only type-checked; their values are not read, and the dock is taken from the
  // first apps instead.
  for (const QJsonValue& entry : dock.toArray())
    if (!entry.isString()) return {};
  std::vector<SampleArt> out;
  for (const QJsonValue& value : apps.toArray()) {
    if (!value.isObject()) return {};
    const QJsonObject o = value.toObject();
    SampleArt art;
    if (!requiredText(o, "id", art.id) || !requiredText(o, "name", art.name) || !requiredText(o, "color", art.color))
      return {};
    const QJsonValue launches = o.value(QLatin1String("launches"));
    // Launches must be a JSON number; a quoted "3" rejects the whole file rather than defaulting
    // to zero.
    if (!launches.isDouble()) return {};
    art.launches = launches.toDouble();
    const QJsonValue sf = o.value(QLatin1String("sf"));
    // A missing or null "sf" falls back to "app.dashed"; any other type, such as a number, rejects
    // the file.
    if (sf.isString())
      art.sf = sf.toString().toStdString();
    else if (sf.isUndefined() || sf.isNull())
      art.sf = "app.dashed";
    else
      return {};
    out.push_back(std::move(art));
  }
  return out;
}

std::vector<SampleArt> SampleArt::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return decode(file.readAll());
}

const std::vector<SampleArt>& sampleArtList() {
  // A function-local static: initialised exactly once, also when first touched from several threads.
  static const std::vector<SampleArt> list = SampleArt::load(QStringLiteral(":/gridloom/sample-layout.json"));
  return list;
}

IconSourceMaps sampleArtIcons(const std::vector<SampleArt>& apps) {
  IconSourceMaps maps;
  maps.sample = true;
  for (const SampleArt& app : apps) {
    maps.colors[app.id] = app.color;
    maps.symbols[app.id] = app.sf;
  }
  return maps;
}

IllustrationPlan illustrationPlan(const std::vector<SampleArt>& apps) {
  IllustrationPlan plan;
  // With 10 apps the dock takes apps 0–3 and rest holds 6; with 3 apps the dock takes all three
  // and rest is empty.
  const std::size_t dockCount = std::min<std::size_t>(apps.size(), 4);
  plan.dock.assign(apps.begin(), apps.begin() + static_cast<std::ptrdiff_t>(dockCount));
  std::vector<SampleArt> rest(apps.begin() + static_cast<std::ptrdiff_t>(dockCount), apps.end());

  std::vector<SampleArt> fewest = rest;
  // The sort is stable, so apps with equal launches keep their file order.
  std::stable_sort(fewest.begin(), fewest.end(),
                   [](const SampleArt& a, const SampleArt& b) { return a.launches < b.launches; });
  // The i-th least-launched app goes to kBeforeSlots[i], capped at 13 apps; 6 leftover apps fill
  // slots 0, 2, 3, 5, 6, 9.
  for (std::size_t i = 0; i < fewest.size() && i < std::size(kBeforeSlots); ++i)
    plan.before.push_back({kBeforeSlots[i], fewest[i]});

  std::vector<SampleArt> most = std::move(rest);
  std::stable_sort(most.begin(), most.end(),
                   [](const SampleArt& a, const SampleArt& b) { return a.launches > b.launches; });
  // Up to 20 most-launched apps fill slots 0..19 in order, so rest beyond 20 is not drawn.
  for (std::size_t i = 0; i < most.size() && i < static_cast<std::size_t>(kAfterSlotCount); ++i)
    plan.after.push_back({static_cast<int>(i), most[i]});
  return plan;
}

std::vector<SampleArt> connectDockApps(const std::vector<SampleArt>& apps) {
  // Gives the same first four apps as the illustration's dock.
  return {apps.begin(), apps.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(apps.size(), 4))};
}

}  // namespace gridloom
