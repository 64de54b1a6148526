// Setters of the observed properties: equal values are skipped, except for the properties that always notify.
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/app_model_memo.h"

namespace gridloom {

// Equality is decided inside assign; the setters below that test its result call bumpDerived only
// when the stored value actually changed.
void AppModel::setMode(AppMode value) { assign(mode_, std::move(value), &AppModel::modeChanged); }

// A change of the sample flag invalidates the memoised derived values, so bumpDerived runs;
// setting the same flag again neither emits nor bumps.
void AppModel::setIsSample(bool value) {
  if (assign(isSample_, std::move(value), &AppModel::isSampleChanged)) bumpDerived();
}

// No equality test here: every call emits serviceChanged, even when the same pointer or a null one
// is set again, so observers can re-read the service on each call.
void AppModel::setService(std::shared_ptr<DeviceServicing> value) {
  service_ = std::move(value);
  emit serviceChanged();
}

// The sample colours are read when proposals are built, through organiseOptions, and not kept in
// the memo, so a change only notifies and bumps nothing.
void AppModel::setSampleColors(std::map<std::string, std::string> value) { assign(sampleColors_, std::move(value), &AppModel::sampleColorsChanged); }

void AppModel::setSampleSymbols(std::map<std::string, std::string> value) { assign(sampleSymbols_, std::move(value), &AppModel::sampleSymbolsChanged); }

void AppModel::setIconAppearance(IconAppearance value) { assign(iconAppearance_, std::move(value), &AppModel::iconAppearanceChanged); }

// An empty optional is a value of its own here, so going from some step to none notifies like any
// other change.
void AppModel::setCoachStep(std::optional<int> value) { assign(coachStep_, std::move(value), &AppModel::coachStepChanged); }

// Always notifies, even for an equal value or a second empty optional.
void AppModel::setSampleActivity(std::optional<SampleActivity> value) {
  sampleActivity_ = std::move(value);
  emit sampleActivityChanged();
}

void AppModel::setDevices(std::vector<DeviceInfo> value) { assign(devices_, std::move(value), &AppModel::devicesChanged); }

// The selected device changes the derived values, so a different device, or none, calls
// bumpDerived after selectedDeviceChanged.
void AppModel::setSelectedDevice(std::optional<DeviceInfo> value) {
  if (assign(selectedDevice_, std::move(value), &AppModel::selectedDeviceChanged)) bumpDerived();
}

void AppModel::setPairing(PairingState value) { assign(pairing_, std::move(value), &AppModel::pairingChanged); }

void AppModel::setReadStatus(std::optional<std::string> value) { assign(readStatus_, std::move(value), &AppModel::readStatusChanged); }

void AppModel::setReadError(std::optional<std::string> value) { assign(readError_, std::move(value), &AppModel::readErrorChanged); }

// A new baseline snapshot bumps the derived values but not baselineEstimateInputs; only
// setBaselineLayout and setUsage move that counter.
void AppModel::setBaseline(std::optional<Snapshot> value) {
  if (assign(baseline_, std::move(value), &AppModel::baselineChanged)) bumpDerived();
}

// The counter moves before bumpDerived, so the baseline estimate's own generation is already new
// when the shared generation is bumped; a draft edit never moves it, so the baseline estimate
// survives draft edits.
void AppModel::setBaselineLayout(std::optional<Layout> value) {
  if (assign(baselineLayout_, std::move(value), &AppModel::baselineLayoutChanged)) {
    ++memo_->baselineEstimateInputs;
    bumpDerived();
  }
}

// transact and stepHistory end here after updating the history, so draftChanged fires only once
// the undo and redo stacks already hold their new entries.
void AppModel::setDraft(std::optional<Layout> value) {
  if (assign(draft_, std::move(value), &AppModel::draftChanged)) bumpDerived();
}

// Replaces the whole stack and leaves undoLabels_ as it is; transact and stepHistory change
// undoStack_ in place and emit their own signals rather than calling this setter.
void AppModel::setUndoStack(std::vector<StoredLayout> value) { assign(undoStack_, std::move(value), &AppModel::undoStackChanged); }

// stepHistory tolerates labels running out before the stack, falling back to the generic label, so
// a stack set here without matching labels still steps.
void AppModel::setRedoStack(std::vector<StoredLayout> value) { assign(redoStack_, std::move(value), &AppModel::redoStackChanged); }

void AppModel::setProposals(std::vector<Proposal> value) { assign(proposals_, std::move(value), &AppModel::proposalsChanged); }

// Usage feeds the baseline estimate as well as the draft's values, so it moves
// baselineEstimateInputs first and then bumps the shared generation, the same order as
// setBaselineLayout.
void AppModel::setUsage(Usage value) {
  if (assign(usage_, std::move(value), &AppModel::usageChanged)) {
    ++memo_->baselineEstimateInputs;
    bumpDerived();
  }
}

void AppModel::setRanking(std::vector<std::string> value) { assign(ranking_, std::move(value), &AppModel::rankingChanged); }

void AppModel::setIcons(std::map<std::string, QImage> value) { assign(icons_, std::move(value), &AppModel::iconsChanged); }

void AppModel::setIconRequests(std::set<std::string> value) { assign(iconRequests_, std::move(value), &AppModel::iconRequestsChanged); }

// pruneSelection passes a filtered copy here after every edit and step in the history, so an
// unchanged selection emits nothing.
void AppModel::setSelection(std::set<ItemID> value) { assign(selection_, std::move(value), &AppModel::selectionChanged); }

void AppModel::setAnchor(std::optional<ItemID> value) { assign(anchor_, std::move(value), &AppModel::anchorChanged); }

void AppModel::setFlash(std::optional<ItemID> value) { assign(flash_, std::move(value), &AppModel::flashChanged); }

void AppModel::setScrollTarget(std::optional<std::string> value) { assign(scrollTarget_, std::move(value), &AppModel::scrollTargetChanged); }

// transact clears the open folder through this setter when an edit removes that folder from the
// draft.
void AppModel::setOpenFolder(std::optional<ItemID> value) { assign(openFolder_, std::move(value), &AppModel::openFolderChanged); }

void AppModel::setZoom(double value) { assign(zoom_, std::move(value), &AppModel::zoomChanged); }

void AppModel::setInspectorShown(bool value) { assign(inspectorShown_, std::move(value), &AppModel::inspectorShownChanged); }

void AppModel::setInspectorTab(InspectorTab value) { assign(inspectorTab_, std::move(value), &AppModel::inspectorTabChanged); }

void AppModel::setShowReview(bool value) { assign(showReview_, std::move(value), &AppModel::showReviewChanged); }

void AppModel::setShowFind(bool value) { assign(showFind_, std::move(value), &AppModel::showFindChanged); }

void AppModel::setShowSaveProfile(bool value) { assign(showSaveProfile_, std::move(value), &AppModel::showSaveProfileChanged); }

// Always notifies, even when the same draft of a folder, or none, is set again.
void AppModel::setFolderDraft(std::optional<FolderDraft> value) {
  folderDraft_ = std::move(value);
  emit folderDraftChanged();
}

// Like setFolderDraft, emits on every call with no equality test.
void AppModel::setMoveRequest(std::optional<MoveRequest> value) {
  moveRequest_ = std::move(value);
  emit moveRequestChanged();
}

void AppModel::setWidgetToRemove(std::optional<ItemID> value) { assign(widgetToRemove_, std::move(value), &AppModel::widgetToRemoveChanged); }

void AppModel::setNotice(std::optional<std::string> value) { assign(notice_, std::move(value), &AppModel::noticeChanged); }

void AppModel::setProfileReport(std::optional<ProfileReport> value) { assign(profileReport_, std::move(value), &AppModel::profileReportChanged); }

// While the apply phase is running, transact and stepHistory refuse to change the draft, so this
// value gates every edit and undo.
void AppModel::setApplyPhase(ApplyPhase value) { assign(applyPhase_, std::move(value), &AppModel::applyPhaseChanged); }

void AppModel::setLastWriteWasRestore(bool value) { assign(lastWriteWasRestore_, std::move(value), &AppModel::lastWriteWasRestoreChanged); }

void AppModel::setLastWrittenLayout(std::optional<Layout> value) { assign(lastWrittenLayout_, std::move(value), &AppModel::lastWrittenLayoutChanged); }

void AppModel::setBackups(std::vector<BackupInfo> value) { assign(backups_, std::move(value), &AppModel::backupsChanged); }

void AppModel::setUntestedConfirmed(bool value) { assign(untestedConfirmed_, std::move(value), &AppModel::untestedConfirmedChanged); }

void AppModel::setProfiles(std::vector<SavedProfile> value) { assign(profiles_, std::move(value), &AppModel::profilesChanged); }

void AppModel::setDragIDs(std::vector<ItemID> value) { assign(dragIDs_, std::move(value), &AppModel::dragIDsChanged); }

void AppModel::setDragLibrary(std::vector<std::string> value) { assign(dragLibrary_, std::move(value), &AppModel::dragLibraryChanged); }

void AppModel::setDragPage(std::optional<int> value) { assign(dragPage_, std::move(value), &AppModel::dragPageChanged); }

void AppModel::setHoverTarget(std::optional<DropTarget> value) { assign(hoverTarget_, std::move(value), &AppModel::hoverTargetChanged); }

void AppModel::setArmedFolderTarget(std::optional<ItemID> value) { assign(armedFolderTarget_, std::move(value), &AppModel::armedFolderTargetChanged); }

// clearDragState cancels hoverTask_ directly rather than setting a new handle through here.
void AppModel::setHoverTask(TimerHandle value) { assign(hoverTask_, std::move(value), &AppModel::hoverTaskChanged); }

void AppModel::setLandingIDs(std::set<ItemID> value) { assign(landingIDs_, std::move(value), &AppModel::landingIDsChanged); }

// The drag preview takes part in the derived values, so a change calls bumpDerived, just as the
// draft does.
void AppModel::setDragPreview(std::optional<Layout> value) {
  if (assign(dragPreview_, std::move(value), &AppModel::dragPreviewChanged)) bumpDerived();
}

void AppModel::setSidebarShown(bool value) { assign(sidebarShown_, std::move(value), &AppModel::sidebarShownChanged); }

void AppModel::setStageMode(StageMode value) { assign(stageMode_, std::move(value), &AppModel::stageModeChanged); }

// showPage stores the first page of the spread here, never the page that was asked for.
void AppModel::setFocusedPage(int value) { assign(focusedPage_, std::move(value), &AppModel::focusedPageChanged); }

void AppModel::setHeatOverlay(bool value) { assign(heatOverlay_, std::move(value), &AppModel::heatOverlayChanged); }

// startComparing sets this only when a baseline layout exists; stopping always calls through, and
// assign skips it when comparing is already off.
void AppModel::setComparing(bool value) {
  if (assign(comparing_, std::move(value), &AppModel::comparingChanged)) bumpDerived();
}

// transact clears the preview before every edit, and a preview that goes away calls bumpDerived
// like one that arrives.
void AppModel::setPreviewLayout(std::optional<Layout> value) {
  if (assign(previewLayout_, std::move(value), &AppModel::previewLayoutChanged)) bumpDerived();
}

void AppModel::setPreviewTitle(std::optional<std::string> value) { assign(previewTitle_, std::move(value), &AppModel::previewTitleChanged); }

void AppModel::setShowPalette(bool value) { assign(showPalette_, std::move(value), &AppModel::showPaletteChanged); }

void AppModel::setShowGallery(bool value) { assign(showGallery_, std::move(value), &AppModel::showGalleryChanged); }

void AppModel::setDrawerExpanded(bool value) { assign(drawerExpanded_, std::move(value), &AppModel::drawerExpandedChanged); }

void AppModel::setMarquee(std::optional<QRectF> value) { assign(marquee_, std::move(value), &AppModel::marqueeChanged); }

// Kept beside undoStack_ entry for entry by transact and stepHistory, which change both vectors in
// place.
void AppModel::setUndoLabels(std::vector<std::string> value) { assign(undoLabels_, std::move(value), &AppModel::undoLabelsChanged); }

void AppModel::setRedoLabels(std::vector<std::string> value) { assign(redoLabels_, std::move(value), &AppModel::redoLabelsChanged); }

void AppModel::setPollTask(TimerHandle value) { assign(pollTask_, std::move(value), &AppModel::pollTaskChanged); }

void AppModel::setNoticeTask(TimerHandle value) { assign(noticeTask_, std::move(value), &AppModel::noticeTaskChanged); }

}  // namespace gridloom
