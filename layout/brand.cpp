/*
 * Builds the product's web links and the helper's path inside the installed bundle from Brand's
 * fixed names. The link joiner trims slashes on both sides of the join.
 */
#include "layout/brand.h"

namespace gridloom {

const std::string& Brand::homepage() {
  static const std::string address = "https://gridloom.vantiro.com";
  return address;
}

std::string Brand::homepageLink(std::string_view path) {
  std::string base = homepage();
  while (!base.empty() && base.back() == '/') base.pop_back();
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // For example, "/en/" against a base ending in "/" gives base + "/en/". An empty path gives base
  // + "/".
  return base + "/" + std::string(path);
}

std::string Brand::swipeMethodLink() { return homepageLink("en/swipe-method/"); }

std::string Brand::helperPathInBundle() {
  return "/Applications/" + std::string(displayName) + ".app/Contents/Helpers/" + std::string(helperExecutableName);
}

}  // namespace gridloom
