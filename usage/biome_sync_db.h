#pragma once
// The synced devices listed in the Biome sync database. The schema is not documented, so the first table
// that has an id-like and a name-like column is taken.
#include <filesystem>
#include <string>
#include <vector>

namespace gridloom {

struct BiomeDevice {
  std::string id;
  std::string name;
  bool operator==(const BiomeDevice&) const = default;
};

struct BiomeSyncDB {
  BiomeSyncDB() = delete;

  // The devices of the database at `database`, possibly none. Never fails, never writes: a missing file, a
  // database that does not open and an unsuitable schema all give fewer or no devices, and no file is created.
  static std::vector<BiomeDevice> devices(const std::filesystem::path& database);
};

}  // namespace gridloom
