#include "Gridloom/model/app_model.h"

#include <QStandardPaths>

namespace gridloom {

struct AppModel::Memo {};

AppModel::AppModel(AppModelContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)), memo_(std::make_unique<Memo>()) {
  if (!context_.factory) context_.factory = std::make_shared<UnavailableDeviceServiceFactory>();
  if (!context_.hooks) context_.hooks = std::make_shared<AppHooks>();
  scheduler_ = context_.scheduler ? context_.scheduler : QtScheduler::shared();
  settings_ = context_.settings ? context_.settings
                                : std::make_shared<QSettings>(QStringLiteral("com.vantiro"), QStringLiteral("gridloom"));
  appFolder_ = context_.appFolder;
  if (appFolder_.empty())
    appFolder_ = std::filesystem::path(
                     QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
                 "com.vantiro.gridloom";
  workers_ = std::make_unique<QThreadPool>();
  workers_->setMaxThreadCount(4);
}

AppModel::~AppModel() { workers_->waitForDone(); }

std::unique_ptr<AppModel> AppModel::makeLive(std::shared_ptr<AppHooks> hooks) {
  AppModelContext c;
  c.hooks = std::move(hooks);
  auto model = std::make_unique<AppModel>(std::move(c));
  model->context_.factory = std::make_shared<USBDeviceServiceFactory>(model->appFolder());
  return model;
}

std::unique_ptr<AppModel> AppModel::makeHeadless(std::shared_ptr<AppHooks> hooks) {
  AppModelContext c;
  c.hooks = std::move(hooks);
  return std::make_unique<AppModel>(std::move(c));
}

void AppModel::bumpDerived() {
  ++derivedGeneration_;
  emit derivedChanged();
}

void AppModel::setMode(AppMode value) { assign(mode_, std::move(value), &AppModel::modeChanged); }
void AppModel::setIsSample(bool value) { assign(isSample_, std::move(value), &AppModel::isSampleChanged); }
void AppModel::setService(std::shared_ptr<DeviceServicing> value) {
  service_ = std::move(value);
  emit serviceChanged();
}
void AppModel::setSampleColors(std::map<std::string, std::string> value) { assign(sampleColors_, std::move(value), &AppModel::sampleColorsChanged); }
void AppModel::setSampleSymbols(std::map<std::string, std::string> value) { assign(sampleSymbols_, std::move(value), &AppModel::sampleSymbolsChanged); }
void AppModel::setSampleDevice(SampleDevice value) { assign(sampleDevice_, std::move(value), &AppModel::sampleDeviceChanged); }
void AppModel::setIconAppearance(IconAppearance value) { assign(iconAppearance_, std::move(value), &AppModel::iconAppearanceChanged); }
void AppModel::setCoachStep(std::optional<int> value) { assign(coachStep_, std::move(value), &AppModel::coachStepChanged); }
void AppModel::setSampleActivity(std::optional<SampleActivity> value) {
  sampleActivity_ = std::move(value);
  emit sampleActivityChanged();
}
void AppModel::setDevices(std::vector<DeviceInfo> value) { assign(devices_, std::move(value), &AppModel::devicesChanged); }
void AppModel::setSelectedDevice(std::optional<DeviceInfo> value) { assign(selectedDevice_, std::move(value), &AppModel::selectedDeviceChanged); }
void AppModel::setPairing(PairingState value) { assign(pairing_, std::move(value), &AppModel::pairingChanged); }
void AppModel::setReadStatus(std::optional<std::string> value) { assign(readStatus_, std::move(value), &AppModel::readStatusChanged); }
void AppModel::setReadError(std::optional<std::string> value) { assign(readError_, std::move(value), &AppModel::readErrorChanged); }
void AppModel::setBaseline(std::optional<Snapshot> value) { assign(baseline_, std::move(value), &AppModel::baselineChanged); }
void AppModel::setBaselineLayout(std::optional<Layout> value) { assign(baselineLayout_, std::move(value), &AppModel::baselineLayoutChanged); }
void AppModel::setDraft(std::optional<Layout> value) { assign(draft_, std::move(value), &AppModel::draftChanged); }
void AppModel::setUndoStack(std::vector<StoredLayout> value) { assign(undoStack_, std::move(value), &AppModel::undoStackChanged); }
void AppModel::setRedoStack(std::vector<StoredLayout> value) { assign(redoStack_, std::move(value), &AppModel::redoStackChanged); }
void AppModel::setProposals(std::vector<Proposal> value) { assign(proposals_, std::move(value), &AppModel::proposalsChanged); }
void AppModel::setUsage(Usage value) { assign(usage_, std::move(value), &AppModel::usageChanged); }
void AppModel::setRanking(std::vector<std::string> value) { assign(ranking_, std::move(value), &AppModel::rankingChanged); }
void AppModel::setIcons(std::map<std::string, QImage> value) { assign(icons_, std::move(value), &AppModel::iconsChanged); }
void AppModel::setIconRequests(std::set<std::string> value) { assign(iconRequests_, std::move(value), &AppModel::iconRequestsChanged); }
void AppModel::setSelection(std::set<ItemID> value) { assign(selection_, std::move(value), &AppModel::selectionChanged); }
void AppModel::setAnchor(std::optional<ItemID> value) { assign(anchor_, std::move(value), &AppModel::anchorChanged); }
void AppModel::setFlash(std::optional<ItemID> value) { assign(flash_, std::move(value), &AppModel::flashChanged); }
void AppModel::setScrollTarget(std::optional<std::string> value) { assign(scrollTarget_, std::move(value), &AppModel::scrollTargetChanged); }
void AppModel::setOpenFolder(std::optional<ItemID> value) { assign(openFolder_, std::move(value), &AppModel::openFolderChanged); }
void AppModel::setZoom(double value) { assign(zoom_, std::move(value), &AppModel::zoomChanged); }
void AppModel::setInspectorShown(bool value) { assign(inspectorShown_, std::move(value), &AppModel::inspectorShownChanged); }
void AppModel::setInspectorTab(InspectorTab value) { assign(inspectorTab_, std::move(value), &AppModel::inspectorTabChanged); }
void AppModel::setShowReview(bool value) { assign(showReview_, std::move(value), &AppModel::showReviewChanged); }
void AppModel::setShowFind(bool value) { assign(showFind_, std::move(value), &AppModel::showFindChanged); }
void AppModel::setShowSaveProfile(bool value) { assign(showSaveProfile_, std::move(value), &AppModel::showSaveProfileChanged); }
void AppModel::setFolderDraft(std::optional<FolderDraft> value) {
  folderDraft_ = std::move(value);
  emit folderDraftChanged();
}
void AppModel::setMoveRequest(std::optional<MoveRequest> value) {
  moveRequest_ = std::move(value);
  emit moveRequestChanged();
}
void AppModel::setWidgetToRemove(std::optional<ItemID> value) { assign(widgetToRemove_, std::move(value), &AppModel::widgetToRemoveChanged); }
void AppModel::setNotice(std::optional<std::string> value) { assign(notice_, std::move(value), &AppModel::noticeChanged); }
void AppModel::setProfileReport(std::optional<ProfileReport> value) { assign(profileReport_, std::move(value), &AppModel::profileReportChanged); }
void AppModel::setApplyPhase(ApplyPhase value) { assign(applyPhase_, std::move(value), &AppModel::applyPhaseChanged); }
void AppModel::setLastWriteWasRestore(bool value) { assign(lastWriteWasRestore_, std::move(value), &AppModel::lastWriteWasRestoreChanged); }
void AppModel::setBackups(std::vector<BackupInfo> value) { assign(backups_, std::move(value), &AppModel::backupsChanged); }
void AppModel::setUntestedConfirmed(bool value) { assign(untestedConfirmed_, std::move(value), &AppModel::untestedConfirmedChanged); }
void AppModel::setProfiles(std::vector<SavedProfile> value) { assign(profiles_, std::move(value), &AppModel::profilesChanged); }
void AppModel::setDragIDs(std::vector<ItemID> value) { assign(dragIDs_, std::move(value), &AppModel::dragIDsChanged); }
void AppModel::setDragLibrary(std::vector<std::string> value) { assign(dragLibrary_, std::move(value), &AppModel::dragLibraryChanged); }
void AppModel::setDragPage(std::optional<int> value) { assign(dragPage_, std::move(value), &AppModel::dragPageChanged); }
void AppModel::setHoverTarget(std::optional<DropTarget> value) { assign(hoverTarget_, std::move(value), &AppModel::hoverTargetChanged); }
void AppModel::setArmedFolderTarget(std::optional<ItemID> value) { assign(armedFolderTarget_, std::move(value), &AppModel::armedFolderTargetChanged); }
void AppModel::setHoverTask(TimerHandle value) { assign(hoverTask_, std::move(value), &AppModel::hoverTaskChanged); }
void AppModel::setLandingIDs(std::set<ItemID> value) { assign(landingIDs_, std::move(value), &AppModel::landingIDsChanged); }
void AppModel::setDragPreview(std::optional<Layout> value) { assign(dragPreview_, std::move(value), &AppModel::dragPreviewChanged); }
void AppModel::setSidebarShown(bool value) { assign(sidebarShown_, std::move(value), &AppModel::sidebarShownChanged); }
void AppModel::setStageMode(StageMode value) { assign(stageMode_, std::move(value), &AppModel::stageModeChanged); }
void AppModel::setFocusedPage(int value) { assign(focusedPage_, std::move(value), &AppModel::focusedPageChanged); }
void AppModel::setHeatOverlay(bool value) { assign(heatOverlay_, std::move(value), &AppModel::heatOverlayChanged); }
void AppModel::setComparing(bool value) { assign(comparing_, std::move(value), &AppModel::comparingChanged); }
void AppModel::setPreviewLayout(std::optional<Layout> value) { assign(previewLayout_, std::move(value), &AppModel::previewLayoutChanged); }
void AppModel::setPreviewTitle(std::optional<std::string> value) { assign(previewTitle_, std::move(value), &AppModel::previewTitleChanged); }
void AppModel::setShowPalette(bool value) { assign(showPalette_, std::move(value), &AppModel::showPaletteChanged); }
void AppModel::setShowGallery(bool value) { assign(showGallery_, std::move(value), &AppModel::showGalleryChanged); }
void AppModel::setDrawerExpanded(bool value) { assign(drawerExpanded_, std::move(value), &AppModel::drawerExpandedChanged); }
void AppModel::setMarquee(std::optional<QRectF> value) { assign(marquee_, std::move(value), &AppModel::marqueeChanged); }
void AppModel::setUndoLabels(std::vector<std::string> value) { assign(undoLabels_, std::move(value), &AppModel::undoLabelsChanged); }
void AppModel::setRedoLabels(std::vector<std::string> value) { assign(redoLabels_, std::move(value), &AppModel::redoLabelsChanged); }
void AppModel::setPollTask(TimerHandle value) { assign(pollTask_, std::move(value), &AppModel::pollTaskChanged); }
void AppModel::setNoticeTask(TimerHandle value) { assign(noticeTask_, std::move(value), &AppModel::noticeTaskChanged); }
// ---- stubs: filled in below as they are built -------------------------------------------------------------------
QCoro::Task<> AppModel::openSample(std::chrono::milliseconds) { co_return; }
void AppModel::connect() {}
void AppModel::startPolling() {}
void AppModel::leaveConnect() {}
QCoro::Task<> AppModel::openDevice() { co_return; }
QCoro::Task<> AppModel::readLayout() { co_return; }
QCoro::Task<> AppModel::refreshBackups() { co_return; }
void AppModel::requestIcon(const std::string&) {}
void AppModel::fitSamplePages() {}
std::vector<std::string> AppModel::draftRanking() const { return {}; }
std::map<std::string, std::string> AppModel::decodeSampleSymbols(const QByteArray&) { return {}; }
std::optional<SampleActivity> AppModel::decodeSampleActivity(const QByteArray&) { return {}; }
void AppModel::adoptRead(Snapshot, Layout) {}
std::vector<InstalledApp> AppModel::installedApps() const { return {}; }
DeviceProfile AppModel::deviceProfile() const { return {}; }
std::optional<Layout> AppModel::displayedLayout() const { return {}; }
const Layout* AppModel::displayedLayoutRef() const { return nullptr; }
bool AppModel::isPreviewing() const { return false; }
std::string AppModel::deviceKey() const { return "unknown"; }
const std::vector<LayoutValidator::Problem>& AppModel::problems() const { static const std::vector<LayoutValidator::Problem> none; return none; }
std::vector<LayoutValidator::Problem> AppModel::blockingProblems() const { return {}; }
const std::optional<LayoutDiff>& AppModel::diff() const { static const std::optional<LayoutDiff> none; return none; }
bool AppModel::canApply() const { return false; }
const std::optional<SwipeEstimate>& AppModel::baselineEstimate() const { static const std::optional<SwipeEstimate> none; return none; }
const std::optional<SwipeEstimate>& AppModel::draftEstimate() const { static const std::optional<SwipeEstimate> none; return none; }
std::vector<InstalledApp> AppModel::libraryApps() const { return {}; }
std::optional<int> AppModel::visiblePageIndex(int) const { return {}; }
std::string AppModel::itemName(const ItemID& id) const { return id.raw(); }
bool AppModel::pageOverflows(int) const { return false; }
PageUsageShares AppModel::pageUsageShares(const std::vector<HomeItem>&, const std::vector<Page>&) const { return {}; }
void AppModel::startCoachMarks() {}
void AppModel::advanceCoachMark() {}
void AppModel::finishCoachMarks() {}
void AppModel::showNotice(const std::string&) {}
bool AppModel::editDraft(const std::optional<std::string>&, const std::function<void(Layout&)>&) { return false; }
bool AppModel::applyEdits(const std::vector<LayoutEdit>&, const std::optional<std::string>&) { return false; }
bool AppModel::replaceDraft(const Layout&) { return false; }
bool AppModel::removeWidget(const ItemID&) { return false; }
bool AppModel::makeCategoryFolder(const std::string&, const std::string&, const std::vector<ItemID>&, int) { return false; }
bool AppModel::insertBeforeItem(const std::vector<ItemID>&, const std::vector<InstalledApp>&, const ItemID&) { return false; }
bool AppModel::placeOnNewPages(const std::vector<ItemID>&) { return false; }
bool AppModel::appendToContainer(const std::vector<ItemID>&, const std::vector<InstalledApp>&, const Container&) { return false; }
void AppModel::undo() {}
void AppModel::redo() {}
void AppModel::undoSteps(int) {}
void AppModel::select(const ItemID&, Qt::KeyboardModifiers) {}
void AppModel::marqueeSelect(const std::set<ItemID>&, const QRectF&) {}
std::vector<ItemID> AppModel::orderedSelection() const { return {}; }
bool AppModel::isDragging() const { return false; }
void AppModel::clearDragState() {}
void AppModel::startComparing() {}
void AppModel::stopComparing() {}
void AppModel::movePage(int, int) {}
void AppModel::showPage(int) {}
void AppModel::selectPage(int) {}
void AppModel::moveSelection(int, int) {}
void AppModel::deletePage(int) {}
std::vector<HomeItem> AppModel::findItems(const std::string&) const { return {}; }
void AppModel::reveal(const ItemID&) {}
void AppModel::flashItem(const ItemID&) {}
std::string AppModel::accessibilityLabel(const ItemID& id) const { return id.raw(); }
std::vector<HomeItem> AppModel::folders() const { return {}; }
std::vector<ItemID> AppModel::selectionOrder() const { return {}; }
std::set<ItemID> AppModel::visibleItemIDs() const { return {}; }
void AppModel::liftItem(const ItemID&) {}
void AppModel::liftLibraryApp(const std::string&) {}
void AppModel::hoverEnter(const DropTarget&) {}
void AppModel::hoverExit(const DropTarget&) {}
void AppModel::drop(const DropTarget&, bool) {}
void AppModel::sendSelectionToBank() {}
void AppModel::sendToLibrary(const std::vector<ItemID>&) {}
void AppModel::createFolder(const FolderDraft&) {}
void AppModel::moveItems(const std::vector<ItemID>&, const Container&) {}
std::vector<ItemID> AppModel::movableItems(const std::vector<ItemID>&) const { return {}; }
void AppModel::sendBankToLibrary() {}
void AppModel::placeBankOnNewPages() {}
void AppModel::proposeOrganise(OrganiseMode) {}
std::map<OrganiseMode, Proposal> AppModel::organiseProposals() const { return {}; }
void AppModel::useGalleryProposal(OrganiseMode, const Proposal&) {}
void AppModel::receiveProposal(const Proposal&) {}
void AppModel::useProposal(const Proposal&) {}
void AppModel::discardProposal(const Proposal&) {}
void AppModel::saveProfile(const std::string&) {}
void AppModel::loadProfile(const SavedProfile&) {}
void AppModel::deleteProfile(const SavedProfile&) {}
QCoro::Task<> AppModel::apply() { co_return; }
QCoro::Task<> AppModel::restore(const BackupInfo&) { co_return; }
void AppModel::closeReview() {}

}  // namespace gridloom
