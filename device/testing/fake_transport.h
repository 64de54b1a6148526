#pragma once
// A scripted phone for tests of everything above DeviceTransport: which phones are listed, their pairing state,
// what an icon-state read returns, and what each write does to the phone (applied, ignored, an app dropped,
// pages reordered, no reply, an error). Thread-safe.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "device/device_error.h"
#include "device/device_transport.h"
#include "layout/plist.h"

namespace gridloom::testing {

// Icon-state entries and whole icon states in the phone's dictionary form.
PlistValue appEntry(const std::string& bundleID, const std::string& displayName = {});
PlistValue webClipEntry(const std::string& id, const std::string& url = "https://example.com/");
PlistValue widgetEntry(const std::string& id, const std::string& size = "small");
PlistValue folderEntry(const std::string& name, const std::vector<std::vector<PlistValue>>& pages);
Bytes iconStateBytes(const std::vector<PlistValue>& dock, const std::vector<std::vector<PlistValue>>& pages);
// An icon state of apps only: dock and pages of bundle identifiers.
Bytes appsIconState(const std::vector<std::string>& dock, const std::vector<std::vector<std::string>>& pages);
InstalledApp userApp(const std::string& bundleID, const std::string& name = {});
DeviceInfo iPhone(const std::string& udid, const std::string& osVersion = "27.2");

class FakeTransport final : public DeviceTransport {
 public:
  struct Phone {
    DeviceInfo info;
    PairingState pairing = PairingState::paired();
    Bytes iconState;
    std::vector<InstalledApp> installed;
    std::optional<DeviceProfile> profile = DeviceProfile{};  // none: deviceProfile() throws
  };

  // What one write does.
  struct Write {
    enum class Effect {
      applied,       // the phone shows what was written and answers
      noReply,       // the phone shows what was written but does not answer in time
      ignored,       // the phone answers and keeps its previous state
      dropApp,       // the phone shows what was written without the app `app`
      reorderPages,  // the phone shows what was written with its pages in reverse order
      error,         // the write throws DeviceError::transport(errorText); the phone keeps its state
    };
    Effect effect = Effect::applied;
    std::string app;
    std::string errorText = "sb.send.-1";

    static Write applied() { return {Effect::applied, {}, {}}; }
    static Write noReply() { return {Effect::noReply, {}, {}}; }
    static Write ignored() { return {Effect::ignored, {}, {}}; }
    static Write dropApp(std::string bundleID) { return {Effect::dropApp, std::move(bundleID), {}}; }
    static Write reorderPages() { return {Effect::reorderPages, {}, {}}; }
    static Write error(std::string text) { return {Effect::error, {}, std::move(text)}; }
  };

  void addPhone(Phone phone);
  void removePhone(const std::string& udid);
  void setPairing(const std::string& udid, PairingState state);
  void setIconState(const std::string& udid, Bytes state);
  void setInstalled(const std::string& udid, std::vector<InstalledApp> installed);
  void setUsbPhonePresent(bool present);
  void setMultiplexerReachable(bool reachable);
  // Makes devices() throw this error (nothing: list normally).
  void setListError(std::optional<DeviceError> error);
  void setIconStateError(std::optional<DeviceError> error);
  void setInstalledError(std::optional<DeviceError> error);
  // Effects of the coming writes, in order; once used up, writes are applied.
  void scriptWrites(std::vector<Write> writes);
  // Replies of the coming icon-state reads, in order, in place of the phone's state (an error is thrown);
  // once used up, reads return the phone's state again.
  using Read = std::variant<Bytes, DeviceError>;
  void scriptReads(std::vector<Read> replies);
  // Called with the bytes of every write before it takes effect (outside the transport's lock).
  void setOnWrite(std::function<void(const Bytes&)> hook);

  Bytes iconStateOf(const std::string& udid) const;
  std::vector<Bytes> writes() const;
  int iconStateReads() const;

  std::vector<DeviceInfo> devices() override;
  bool usbPhonePresent() override;
  PairingState pairingState(const std::string& udid) override;
  Bytes iconState(const std::string& udid, const std::string& formatVersion) override;
  std::vector<InstalledApp> installedApps(const std::string& udid) override;
  Bytes iconPNG(const std::string& udid, const std::string& bundleID) override;
  DeviceProfile deviceProfile(const std::string& udid) override;
  bool writeIconState(const std::string& udid, const Bytes& state, std::chrono::milliseconds replyTimeout) override;
  bool multiplexerReachable() override;

 private:
  Phone& phoneLocked(const std::string& udid);

  mutable std::mutex mutex_;
  std::map<std::string, Phone> phones_;
  std::vector<std::string> order_;
  bool usbPresent_ = false;
  bool multiplexerReachable_ = true;
  std::optional<DeviceError> listError_, iconStateError_, installedError_;
  std::deque<Write> writeScript_;
  std::deque<Read> readScript_;
  std::function<void(const Bytes&)> onWrite_;
  std::vector<Bytes> writes_;
  int reads_ = 0;
};

}  // namespace gridloom::testing
