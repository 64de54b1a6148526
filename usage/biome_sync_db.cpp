#include "usage/biome_sync_db.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>

namespace gridloom {

namespace {

class Database {
 public:
  explicit Database(sqlite3* db) : db_(db) {}
  ~Database() { sqlite3_close_v2(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_;
};

// Prepares, binds, steps while rows come back and finalises. A query that cannot be prepared gives no rows.
void query(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters,
           const std::function<void(sqlite3_stmt*)>& row) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return;
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].data(),
                      static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
  }
  while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
  sqlite3_finalize(statement);
}

std::string text(sqlite3_stmt* statement, int column) {
  const auto* bytes = sqlite3_column_text(statement, column);
  if (!bytes) return {};
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// Identifiers cannot be bound as parameters, so names read from the schema itself are quoted.
std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string lowercased(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool isIdColumn(const std::string& lower) {
  return lower == "id" || contains(lower, "identifier") || lower.ends_with("_id") || contains(lower, "uuid");
}

bool fileExists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A file: URI of the path, every byte outside the unreserved set percent-encoded.
std::string fileURI(const std::filesystem::path& path) {
  std::string uri = "file:";
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  for (unsigned char c : (error ? path : absolute).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

// A read-only connection still creates "-wal" and "-shm" files beside a WAL-mode database when they are
// missing. Without them no writer holds the database open, so it is read as immutable and nothing is created.
bool needsImmutableOpen(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  unsigned char header[20] = {};
  const bool complete = std::fread(header, 1, sizeof header, file) == sizeof header;
  std::fclose(file);
  const bool walMode = complete && header[18] == 2 && header[19] == 2;
  if (!walMode) return false;
  const std::string base = path.string();
  return !(fileExists(base + "-wal") && fileExists(base + "-shm"));
}

std::optional<std::string> firstMatching(const std::vector<std::string>& columns,
                                         const std::function<bool(const std::string&)>& test) {
  for (const auto& column : columns) {
    if (test(lowercased(column))) return column;
  }
  return std::nullopt;
}

}  // namespace

std::vector<BiomeDevice> BiomeSyncDB::devices(const std::filesystem::path& database) {
  if (!fileExists(database)) return {};
  std::string uri = fileURI(database);
  if (needsImmutableOpen(database)) uri += "?immutable=1";
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  Database db(raw);  // closed on every path, also when opening failed
  if (opened != SQLITE_OK) return {};
  // The writer may hold a lock for a moment; wait briefly rather than answer nothing at once.
  sqlite3_busy_timeout(db.get(), 250);

  std::vector<std::string> tables;
  query(db.get(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", {},
        [&](sqlite3_stmt* s) { tables.push_back(text(s, 0)); });

  for (const auto& table : tables) {
    std::vector<std::string> columns;
    query(db.get(), "SELECT name FROM pragma_table_info(?)", {table},
          [&](sqlite3_stmt* s) { columns.push_back(text(s, 0)); });
    const auto nameColumn = firstMatching(columns, [](const std::string& c) { return contains(c, "name"); });
    if (!nameColumn) continue;
    const auto idColumn = firstMatching(columns, isIdColumn);
    if (!idColumn || *idColumn == *nameColumn) continue;

    const std::string name = quoted(*nameColumn);
    const std::string sql = "SELECT " + quoted(*idColumn) + ", " + name + " FROM " + quoted(table) + " WHERE " +
                            name + " IS NOT NULL AND " + name + " != ''";
    std::vector<BiomeDevice> found;
    query(db.get(), sql, {}, [&](sqlite3_stmt* s) { found.push_back({text(s, 0), text(s, 1)}); });
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace gridloom
