#pragma once
// Every text the application shows comes from here: a dotted key with its English default, filled with its
// arguments. The table of keys lives in text_catalogue.cpp; translations come from the installed Qt translators
// (context "catalogue"), and without one the English default is shown. Views that need a text of their own look it
// up inline with `catalogue::text` and a literal key after adding the key to the table; a test scans the source
// tree for such lookups, and a debug build asserts on a key the table lacks.
#include <QLocale>
#include <QString>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "Gridloom/model/icon_appearance.h"
#include "Gridloom/model/inspector_tab.h"
#include "Gridloom/model/sample_device.h"
#include "device/device_error.h"
#include "device/device_model.h"
#include "layout/layout_edit.h"
#include "layout/layout_validator.h"
#include "layout/model.h"
#include "layout/organiser.h"

namespace gridloom {

class AppModel;

namespace catalogue {

// One argument of a format: "%lld" takes an integer, "%@" a text.
class FormatArg {
 public:
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  FormatArg(T n) : value_(static_cast<std::int64_t>(n)) {}  // NOLINT: arguments read like a call's
  FormatArg(const QString& s) : value_(s) {}  // NOLINT
  FormatArg(const std::string& s) : value_(QString::fromStdString(s)) {}  // NOLINT
  FormatArg(std::string_view s) : value_(QString::fromUtf8(s.data(), qsizetype(s.size()))) {}  // NOLINT
  FormatArg(const char* s) : value_(QString::fromUtf8(s)) {}  // NOLINT

  const std::variant<std::int64_t, QString>& value() const noexcept { return value_; }
  // The argument as it is shown: an integer in plain decimal digits.
  QString shown() const;

 private:
  std::variant<std::int64_t, QString> value_;
};

using Args = std::vector<FormatArg>;

// Fills a format: "%lld" and "%@" take the next argument in order, "%n$lld" and "%n$@" the n-th (translations may
// reorder), "%%" is one percent sign, and any other percent sign stands for itself ("%lld% of app opens"). A
// placeholder without an argument shows nothing.
QString format(QStringView format, const Args& args = {});

// The English default of a key; none when the table lacks it.
std::optional<std::string_view> englishDefault(std::string_view key) noexcept;
bool contains(std::string_view key) noexcept;
// Every key of the table with its default, in table order.
struct Entry {
  std::string_view key;
  std::string_view english;
};
const std::vector<Entry>& entries();

// The shown text of a key: its translation when a translator knows the key, else its English default, filled with
// the arguments. A key the table lacks asserts in debug builds and shows the key itself.
QString text(std::string_view key, const Args& args = {});
// A counted text: the key with ".one" for a count of exactly 1 and with ".zero" for 0 when the table has them,
// else the plain key. The count is the first argument; `rest` follow it (a variant reaches them as "%2$lld").
QString counted(std::string_view key, std::int64_t count, const Args& rest = {});

// ---- Reading, connecting, applying ----
QString readProgressText(std::string_view progressKey);
QString connectTitle(const PairingState& state);
QString connectBody(const PairingState& state, const std::optional<QString>& deviceName = std::nullopt);
QString applyStepText(ApplyStep step);
QString applyToText(const QString& deviceName);
QString untestedConfirmText(const QString& iosVersion);

// ---- Errors ----
QString deviceErrorText(const DeviceError& error);
// What is wrong with a damaged backup, as one sentence ("Its Home Screen is empty.").
QString backupDamageText(const BackupDamage& damage);
// Why a file of the application could not be written, in a few words ("it’s a folder"), else the system's text.
QString fileProblemText(const std::error_code& error);
// DeviceError and LayoutError in their own words; anything else "Something went wrong. Try again."
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);

// ---- Undo labels ----
QString moveManyLabel(std::int64_t count);
// Decided by the first edit alone.
QString editLabel(const std::vector<LayoutEdit>& edits);

// ---- Organise modes, proposals, profiles, palette ----
QString organiseModeTitle(OrganiseMode mode);
QString organiseModeDetail(OrganiseMode mode);
QString proposalTitle(const Proposal::Origin& origin);
QString proposalChangesText(std::int64_t count);
QString profileSavedText(const QString& name);
QString profileLoadedText(const QString& name);
// `names`: the app names already joined by ", ".
QString profileDroppedText(const QString& names);
QString profileAddedText(const QString& names);
QString topAppsCommandTitle(std::int64_t count);
QString sortPageCommandTitle(std::int64_t pageNumber);
QString parkSelectionCommandTitle(std::int64_t count);

// ---- Tiles and places (positions and page numbers count from 1) ----
QString tileDockLabel(const QString& name, std::int64_t position);
QString tilePageLabel(const QString& name, std::int64_t pageNumber, std::int64_t position);
QString tileFolderLabel(const QString& name, const QString& folderName, std::int64_t position);
QString tileBankLabel(const QString& name);
QString tileLibraryLabel(const QString& name);
// "nowhere", "page 3", "folder “Games”", "the Dock", "the App Bank". `folderName` names a folder by its id.
QString slotDescriptionUsing(const std::optional<Slot>& slot, const std::function<QString(const ItemID&)>& folderName);
// The same with the model's item names.
QString slotDescription(const std::optional<Slot>& slot, const AppModel& model);

// ---- Canvas ----
QString pageTitle(std::int64_t pageNumber);
QString pageSpreadTitle(std::int64_t first, std::int64_t last);
QString reachText(std::int64_t swipes);
QString shareText(std::int64_t percent);
QString rankedShareText(std::int64_t percent);
QString reachLineText(const QString& reach, const QString& share);
QString folderPageTitle(std::int64_t folderPageNumber);
QString newFolderBody(std::int64_t count);

// ---- Inspector, history ----
QString inspectorTabTitle(InspectorTab tab);
QString changesCountText(std::int64_t count);
QString countedText(const QString& text, std::int64_t count, std::string_view key);
QString countedTitle(const QString& text, std::int64_t count);
QString drawerChipText(const QString& text, std::int64_t count);
QString fromToText(const QString& from, const QString& to);
// A relative change of the swipe estimate (−0.25: a quarter fewer); none before there is a baseline.
QString swipeChangeText(std::optional<double> change);
QString libraryLaunchesText(const QString& share);
QString usagePeriodText(const QString& from, const QString& to);
QString usageRangeText(const QString& from, const QString& to);
// `hardCount` of the `topCount` most-opened apps are hard to reach.
QString heatInsightText(std::int64_t hardCount, std::int64_t topCount);
QString diffPagesText(std::int64_t before, std::int64_t after);
QString andMoreText(std::int64_t count);
QString restoreConfirmTitle(const QString& date);
QString itemCountText(std::int64_t count);

// ---- Problems ----
struct ProblemText {
  QString message;
  std::optional<QString> fix;  // none for widgetRemoved and emptyPage
  bool operator==(const ProblemText&) const = default;
};
// `itemName` names an item by its id (also the identifier of a missing app); `folderPageCapacity` is the apps one
// folder page holds on the device in use.
ProblemText problemText(const LayoutValidator::Problem& problem, const std::function<QString(const ItemID&)>& itemName,
                        std::int64_t folderPageCapacity);
// The same with the model's item names and its device's folder-page capacity.
ProblemText problemText(const LayoutValidator::Problem& problem, const AppModel& model);

// ---- Coach marks, chrome, samples, widgets ----
QString coachProgressText(std::int64_t stepNumber, std::int64_t stepCount);
QString coachTitle(int step);
QString coachBody(int step);
QString sidebarToggleTitle(bool shown);
QString inspectorToggleTitle(bool shown);
// `shortcut` in the menu glyphs the design is written in ("⇧⌘Z", "⌥⌘I", "⌃⌘S", "⌘↩"), shown as this platform
// names it (see platformShortcutText).
QString helpWithShortcut(const QString& help, const QString& shortcut);
// The glyph form as this platform's key names: Command is Ctrl, Option is Alt, Control is Meta ("⇧⌘Z" gives
// "Ctrl+Shift+Z"). Text that is not in glyph form comes back unchanged.
QString platformShortcutText(QStringView glyphs);
// A whole percentage with the locale's sign and spacing ("25 %" in German, "%25" in Turkish).
QString percentText(std::int64_t wholePercent, const QLocale& locale);
QString reviewButtonTitle(std::int64_t count);
QString deviceLine(const QString& first, const QString& second);
QString sampleDeviceName(SampleDevice device);
QString iconAppearanceTitle(IconAppearance appearance);
QString weatherTemperatureText(std::int64_t degrees);
QString weatherRangeText(std::int64_t high, std::int64_t low);

// ---- Assistant setup (the same in every language) ----
// The helper program installed beside the application's executable.
QString assistantHelperPath(const QString& applicationDir);
QString assistantHelperPath();  // beside QCoreApplication::applicationDirPath()
// One shell line that registers the helper with a command-line assistant; the path single-quoted.
QString assistantAddCommand(const QString& helperPath);
// Seven lines of JSON for a desktop assistant's configuration; the path escaped as a JSON string.
QString assistantConfigSnippet(const QString& helperPath);

}  // namespace catalogue
}  // namespace gridloom
