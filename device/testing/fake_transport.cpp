/*
 * Fakes DeviceTransport for tests. Phones are kept in a map by udid, with order_ holding their
 * listing order. The setters inject errors, and two deques script the outcome of coming reads and
 * writes, consumed front first. Each write is recorded as received before its scripted effect is
 * applied. Free helpers build icon states in the dictionary form with buttonBar and iconLists.
 */
#include "device/testing/fake_transport.h"

#include <algorithm>

namespace gridloom::testing {

namespace {

PlistArray toArray(const std::vector<PlistValue>& values) { return PlistArray(values.begin(), values.end()); }

PlistArray toPages(const std::vector<std::vector<PlistValue>>& pages) {
  PlistArray out;
  for (const auto& page : pages) out.push_back(toArray(page));
  return out;
}

// An entry matches when either bundleIdentifier or displayIdentifier is a string equal to
// bundleID. Entries that are not dictionaries never match.
bool isApp(const PlistValue& entry, const std::string& bundleID) {
  const auto* dict = entry.dictionary();
  if (!dict) return false;
  for (const char* key : {"bundleIdentifier", "displayIdentifier"}) {
    const auto found = dict->find(key);
    if (found != dict->end() && found->second.string() && *found->second.string() == bundleID) return true;
  }
  return false;
}

// Removes the app from a list of entries and from folders inside it.
void dropFrom(PlistArray& entries, const std::string& bundleID) {
  // Matching entries are removed at this level first, then the pages of each folder's iconLists
  // are searched recursively. A folder that ends up empty is kept.
  std::erase_if(entries, [&](const PlistValue& e) { return isApp(e, bundleID); });
  for (auto& entry : entries) {
    auto* dict = entry.dictionary();
    if (!dict) continue;
    const auto lists = dict->find("iconLists");
    if (lists == dict->end() || !lists->second.array()) continue;
    for (auto& page : *lists->second.array()) {
      if (auto* list = page.array()) dropFrom(*list, bundleID);
    }
  }
}

// Bytes that do not parse to a dictionary, such as the list form, are returned unchanged.
Bytes transform(const Bytes& written, const FakeTransport::Write& write) {
  PlistValue state = Plist::object(written);
  auto* dict = state.dictionary();
  if (!dict) return written;
  if (write.effect == FakeTransport::Write::Effect::dropApp) {
    if (auto* dock = (*dict)["buttonBar"].array()) dropFrom(*dock, write.app);
    if (auto* pages = (*dict)["iconLists"].array()) {
      for (auto& page : *pages) {
        if (auto* list = page.array()) dropFrom(*list, write.app);
      }
    }
  } else if (write.effect == FakeTransport::Write::Effect::reorderPages) {
    // Only the page order is reversed and the dock stays as it was: pages [P1, P2, P3] become [P3,
    // P2, P1].
    if (auto* pages = (*dict)["iconLists"].array()) std::reverse(pages->begin(), pages->end());
  }
  // The state is re-serialized, so the stored bytes may differ from the written ones even when no
  // entry matched.
  return Plist::data(state);
}

}  // namespace

PlistValue appEntry(const std::string& bundleID, const std::string& displayName) {
  PlistDictionary entry{{"bundleIdentifier", bundleID}, {"displayIdentifier", bundleID}};
  // displayName is set only when it is non-empty.
  if (!displayName.empty()) entry["displayName"] = displayName;
  return entry;
}

PlistValue webClipEntry(const std::string& id, const std::string& url) {
  return PlistDictionary{{"displayIdentifier", id}, {"displayName", id}, {"webClipURL", url}};
}

PlistValue widgetEntry(const std::string& id, const std::string& size) {
  return PlistDictionary{{"displayIdentifier", id}, {"elementType", "widget"}, {"gridSize", size}};
}

PlistValue folderEntry(const std::string& name, const std::vector<std::vector<PlistValue>>& pages) {
  return PlistDictionary{{"listType", "folder"}, {"displayName", name}, {"iconLists", toPages(pages)}};
}

Bytes iconStateBytes(const std::vector<PlistValue>& dock, const std::vector<std::vector<PlistValue>>& pages) {
  return Plist::data(PlistDictionary{{"buttonBar", toArray(dock)}, {"iconLists", toPages(pages)}});
}

// appsIconState({"a"}, {{"b", "c"}}) gives buttonBar [a] and iconLists [[b, c]], each entry built
// by appEntry.
Bytes appsIconState(const std::vector<std::string>& dock, const std::vector<std::vector<std::string>>& pages) {
  std::vector<PlistValue> dockEntries;
  for (const auto& id : dock) dockEntries.push_back(appEntry(id));
  std::vector<std::vector<PlistValue>> pageEntries;
  for (const auto& page : pages) {
    pageEntries.emplace_back();
    for (const auto& id : page) pageEntries.back().push_back(appEntry(id));
  }
  return iconStateBytes(dockEntries, pageEntries);
}

InstalledApp userApp(const std::string& bundleID, const std::string& name) {
  InstalledApp app;
  app.bundleID = bundleID;
  // An empty name falls back to the bundle identifier.
  app.name = name.empty() ? bundleID : name;
  app.type = InstalledApp::AppType::user;
  return app;
}

DeviceInfo iPhone(const std::string& udid, const std::string& osVersion) {
  return DeviceInfo{udid, "Test iPhone", "iPhone17,1", osVersion, "iPhone"};
}

void FakeTransport::addPhone(Phone phone) {
  std::lock_guard lock(mutex_);
  const std::string udid = phone.info.udid;
  // Re-adding a known udid replaces the phone but keeps its first listing position.
  if (!phones_.contains(udid)) order_.push_back(udid);
  phones_[udid] = std::move(phone);
}

void FakeTransport::removePhone(const std::string& udid) {
  std::lock_guard lock(mutex_);
  phones_.erase(udid);
  std::erase(order_, udid);
}

// The caller must hold mutex_. An unknown udid throws noDevice.
FakeTransport::Phone& FakeTransport::phoneLocked(const std::string& udid) {
  const auto found = phones_.find(udid);
  if (found == phones_.end()) throw DeviceError::noDevice();
  return found->second;
}

void FakeTransport::setPairing(const std::string& udid, PairingState state) {
  std::lock_guard lock(mutex_);
  phoneLocked(udid).pairing = std::move(state);
}

void FakeTransport::setIconState(const std::string& udid, Bytes state) {
  std::lock_guard lock(mutex_);
  phoneLocked(udid).iconState = std::move(state);
}

void FakeTransport::setInstalled(const std::string& udid, std::vector<InstalledApp> installed) {
  std::lock_guard lock(mutex_);
  phoneLocked(udid).installed = std::move(installed);
}

void FakeTransport::setUsbPhonePresent(bool present) {
  std::lock_guard lock(mutex_);
  usbPresent_ = present;
}

void FakeTransport::setMultiplexerReachable(bool reachable) {
  std::lock_guard lock(mutex_);
  multiplexerReachable_ = reachable;
}

bool FakeTransport::multiplexerReachable() {
  std::lock_guard lock(mutex_);
  return multiplexerReachable_;
}

void FakeTransport::setListError(std::optional<DeviceError> error) {
  std::lock_guard lock(mutex_);
  listError_ = std::move(error);
}

void FakeTransport::setIconStateError(std::optional<DeviceError> error) {
  std::lock_guard lock(mutex_);
  iconStateError_ = std::move(error);
}

void FakeTransport::setInstalledError(std::optional<DeviceError> error) {
  std::lock_guard lock(mutex_);
  installedError_ = std::move(error);
}

void FakeTransport::scriptWrites(std::vector<Write> writes) {
  std::lock_guard lock(mutex_);
  writeScript_.assign(writes.begin(), writes.end());
}

void FakeTransport::setOnWrite(std::function<void(const Bytes&)> hook) {
  std::lock_guard lock(mutex_);
  onWrite_ = std::move(hook);
}

void FakeTransport::scriptReads(std::vector<Read> replies) {
  std::lock_guard lock(mutex_);
  readScript_.assign(replies.begin(), replies.end());
}

Bytes FakeTransport::iconStateOf(const std::string& udid) const {
  std::lock_guard lock(mutex_);
  return phones_.at(udid).iconState;
}

std::vector<Bytes> FakeTransport::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

int FakeTransport::iconStateReads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

std::vector<DeviceInfo> FakeTransport::devices() {
  std::lock_guard lock(mutex_);
  // A set list error wins over any phones present.
  if (listError_) throw *listError_;
  std::vector<DeviceInfo> out;
  for (const auto& udid : order_) out.push_back(phones_.at(udid).info);
  return out;
}

bool FakeTransport::usbPhonePresent() {
  std::lock_guard lock(mutex_);
  return usbPresent_;
}

PairingState FakeTransport::pairingState(const std::string& udid) {
  std::lock_guard lock(mutex_);
  const auto found = phones_.find(udid);
  // An unknown udid reports notConnected instead of throwing.
  return found == phones_.end() ? PairingState::notConnected() : found->second.pairing;
}

Bytes FakeTransport::iconState(const std::string& udid, const std::string&) {
  std::lock_guard lock(mutex_);
  // The count rises before any check, so failed reads are counted too. The injected error is
  // checked first, then the udid, then the script.
  ++reads_;
  if (iconStateError_) throw *iconStateError_;
  Phone& phone = phoneLocked(udid);
  // A scripted reply is consumed only for a known phone. It stands in for the phone's stored
  // state, which it never changes.
  if (!readScript_.empty()) {
    Read reply = std::move(readScript_.front());
    readScript_.pop_front();
    if (auto* error = std::get_if<DeviceError>(&reply)) throw *error;
    return std::get<Bytes>(std::move(reply));
  }
  return phone.iconState;
}

std::vector<InstalledApp> FakeTransport::installedApps(const std::string& udid) {
  std::lock_guard lock(mutex_);
  if (installedError_) throw *installedError_;
  return phoneLocked(udid).installed;
}

Bytes FakeTransport::iconPNG(const std::string& udid, const std::string& bundleID) {
  std::lock_guard lock(mutex_);
  phoneLocked(udid);
  // The bytes are the text "png:" followed by the bundle id, so tests can tell which icon was
  // asked for.
  const std::string text = "png:" + bundleID;
  return Bytes(text.begin(), text.end());
}

DeviceProfile FakeTransport::deviceProfile(const std::string& udid) {
  std::lock_guard lock(mutex_);
  const Phone& phone = phoneLocked(udid);
  // A phone added with no profile makes this call fail with a transport error.
  if (!phone.profile) throw DeviceError::transport("sb.metrics.-4");
  return *phone.profile;
}

bool FakeTransport::writeIconState(const std::string& udid, const Bytes& state, std::chrono::milliseconds) {
  std::function<void(const Bytes&)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = onWrite_;
  }
  // The hook runs outside the lock, before the udid is checked, so it also sees writes to unknown
  // phones.
  if (hook) hook(state);
  std::lock_guard lock(mutex_);
  Phone& phone = phoneLocked(udid);
  // The bytes are recorded before the effect, so even error and ignored writes appear in writes().
  writes_.push_back(state);
  Write write;
  // With the script used up, the default Write applies the state.
  if (!writeScript_.empty()) {
    write = writeScript_.front();
    writeScript_.pop_front();
  }
  using E = Write::Effect;
  switch (write.effect) {
    case E::error: throw DeviceError::transport(write.errorText);
    case E::ignored: return true;
    // The phone takes the state but the call returns false, as for a missing reply.
    case E::noReply: phone.iconState = state; return false;
    case E::applied: phone.iconState = state; return true;
    case E::dropApp:
    case E::reorderPages: phone.iconState = transform(state, write); return true;
  }
  return true;
}

}  // namespace gridloom::testing
