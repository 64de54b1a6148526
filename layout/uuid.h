#pragma once
// Random (version 4) UUIDs in their usual upper-case text form, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
#include <string>

namespace gridloom {

std::string makeUUID();

}  // namespace gridloom
