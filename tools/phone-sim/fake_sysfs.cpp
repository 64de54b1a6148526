/*
 * Builds a fake USB devices tree on disk for FakeSysfsTree. Every text file is written through
 * writeText, with a trailing newline, and a device folder gets idVendor plus an optional product.
 * A linked device is stored in a "devices-real" folder beside the root and reached through a
 * directory symlink inside it. Interface entries get only a class file and no idVendor.
 */
#include "tools/phone-sim/fake_sysfs.h"

#include <fstream>
#include <stdexcept>

namespace gridloom::sim {
namespace {

void writeText(const std::filesystem::path& file, const std::string& text) {
  // trunc replaces any earlier content, so adding a device again rewrites its files.
  std::ofstream out(file, std::ios::trunc);
  out << text << '\n';
  // Checked after the write, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void fillDevice(const std::filesystem::path& folder, const std::string& vendor,
                const std::optional<std::string>& product) {
  std::filesystem::create_directories(folder);
  writeText(folder / "idVendor", vendor);
  // Without a product the file is absent, not empty.
  if (product) writeText(folder / "product", *product);
}

}  // namespace

FakeSysfsTree::FakeSysfsTree(std::filesystem::path root) : root_(std::move(root)) {
  std::filesystem::create_directories(root_);
}

std::filesystem::path FakeSysfsTree::addDevice(const std::string& name, const std::string& vendor,
                                               const std::optional<std::string>& product) {
  fillDevice(root_ / name, vendor, product);
  return root_ / name;
}

std::filesystem::path FakeSysfsTree::addLinkedDevice(const std::string& name, const std::string& vendor,
                                                     const std::optional<std::string>& product) {
  // Kept outside the root, so remove deletes only the link and leaves this folder.
  auto target = root_.parent_path() / "devices-real" / name;
  fillDevice(target, vendor, product);
  // Throws if an entry of that name already exists.
  std::filesystem::create_directory_symlink(target, root_ / name);
  return root_ / name;
}

std::filesystem::path FakeSysfsTree::addInterface(const std::string& name) {
  std::filesystem::create_directories(root_ / name);
  writeText(root_ / name / "bInterfaceClass", "ff");
  return root_ / name;
}

void FakeSysfsTree::remove(const std::string& name) { std::filesystem::remove_all(root_ / name); }

void FakeSysfsTree::addTypicalBus() {
  addDevice("usb1", "1d6b", "xHCI Host Controller");
  addLinkedDevice("1-1", "05ac", "iPhone");
  addInterface("1-1:1.0");
  addDevice("1-2", "05ac", "iPad");
  addDevice("1-3", "046d", "USB Keyboard");
}

}  // namespace gridloom::sim
