/*
 * Turns the sample JSON into a SampleData in two passes. decode first checks the whole document's
 * shape and copies it into plain rows and nested Entry trees, throwing JSONFormError with a dotted
 * path such as "apps[2].id". Only after that does Builder resolve each entry against the app and
 * widget rows, throwing LayoutError::malformed for an id that does not resolve. fromJSON then
 * derives the installed list, the usage weights and the colour map straight from the rows.
 */
#include "layout/sample_data.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

#include "layout/json_form.h"
#include "layout/layout_error.h"
#include "layout/plist.h"

namespace gridloom {

namespace {

using JSON = nlohmann::json;

// The file's records, decoded completely before anything is built, so that a shape error always wins over an
// error in the entries' meaning.
struct AppRow {
  // Colour and category are copied verbatim; launches is filled in only after its number check.
  std::string id, name, category, color;
  double launches = 0;
};
// The size text is parsed only when an entry uses the widget, so a bad size in an unused row never
// fails.
struct WidgetRow {
  std::string id, name, size, color;
};
// Only the field that matches kind is meaningful: text for all three kinds, and pages only for a
// folder.
struct Entry {
  enum class Kind { app, widget, folder } kind = Kind::app;
  std::string text;  // app id, widget id or folder name
  // Folder contents as a list of pages, each page a list of entries, so folders can nest without
  // limit.
  std::vector<std::vector<Entry>> pages;
};

// Every shape error leaves through here, and path is where the message points.
[[noreturn]] void fail(const std::string& path, const std::string& what) { throw JSONFormError(path, what); }

std::string at(const std::string& path, std::string_view key) {
  // An empty path means the document root, so at("", "name") yields "name" rather than ".name".
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}
// Appends an array index, as in at("apps", 2) giving "apps[2]".
std::string at(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

const JSON& field(const JSON& object, std::string_view key, const std::string& path) {
  const auto it = object.find(key);
  // A key whose value is null counts as missing.
  if (it == object.end() || it->is_null()) fail(at(path, key), "required key is missing");
  return *it;
}

const JSON& object(const JSON& j, const std::string& path) {
  if (!j.is_object()) fail(path, "expected an object");
  return j;
}

const JSON& array(const JSON& j, const std::string& path) {
  if (!j.is_array()) fail(path, "expected an array");
  return j;
}

std::string string(const JSON& j, const std::string& path) {
  if (!j.is_string()) fail(path, "expected a string");
  return j.get<std::string>();
}

std::string stringField(const JSON& o, std::string_view key, const std::string& path) {
  return string(field(o, key, path), at(path, key));
}

std::vector<std::vector<Entry>> entryPages(const JSON& j, const std::string& path);

Entry entry(const JSON& j, const std::string& path) {
  // A bare string is always an app id; it is not checked against the app rows until Builder runs.
  if (j.is_string()) return {Entry::Kind::app, j.get<std::string>(), {}};
  object(j, path);
  // A non-null "widget" of any type takes this branch, so {"widget": 5} fails with "expected a
  // string" at path.widget.
  if (const auto w = j.find("widget"); w != j.end() && !w->is_null())
    return {Entry::Kind::widget, string(*w, at(path, "widget")), {}};  // "widget" wins over "folder"
  // Any other object must be a folder; an object with neither key fails here with "required key is
  // missing" at path.folder.
  Entry folder{Entry::Kind::folder, stringField(j, "folder", path), {}};
  // Recurses through entryPages, so path grows as in "pages[0][3].pages[1][0]".
  folder.pages = entryPages(field(j, "pages", path), at(path, "pages"));
  return folder;
}

std::vector<Entry> entryList(const JSON& j, const std::string& path) {
  array(j, path);
  std::vector<Entry> out;
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) out.push_back(entry(j[i], at(path, i)));
  return out;
}

std::vector<std::vector<Entry>> entryPages(const JSON& j, const std::string& path) {
  array(j, path);
  std::vector<std::vector<Entry>> out;
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) out.push_back(entryList(j[i], at(path, i)));
  return out;
}

struct File {
  std::string name;
  std::vector<AppRow> apps;
  std::vector<WidgetRow> widgets;
  std::vector<Entry> dock;
  std::vector<std::vector<Entry>> pages;
};

File decode(std::span<const std::uint8_t> bytes) {
  JSON root;
  try {
    // Parses straight from the byte range, so the input needs no terminating NUL.
    root = JSON::parse(bytes.begin(), bytes.end());
  } catch (const JSON::exception& e) {
    // A parse failure becomes a JSONFormError with an empty path, keeping the library's message
    // after the prefix.
    fail("", std::string("not valid JSON: ") + e.what());
  }
  object(root, "");
  File file;
  file.name = stringField(root, "name", "");

  // The activity bounds are checked for shape only; neither string is kept in File.
  const JSON& activity = object(field(root, "activity", ""), "activity");
  stringField(activity, "from", "activity");
  stringField(activity, "to", "activity");

  const JSON& apps = array(field(root, "apps", ""), "apps");
  for (std::size_t i = 0; i < apps.size(); ++i) {
    const std::string path = at("apps", i);
    const JSON& row = object(apps[i], path);
    AppRow app{stringField(row, "id", path), stringField(row, "name", path), stringField(row, "category", path),
               stringField(row, "color", path), 0};
    const JSON& launches = field(row, "launches", path);
    // is_number accepts integers and reals alike, and get<double> then reads either one.
    if (!launches.is_number()) fail(at(path, "launches"), "expected a number");
    app.launches = launches.get<double>();
    file.apps.push_back(std::move(app));
  }

  const JSON& widgets = array(field(root, "widgets", ""), "widgets");
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const std::string path = at("widgets", i);
    const JSON& row = object(widgets[i], path);
    file.widgets.push_back({stringField(row, "id", path), stringField(row, "name", path),
                            stringField(row, "size", path), stringField(row, "color", path)});
  }

  file.dock = entryList(field(root, "dock", ""), "dock");
  file.pages = entryPages(field(root, "pages", ""), "pages");

  // Each element is checked to be a string and nothing is kept, so this key only adds failure
  // cases.
  const JSON& libraryOnly = array(field(root, "libraryOnly", ""), "libraryOnly");
  for (std::size_t i = 0; i < libraryOnly.size(); ++i) string(libraryOnly[i], at("libraryOnly", i));
  return file;
}

class Builder {
 public:
  // The maps point into file's vectors, so file must outlive the Builder and must not change while
  // it is alive; fromJSON keeps both in one scope.
  explicit Builder(const File& file) {
    for (const auto& app : file.apps) apps_.emplace(app.id, &app);  // the first row of an id stays
    for (const auto& widget : file.widgets) widgets_.emplace(widget.id, &widget);
  }

  HomeItem item(const Entry& e) {
    switch (e.kind) {
      case Entry::Kind::app: {
        const auto it = apps_.find(e.text);
        // Thrown during building, which runs only after decode has passed the whole file.
        if (it == apps_.end()) throw LayoutError::malformed("sample: unknown app " + e.text);
        const AppRow& row = *it->second;
        // This dictionary is the item's raw plist, built from the app row.
        PlistDictionary raw{{"bundleIdentifier", e.text}, {"displayIdentifier", e.text}, {"displayName", row.name}};
        return {ItemID(e.text), kind::App{e.text}, row.name, Plist::data(raw)};
      }
      case Entry::Kind::widget: {
        const auto it = widgets_.find(e.text);
        // A missing id and an unparseable size both leave size empty, so both end in the same
        // error; *it is read only once size is set.
        const auto size = it == widgets_.end() ? std::nullopt : widgetSizeFromString(it->second->size);
        if (!size) throw LayoutError::malformed("sample: bad widget " + e.text);
        const WidgetRow& row = *it->second;
        PlistDictionary raw{{"elementType", "widget"},
                            {"iconType", "custom"},
                            {"displayIdentifier", e.text},
                            {"gridSize", row.size},
                            {"displayName", row.name}};
        return {ItemID(e.text), kind::Widget{*size}, row.name, Plist::data(raw)};
      }
      // Example: for a top-level folder holding one folder, the outer one is "folder:1" and the
      // inner one "folder:2".
      case Entry::Kind::folder: {
        // The counter runs over the whole file: a folder takes its number before the folders inside it.
        ItemID id("folder:" + std::to_string(++folderCounter_));
        // The id is taken before this recursion, which is what puts the outer number first.
        std::vector<Page> pages = this->pages(e.pages);
        PlistDictionary raw{{"listType", "folder"}, {"displayName", e.text}};
        return {std::move(id), kind::Folder{e.text, std::move(pages)}, e.text, Plist::data(raw)};
      }
    }
    // Reached only when kind holds a value outside the three enumerators.
    throw LayoutError::malformed("sample: bad entry");
  }

  std::vector<HomeItem> items(const std::vector<Entry>& entries) {
    std::vector<HomeItem> out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.push_back(item(e));
    return out;
  }

  std::vector<Page> pages(const std::vector<std::vector<Entry>>& pages) {
    std::vector<Page> out;
    out.reserve(pages.size());
    for (const auto& page : pages) out.push_back(items(page));
    return out;
  }

 private:
  std::unordered_map<std::string, const AppRow*> apps_;
  std::unordered_map<std::string, const WidgetRow*> widgets_;
  int folderCounter_ = 0;
};

}  // namespace

SampleData SampleData::fromJSON(std::span<const std::uint8_t> json) {
  const File file = decode(json);

  SampleData out;
  Builder builder(file);
  // The dock is built before the pages, so dock folders take the lowest folder numbers.
  out.layout.dock = builder.items(file.dock);
  out.layout.pages = builder.pages(file.pages);

  out.installed.reserve(file.apps.size());
  // Every row goes in, including rows with a repeated id; each is a user app with no extra data.
  for (const auto& app : file.apps)
    out.installed.push_back({app.id, app.name, InstalledApp::AppType::user, false, app.category, std::nullopt});

  out.usage.source = Usage::Sample{};
  // operator[] starts at zero and += adds, so rows that share an id sum their launches.
  for (const auto& app : file.apps) out.usage.weight[app.id] += app.launches;

  for (const auto& app : file.apps) out.colors.emplace(app.id, app.color);  // the first pair of a key stays
  // Apps go in first, so an id shared by an app and a widget keeps the app's colour.
  for (const auto& widget : file.widgets) out.colors.emplace(widget.id, widget.color);

  out.deviceName = file.name;
  return out;
}

}  // namespace gridloom
