// AppModel: organise proposals (asked for here, in the gallery, or by the assistant) and saved profiles.
#include "Gridloom/model/app_model.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise/profile_reconciliation.h"
#include "layout/organise_options.h"

namespace gridloom {

namespace {
OrganiseOptions organiseOptions(const std::map<std::string, std::string>& colors) {
  OrganiseOptions options;
  options.iconColors = colors;
  return options;
}
}  // namespace

void AppModel::proposeOrganise(OrganiseMode mode) {
  if (!draft_) return;
  Proposal proposal = Organiser::propose(mode, *draft_, usage_, installedApps(), deviceProfile(),
                                         organiseOptions(sampleColors_));
  // Two changes, as observers expect of every ask: the earlier proposal of this mode goes (if any), then the new one
  // arrives at the front.
  std::erase_if(proposals_, [&](const Proposal& p) { return p.origin == proposal.origin; });
  emit proposalsChanged();
  proposals_.insert(proposals_.begin(), std::move(proposal));
  emit proposalsChanged();
}

std::map<OrganiseMode, Proposal> AppModel::organiseProposals() const { return organiseProposalsJob()(); }

std::function<std::map<OrganiseMode, Proposal>()> AppModel::organiseProposalsJob() const {
  return [draft = draft_, usage = usage_, installed = installedApps(), profile = deviceProfile(),
          options = organiseOptions(sampleColors_)] {
    std::map<OrganiseMode, Proposal> out;
    if (!draft) return out;
    for (OrganiseMode mode : kAllOrganiseModes)
      out.emplace(mode, Organiser::propose(mode, *draft, usage, installed, profile, options));
    return out;
  };
}

void AppModel::useGalleryProposal(OrganiseMode mode, const Proposal& proposal) {
  setPreviewLayout(std::nullopt);
  setPreviewTitle(std::nullopt);
  applyEdits({edit::Replace{proposal.layout}}, catalogue::organiseModeTitle(mode).toStdString());
  setShowGallery(false);
}

void AppModel::receiveProposal(const Proposal& proposal) {
  proposals_.insert(proposals_.begin(), proposal);
  emit proposalsChanged();
}

void AppModel::useProposal(const Proposal& proposal) {
  if (applyEdits({edit::Replace{proposal.layout}}, catalogue::proposalTitle(proposal.origin).toStdString()))
    discardProposal(proposal);
}

void AppModel::discardProposal(const Proposal& proposal) {
  // A copy: `proposal` may be an entry of the list that the removal moves over.
  const std::string id = proposal.id;
  const auto removed =
      std::remove_if(proposals_.begin(), proposals_.end(), [&](const Proposal& p) { return p.id == id; });
  if (removed == proposals_.end()) return;
  proposals_.erase(removed, proposals_.end());
  emit proposalsChanged();
}

void AppModel::saveProfile(const std::string& name) {
  if (!draft_) return;
  SavedProfile profile{name, SavedProfile::Clock::now(), *draft_, installedApps()};
  std::optional<std::filesystem::path> setAside;
  try {
    setAside = SavedProfile::save(profile, appFolder_, deviceKey());
  } catch (const SavedProfileFileTaken& taken) {
    // Refused rather than replacing the other profile; the user needs its name to choose another.
    showNotice(catalogue::text("profiles.fileTaken", {QString::fromStdString(taken.holder())}).toStdString());
    return;
  } catch (const SavedProfileError& failure) {
    // The system's reason in words ("No space left on device"), where the system gave one.
    showNotice((failure.reason() ? catalogue::text("profiles.saveFailedBecause",
                                                   {QString::fromStdString(failure.reason().message())})
                                 : catalogue::text("profiles.saveFailed"))
                   .toStdString());
    return;
  } catch (...) {
    showNotice(catalogue::text("profiles.saveFailed").toStdString());
    return;
  }
  reloadProfiles();
  showNotice(catalogue::profileSavedText(QString::fromStdString(name)).toStdString());
  if (setAside) {
    const auto file = SavedProfile::directory(appFolder_, deviceKey()) / (SavedProfile::fileStem(name) + ".json");
    emit fileNotice(catalogue::text("app.profileSetAside", {QFile::decodeName(file.c_str()),
                                                            QFile::decodeName(setAside->c_str()),
                                                            QString::fromStdString(name)}));
  }
}

void AppModel::loadProfile(const SavedProfile& profile) {
  if (!draft_) return;
  const ReconciledProfile fitted = reconcileProfile(profile, installedApps(), *draft_);
  const Layout layout{fitted.dock, fitted.pages, fitted.bank};
  // Nothing to load: no step, no report.
  if (layout == *draft_) return;

  // What the draft holds that the profile leaves out besides the apps named above: non-app items of the Home
  // Screen and apps that sat only in the App Bank.
  std::vector<std::string> leftOut;
  {
    std::set<ItemID> kept;
    for (const auto& item : layout.allItems()) kept.insert(item.id);
    const std::set<std::string> placed = draft_->placedBundleIDs();
    for (const auto& item : draft_->homeScreenItems())
      if ((item.isWebClip() || item.isWidget() || item.isWebApp()) && !kept.count(item.id))
        leftOut.push_back(item.name);
    for (const auto& item : draft_->bank)
      if (item.isApp() && !kept.count(item.id) && !placed.count(*item.bundleID())) leftOut.push_back(item.name);
  }
  if (!applyEdits({edit::Replace{layout}}, catalogue::editLabel({edit::Replace{layout}}).toStdString())) return;
  ProfileReport report;
  report.name = profile.name;
  report.dropped = fitted.droppedNames;
  report.added = fitted.addedNames;
  report.leftOut = std::move(leftOut);
  setProfileReport(std::move(report));
}

void AppModel::reloadProfiles() {
  SavedProfile::Listing listing = SavedProfile::list(appFolder_, deviceKey());
  std::vector<SavedProfile> list;
  profileFiles_.clear();
  for (auto& stored : listing.profiles) {
    list.push_back(std::move(stored.profile));
    profileFiles_.push_back(std::move(stored.file));
  }
  setProfiles(std::move(list));
  // Left out of the list, so named: each file once, not again every time the list is read.
  QStringList names;
  for (const auto& file : listing.unreadable)
    if (namedUnreadableProfiles_.insert(file).second) names << QFile::decodeName(file.filename().c_str());
  if (names.isEmpty()) return;
  const auto folder = SavedProfile::directory(appFolder_, deviceKey());
  emit fileNotice(catalogue::counted("app.profilesUnreadable", names.size(),
                                     {QFile::decodeName(folder.c_str()), names.join(QStringLiteral(", "))}));
}

void AppModel::deleteProfile(const SavedProfile& profile) {
  // By the path it was loaded from: a renamed file holds a name whose file stem differs.
  const auto it = std::find(profiles_.begin(), profiles_.end(), profile);
  std::error_code error;
  bool removed = false;
  if (it != profiles_.end()) {
    const auto& file = profileFiles_[static_cast<std::size_t>(it - profiles_.begin())];
    removed = std::filesystem::remove(file, error) && !error;
  }
  reloadProfiles();
  if (!removed) showNotice(catalogue::text("profiles.deleteFailed").toStdString());
}

}  // namespace gridloom
