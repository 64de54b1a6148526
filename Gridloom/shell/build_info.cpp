/*
 * Builds a table of version, update feed and update public key from macros once, on the first
 * call; every caller then shares that one instance.
 */
#include "Gridloom/shell/build_info.h"

#include "Gridloom/shell/build_info_values.h"

namespace gridloom {

const BuildInfo& buildInfo() {
  static const BuildInfo info{
      {BuildInfoKey::version, QStringLiteral(GRIDLOOM_BUILD_VERSION)},
      {BuildInfoKey::updateFeed, QStringLiteral(GRIDLOOM_BUILD_UPDATE_FEED)},
      {BuildInfoKey::updatePublicKey, QStringLiteral(GRIDLOOM_BUILD_UPDATE_PUBLIC_KEY)},
  };
  return info;
}

}  // namespace gridloom
