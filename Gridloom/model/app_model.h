#pragma once
// AppModel: the whole state of the desktop application and every user command, on the GUI thread.
//
// Observation: each observed property has a getter and a change signal "<name>Changed". Assigning a value equal to
// the stored one is silent; `service`, `sampleActivity`, `folderDraft` and `moveRequest` notify on every write, and
// in-place changes of lists, sets and maps (undo history, icons, icon requests, proposals) always notify. Derived
// values are const functions; those a view reads every frame are memoised on `derivedGeneration()`, which moves
// whenever one of their inputs changes (signal `derivedChanged`).
//
// Asynchronous operations return QCoro tasks: a caller may co_await them (or QCoro::waitFor in a test) or drop the
// task, which then runs to its end by itself. Device calls run on the model's worker pool; results and progress come
// back to the GUI thread one queued call each, and every continuation checks that the model still exists.
//
// Timers come from the injected Scheduler with the durations of the injected Timing value; tests use a
// FakeScheduler and advance it.
//
// The drag engine (canvas) keeps its per-event scratch state (pointer, grab offset, carried visual, flight, drop
// zones, item frames, monitors, edge and folder-close timers) itself; the model holds what drops decide on.
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "Gridloom/model/app_model_types.h"
#include "Gridloom/model/device_service_factory.h"
#include "Gridloom/model/icon_appearance.h"
#include "Gridloom/model/inspector_tab.h"
#include "Gridloom/model/sample_device.h"
#include "Gridloom/model/scheduler.h"
#include "Gridloom/model/stored_layout.h"
#include "Gridloom/model/timing.h"
#include "Gridloom/organise/saved_profile.h"
#include "device/device_model.h"
#include "layout/device_profile.h"
#include "layout/layout_edit.h"
#include "layout/layout_validator.h"
#include "layout/model.h"
#include "layout/organiser.h"
#include "layout/usage.h"

// Held by pointer or reference here; the source files that use them include them.
class QSettings;

namespace gridloom {

class Clock;
class DeviceServicing;
struct LayoutDiff;

// What a model is made with. Everything has a working default except the factory and the hooks.
struct AppModelContext {
  std::shared_ptr<DeviceServiceFactory> factory = std::make_shared<UnavailableDeviceServiceFactory>();
  std::shared_ptr<AppHooks> hooks = std::make_shared<AppHooks>();
  Timing timing{};
  std::shared_ptr<Scheduler> scheduler;  // none: QtScheduler::shared()
  std::shared_ptr<QSettings> settings;   // none: QSettings("com.vantiro", "gridloom")
  QString settingsFile;                  // with no settings: where they are read instead of QSettings' own place
  std::filesystem::path appFolder;       // empty: $XDG_DATA_HOME/com.vantiro.gridloom
  QString sampleResource = QStringLiteral(":/gridloom/sample-layout.json");
  std::shared_ptr<Clock> sampleClock;    // paces the sample phone's step delay; none: the system clock
};

class AppModel final : public QObject {
  Q_OBJECT

 public:
  // Steps the undo history keeps.
  static constexpr int kUndoLimit = 200;

  explicit AppModel(AppModelContext context, QObject* parent = nullptr);
  ~AppModel() override;

  // The live model: a USB device service per connection. The headless model: no device layer.
  static std::unique_ptr<AppModel> makeLive(std::shared_ptr<AppHooks> hooks);
  static std::unique_ptr<AppModel> makeHeadless(std::shared_ptr<AppHooks> hooks);

  DeviceServiceFactory& factory() const { return *context_.factory; }
  AppHooks& hooks() const { return *context_.hooks; }
  const Timing& timing() const { return context_.timing; }
  Scheduler& scheduler() const { return *scheduler_; }
  const std::filesystem::path& appFolder() const { return appFolder_; }
  // What start-up found wrong with the settings file (set aside, or unreadable), for the window to show once.
  const std::optional<QString>& settingsNotice() const { return settingsNotice_; }

  // ---- Observed properties -------------------------------------------------------------------------------------
  AppMode mode() const { return mode_; }
  bool isSample() const { return isSample_; }
  const std::shared_ptr<DeviceServicing>& service() const { return service_; }
  const std::map<std::string, std::string>& sampleColors() const { return sampleColors_; }
  const std::map<std::string, std::string>& sampleSymbols() const { return sampleSymbols_; }
  SampleDevice sampleDevice() const { return sampleDevice_; }
  IconAppearance iconAppearance() const { return iconAppearance_; }
  const std::optional<int>& coachStep() const { return coachStep_; }
  const std::optional<SampleActivity>& sampleActivity() const { return sampleActivity_; }
  const std::vector<DeviceInfo>& devices() const { return devices_; }
  const std::optional<DeviceInfo>& selectedDevice() const { return selectedDevice_; }
  const PairingState& pairing() const { return pairing_; }
  const std::optional<std::string>& readStatus() const { return readStatus_; }
  const std::optional<std::string>& readError() const { return readError_; }
  const std::optional<Snapshot>& baseline() const { return baseline_; }
  const std::optional<Layout>& baselineLayout() const { return baselineLayout_; }
  const std::optional<Layout>& draft() const { return draft_; }
  const std::vector<StoredLayout>& undoStack() const { return undoStack_; }
  const std::vector<StoredLayout>& redoStack() const { return redoStack_; }
  const std::vector<Proposal>& proposals() const { return proposals_; }
  const Usage& usage() const { return usage_; }
  const std::vector<std::string>& ranking() const { return ranking_; }
  const std::map<std::string, QImage>& icons() const { return icons_; }
  const std::set<std::string>& iconRequests() const { return iconRequests_; }
  const std::set<ItemID>& selection() const { return selection_; }
  const std::optional<ItemID>& anchor() const { return anchor_; }
  const std::optional<ItemID>& flash() const { return flash_; }
  const std::optional<std::string>& scrollTarget() const { return scrollTarget_; }
  const std::optional<ItemID>& openFolder() const { return openFolder_; }
  double zoom() const { return zoom_; }
  bool inspectorShown() const { return inspectorShown_; }
  InspectorTab inspectorTab() const { return inspectorTab_; }
  bool showReview() const { return showReview_; }
  bool showFind() const { return showFind_; }
  bool showSaveProfile() const { return showSaveProfile_; }
  const std::optional<FolderDraft>& folderDraft() const { return folderDraft_; }
  const std::optional<MoveRequest>& moveRequest() const { return moveRequest_; }
  const std::optional<ItemID>& widgetToRemove() const { return widgetToRemove_; }
  const std::optional<std::string>& notice() const { return notice_; }
  const std::optional<ProfileReport>& profileReport() const { return profileReport_; }
  const ApplyPhase& applyPhase() const { return applyPhase_; }
  bool lastWriteWasRestore() const { return lastWriteWasRestore_; }
  // The layout the last write sent to the phone: the draft for an apply, the backup's layout for a restore (none
  // when the backup could not be read for it). The result screen shows it until the phone is read again.
  const std::optional<Layout>& lastWrittenLayout() const { return lastWrittenLayout_; }
  // The steps of the running (or last) write in the order they were reported, repeats included; emptied when a
  // write starts. Changes together with applyPhase, which announces it.
  const std::vector<ApplyStep>& reportedSteps() const { return reportedSteps_; }
  const std::vector<BackupInfo>& backups() const { return backups_; }
  bool untestedConfirmed() const { return untestedConfirmed_; }
  const std::vector<SavedProfile>& profiles() const { return profiles_; }
  const std::vector<ItemID>& dragIDs() const { return dragIDs_; }
  const std::vector<std::string>& dragLibrary() const { return dragLibrary_; }
  const std::optional<int>& dragPage() const { return dragPage_; }
  const std::optional<DropTarget>& hoverTarget() const { return hoverTarget_; }
  const std::optional<ItemID>& armedFolderTarget() const { return armedFolderTarget_; }
  const TimerHandle& hoverTask() const { return hoverTask_; }
  const std::set<ItemID>& landingIDs() const { return landingIDs_; }
  const std::optional<Layout>& dragPreview() const { return dragPreview_; }
  bool sidebarShown() const { return sidebarShown_; }
  StageMode stageMode() const { return stageMode_; }
  int focusedPage() const { return focusedPage_; }
  bool heatOverlay() const { return heatOverlay_; }
  bool comparing() const { return comparing_; }
  const std::optional<Layout>& previewLayout() const { return previewLayout_; }
  const std::optional<std::string>& previewTitle() const { return previewTitle_; }
  bool showPalette() const { return showPalette_; }
  bool showGallery() const { return showGallery_; }
  bool drawerExpanded() const { return drawerExpanded_; }
  const std::optional<QRectF>& marquee() const { return marquee_; }
  const std::vector<std::string>& undoLabels() const { return undoLabels_; }
  const std::vector<std::string>& redoLabels() const { return redoLabels_; }
  const TimerHandle& pollTask() const { return pollTask_; }
  const TimerHandle& noticeTask() const { return noticeTask_; }
  // Views and the drag engine write these directly.
  void setSampleDevice(SampleDevice value);
  void setIconAppearance(IconAppearance value);
  void setSelectedDevice(std::optional<DeviceInfo> value);
  void setUsage(Usage value);
  void setRanking(std::vector<std::string> value);
  void setSelection(std::set<ItemID> value);
  void setAnchor(std::optional<ItemID> value);
  void setScrollTarget(std::optional<std::string> value);
  void setOpenFolder(std::optional<ItemID> value);
  void setZoom(double value);
  void setInspectorShown(bool value);
  void setInspectorTab(InspectorTab value);
  void setShowReview(bool value);
  void setShowFind(bool value);
  void setShowSaveProfile(bool value);
  void setFolderDraft(std::optional<FolderDraft> value);
  void setMoveRequest(std::optional<MoveRequest> value);
  void setWidgetToRemove(std::optional<ItemID> value);
  void setProfileReport(std::optional<ProfileReport> value);
  void setUntestedConfirmed(bool value);
  void setDragIDs(std::vector<ItemID> value);
  void setDragLibrary(std::vector<std::string> value);
  void setDragPage(std::optional<int> value);
  void setLandingIDs(std::set<ItemID> value);
  void setDragPreview(std::optional<Layout> value);
  void setSidebarShown(bool value);
  void setStageMode(StageMode value);
  void setFocusedPage(int value);
  void setHeatOverlay(bool value);
  void setComparing(bool value);
  void setPreviewLayout(std::optional<Layout> value);
  void setPreviewTitle(std::optional<std::string> value);
  void setShowPalette(bool value);
  void setShowGallery(bool value);
  void setDrawerExpanded(bool value);
  void setMarquee(std::optional<QRectF> value);
  // The developer runs (screenshot scenes, self-test) put the connect screen and the apply overlay into a state.
  void setPairing(PairingState value);
  void setApplyPhase(ApplyPhase value);
  // The drag engine, once a preview moved the tiles under the pointer: the pending arming is void.
  void disarmFolderTarget() {
    hoverTask_.cancel();
    setArmedFolderTarget(std::nullopt);
  }
  // Untracked: no signal. The palette takes its opening text and empties it; the canvas measures tile frames of
  // the visible stage for the rubber band.
  const std::string& paletteSeed() const { return paletteSeed_; }
  void setPaletteSeed(std::string text) { paletteSeed_ = std::move(text); }
  const std::map<ItemID, QRectF>& tileFrames() const { return tileFrames_; }
  void setTileFrames(std::map<ItemID, QRectF> frames) { tileFrames_ = std::move(frames); }

  // Moves whenever an input of the derived values changes.
  std::uint64_t derivedGeneration() const { return derivedGeneration_; }

  // ---- Device connection and the sample phone ------------------------------------------------------------------
  // Interactive opens pass timing().sampleStepDelay; the sample-model observer, screenshots and the self-test 0.
  QCoro::Task<> openSample(std::chrono::milliseconds stepDelay);
  void connect();
  void startPolling();
  void leaveConnect();
  QCoro::Task<> openDevice();
  QCoro::Task<> readLayout();
  QCoro::Task<> refreshBackups();
  void requestIcon(const std::string& bundleID);
  void fitSamplePages();
  std::vector<std::string> draftRanking() const;
  static std::map<std::string, std::string> decodeSampleSymbols(const QByteArray& bytes);
  static std::optional<SampleActivity> decodeSampleActivity(const QByteArray& bytes);
  // What a successful read does with its snapshot and decoded layout: new baseline and draft, empty histories,
  // previews, comparison, selection, open folder and proposals, the focused page kept in range.
  void adoptRead(Snapshot snapshot, Layout layout);
  // What the read after a write that did not succeed does: the phone as read becomes the baseline, and the draft
  // and everything the person made of it (histories, selection, previews, proposals) stay, to review and apply
  // again.
  void refreshBaseline(Snapshot snapshot, Layout layout);

  // ---- Derived state -------------------------------------------------------------------------------------------
  std::vector<InstalledApp> installedApps() const;
  DeviceProfile deviceProfile() const;
  std::optional<Layout> displayedLayout() const;
  // The same without a copy; valid until the model changes.
  const Layout* displayedLayoutRef() const;
  bool isPreviewing() const;
  std::string deviceKey() const;
  const std::vector<LayoutValidator::Problem>& problems() const;
  std::vector<LayoutValidator::Problem> blockingProblems() const;
  const std::optional<LayoutDiff>& diff() const;
  bool canApply() const;
  const std::optional<SwipeEstimate>& baselineEstimate() const;
  const std::optional<SwipeEstimate>& draftEstimate() const;
  std::vector<InstalledApp> libraryApps() const;
  std::optional<int> visiblePageIndex(int pageIndex) const;
  std::string itemName(const ItemID& id) const;
  bool pageOverflows(int pageIndex) const;
  PageUsageShares pageUsageShares(const std::vector<HomeItem>& dock, const std::vector<Page>& pages) const;
  void startCoachMarks();
  void advanceCoachMark();
  void finishCoachMarks();
  void showNotice(const std::string& text);

  // ---- Edit transaction and undo history -----------------------------------------------------------------------
  // True when the transaction ran to its end (also when nothing changed); false when refused or failed.
  bool editDraft(const std::optional<std::string>& label, const std::function<void(Layout&)>& body);
  bool applyEdits(const std::vector<LayoutEdit>& edits, const std::optional<std::string>& label = std::nullopt);
  bool replaceDraft(const Layout& layout);
  bool removeWidget(const ItemID& id);
  bool makeCategoryFolder(const std::string& label, const std::string& name, const std::vector<ItemID>& items,
                          int capacity);
  bool insertBeforeItem(const std::vector<ItemID>& items, const std::vector<InstalledApp>& libraryApps,
                        const ItemID& target);
  bool placeOnNewPages(const std::vector<ItemID>& ids);
  bool appendToContainer(const std::vector<ItemID>& items, const std::vector<InstalledApp>& libraryApps,
                         const Container& container);
  void undo();
  void redo();
  void undoSteps(int count);

  // ---- Selection, pages and navigation -------------------------------------------------------------------------
  // Ctrl stands for Command (Qt maps it to Command on macOS); Shift extends a range from the anchor.
  void select(const ItemID& id, Qt::KeyboardModifiers modifiers);
  void marqueeSelect(const std::set<ItemID>& base, const QRectF& rect);
  std::vector<ItemID> orderedSelection() const;
  bool isDragging() const;
  void clearDragState();
  void startComparing();
  void stopComparing();
  void movePage(int from, int to);
  void showPage(int page);
  void selectPage(int page);
  void moveSelection(int dx, int dy);
  void deletePage(int page);
  std::vector<HomeItem> findItems(const std::string& query) const;
  void reveal(const ItemID& id);
  void flashItem(const ItemID& id);
  std::string accessibilityLabel(const ItemID& id) const;
  std::vector<HomeItem> folders() const;
  std::vector<ItemID> selectionOrder() const;
  std::set<ItemID> visibleItemIDs() const;

  // ---- Drag and drop, model side -------------------------------------------------------------------------------
  void liftItem(const ItemID& id);
  void liftLibraryApp(const std::string& bundleID);
  void hoverEnter(const DropTarget& target);
  void hoverExit(const DropTarget& target);
  // `insert` comes from the drag engine: a drop inserts, and holding Option swaps (insert false).
  void drop(const DropTarget& target, bool insert);
  void sendSelectionToBank();
  void sendToLibrary(const std::vector<ItemID>& ids);
  void createFolder(const FolderDraft& draft);
  void moveItems(const std::vector<ItemID>& ids, const Container& destination);
  std::vector<ItemID> movableItems(const std::vector<ItemID>& ids) const;
  void sendBankToLibrary();
  void placeBankOnNewPages();

  // ---- Proposals and profiles ----------------------------------------------------------------------------------
  void proposeOrganise(OrganiseMode mode);
  std::map<OrganiseMode, Proposal> organiseProposals() const;
  // The same computation as a self-contained job holding copies of its inputs: safe to run on any thread.
  std::function<std::map<OrganiseMode, Proposal>()> organiseProposalsJob() const;
  void useGalleryProposal(OrganiseMode mode, const Proposal& proposal);
  void receiveProposal(const Proposal& proposal);
  void useProposal(const Proposal& proposal);
  void discardProposal(const Proposal& proposal);
  void saveProfile(const std::string& name);
  void loadProfile(const SavedProfile& profile);
  // Removes the profile's file and reloads the list; a notice tells when the file could not be removed.
  void deleteProfile(const SavedProfile& profile);

  // ---- Apply and restore ---------------------------------------------------------------------------------------
  QCoro::Task<> apply();
  QCoro::Task<> restore(const BackupInfo& backup);
  // Shows the review; a running write keeps its phase, any other phase starts over at idle.
  void openReview();
  void closeReview();

 signals:
  void modeChanged();
  void isSampleChanged();
  void serviceChanged();
  void sampleColorsChanged();
  void sampleSymbolsChanged();
  void sampleDeviceChanged();
  void iconAppearanceChanged();
  void coachStepChanged();
  void sampleActivityChanged();
  void devicesChanged();
  void selectedDeviceChanged();
  void pairingChanged();
  void readStatusChanged();
  void readErrorChanged();
  void baselineChanged();
  void baselineLayoutChanged();
  void draftChanged();
  void undoStackChanged();
  void redoStackChanged();
  void proposalsChanged();
  void usageChanged();
  void rankingChanged();
  void iconsChanged();
  void iconRequestsChanged();
  void selectionChanged();
  void anchorChanged();
  void flashChanged();
  void scrollTargetChanged();
  void openFolderChanged();
  void zoomChanged();
  void inspectorShownChanged();
  void inspectorTabChanged();
  void showReviewChanged();
  void showFindChanged();
  void showSaveProfileChanged();
  void folderDraftChanged();
  void moveRequestChanged();
  void widgetToRemoveChanged();
  void noticeChanged();
  void profileReportChanged();
  void applyPhaseChanged();
  void lastWriteWasRestoreChanged();
  void lastWrittenLayoutChanged();
  void backupsChanged();
  void untestedConfirmedChanged();
  void profilesChanged();
  void dragIDsChanged();
  void dragLibraryChanged();
  void dragPageChanged();
  void hoverTargetChanged();
  void armedFolderTargetChanged();
  void hoverTaskChanged();
  void landingIDsChanged();
  void dragPreviewChanged();
  void sidebarShownChanged();
  void stageModeChanged();
  void focusedPageChanged();
  void heatOverlayChanged();
  void comparingChanged();
  void previewLayoutChanged();
  void previewTitleChanged();
  void showPaletteChanged();
  void showGalleryChanged();
  void drawerExpandedChanged();
  void marqueeChanged();
  void undoLabelsChanged();
  void redoLabelsChanged();
  void pollTaskChanged();
  void noticeTaskChanged();
  // A file of the application that it could not use while running, named as the settings file is at start: saved
  // profiles it could not read (each file once), an unreadable file set aside to save a profile in its place, an
  // apply log it could not write (once). The window shows it in a warning and on standard error.
  void fileNotice(const QString& text);  // An input of the derived values changed (draft, baseline, usage, sample model, device, previews, comparison).
  void derivedChanged();

 private:
  // Written by the operations only.
  void setMode(AppMode value);
  void setIsSample(bool value);
  void setService(std::shared_ptr<DeviceServicing> value);
  void setSampleColors(std::map<std::string, std::string> value);
  void setSampleSymbols(std::map<std::string, std::string> value);
  void setCoachStep(std::optional<int> value);
  void setSampleActivity(std::optional<SampleActivity> value);
  void setDevices(std::vector<DeviceInfo> value);
  void setReadStatus(std::optional<std::string> value);
  void setReadError(std::optional<std::string> value);
  void setBaseline(std::optional<Snapshot> value);
  void setBaselineLayout(std::optional<Layout> value);
  void setDraft(std::optional<Layout> value);
  void setUndoStack(std::vector<StoredLayout> value);
  void setRedoStack(std::vector<StoredLayout> value);
  void setProposals(std::vector<Proposal> value);
  void setIcons(std::map<std::string, QImage> value);
  void setIconRequests(std::set<std::string> value);
  void setFlash(std::optional<ItemID> value);
  void setNotice(std::optional<std::string> value);
  void setLastWriteWasRestore(bool value);
  void setLastWrittenLayout(std::optional<Layout> value);
  void setBackups(std::vector<BackupInfo> value);
  void setProfiles(std::vector<SavedProfile> value);
  void setHoverTarget(std::optional<DropTarget> value);
  void setArmedFolderTarget(std::optional<ItemID> value);
  void setHoverTask(TimerHandle value);
  void setUndoLabels(std::vector<std::string> value);
  void setRedoLabels(std::vector<std::string> value);
  void setPollTask(TimerHandle value);
  void setNoticeTask(TimerHandle value);
  // Skips equal values; notifies otherwise.
  template <class T>
  bool assign(T& member, T value, void (AppModel::*changed)()) {
    if (member == value) return false;
    member = std::move(value);
    emit(this->*changed)();
    return true;
  }
  void bumpDerived();
  std::shared_ptr<QSettings> openSettings();
  // The transaction of every edit: refused without a draft or while a write runs; the step works on a copy.
  bool transact(const std::optional<std::string>& label, const std::function<void(Layout&)>& step);
  void pruneSelection();
  void stepHistory(bool back);
  void showChangedPage(const Layout& before);
  void moveOntoNewPages(Layout& work, const std::vector<ItemID>& ids) const;
  // The read itself; true when it replaced the baseline. `keepDraft`: the read after a write that did not succeed.
  QCoro::Task<bool> readPhone(bool keepDraft = false);
  QCoro::Task<> pollPass(TimerHandle poll, std::shared_ptr<DeviceServicing> service);
  // The second parameter is DeviceServicing::StepProgress.
  using Write = std::function<ApplyResult(DeviceServicing&, const std::function<void(ApplyStep)>&)>;
  QCoro::Task<> runWrite(std::shared_ptr<DeviceServicing> service, Write write, bool restoring);
  std::vector<ItemID> carriedItems() const;
  std::vector<InstalledApp> carriedApps() const;
  bool holdsItemOtherThanUnknown(const ItemID& id) const;

  AppModelContext context_;
  std::shared_ptr<Scheduler> scheduler_;
  std::shared_ptr<QSettings> settings_;
  std::optional<QString> settingsNotice_;
  std::filesystem::path appFolder_;
  // Moves when the phone in use changes (connecting, the sample, leaving): late results of the previous phone
  // are dropped.
  std::uint64_t connection_ = 0;
  // Moves when a read starts: a read that ends clears the progress text only when no later read has taken it over.
  std::uint64_t readCount_ = 0;

  AppMode mode_{AppMode::welcome};
  bool isSample_{false};
  std::shared_ptr<DeviceServicing> service_{};
  std::map<std::string, std::string> sampleColors_{};
  std::map<std::string, std::string> sampleSymbols_{};
  SampleDevice sampleDevice_{SampleDevice::iPhone17Pro};
  IconAppearance iconAppearance_{IconAppearance::standard};
  std::optional<int> coachStep_{};
  std::optional<SampleActivity> sampleActivity_{};
  std::vector<DeviceInfo> devices_{};
  std::optional<DeviceInfo> selectedDevice_{};
  PairingState pairing_{};
  std::optional<std::string> readStatus_{};
  std::optional<std::string> readError_{};
  std::optional<Snapshot> baseline_{};
  std::optional<Layout> baselineLayout_{};
  std::optional<Layout> draft_{};
  std::vector<StoredLayout> undoStack_{};
  std::vector<StoredLayout> redoStack_{};
  std::vector<Proposal> proposals_{};
  Usage usage_{Usage::none()};
  std::vector<std::string> ranking_{};
  std::map<std::string, QImage> icons_{};
  std::set<std::string> iconRequests_{};
  std::set<ItemID> selection_{};
  std::optional<ItemID> anchor_{};
  std::optional<ItemID> flash_{};
  std::optional<std::string> scrollTarget_{};
  std::optional<ItemID> openFolder_{};
  double zoom_{1.0};
  bool inspectorShown_{true};
  InspectorTab inspectorTab_{InspectorTab::swipes};
  bool showReview_{false};
  bool showFind_{false};
  bool showSaveProfile_{false};
  std::optional<FolderDraft> folderDraft_{};
  std::optional<MoveRequest> moveRequest_{};
  std::optional<ItemID> widgetToRemove_{};
  std::optional<std::string> notice_{};
  std::optional<ProfileReport> profileReport_{};
  ApplyPhase applyPhase_{apply_phase::Idle{}};
  bool lastWriteWasRestore_{false};
  std::optional<Layout> lastWrittenLayout_{};
  std::vector<ApplyStep> reportedSteps_{};
  std::vector<BackupInfo> backups_{};
  bool untestedConfirmed_{false};
  std::vector<SavedProfile> profiles_{};
  std::vector<ItemID> dragIDs_{};
  std::vector<std::string> dragLibrary_{};
  std::optional<int> dragPage_{};
  std::optional<DropTarget> hoverTarget_{};
  std::optional<ItemID> armedFolderTarget_{};
  TimerHandle hoverTask_{};
  std::set<ItemID> landingIDs_{};
  std::optional<Layout> dragPreview_{};
  bool sidebarShown_{true};
  StageMode stageMode_{StageMode::row};
  int focusedPage_{0};
  bool heatOverlay_{false};
  bool comparing_{false};
  std::optional<Layout> previewLayout_{};
  std::optional<std::string> previewTitle_{};
  bool showPalette_{false};
  bool showGallery_{false};
  bool drawerExpanded_{false};
  std::optional<QRectF> marquee_{};
  std::vector<std::string> undoLabels_{};
  std::vector<std::string> redoLabels_{};
  TimerHandle pollTask_{};
  TimerHandle noticeTask_{};
  // The file each entry of profiles_ was read from: a profile is deleted by that path.
  std::vector<std::filesystem::path> profileFiles_;
  void reloadProfiles();
  // After a write: the device service's apply log could not be written; said once.
  void tellApplyLogProblem(DeviceServicing& service);
  std::set<std::filesystem::path> namedUnreadableProfiles_;
  bool applyLogProblemTold_ = false;
  std::string paletteSeed_;
  std::map<ItemID, QRectF> tileFrames_;

  std::uint64_t derivedGeneration_ = 1;
  struct Memo;
  std::unique_ptr<Memo> memo_;
};

}  // namespace gridloom
