// Organise proposals, assistant proposals and saved profiles.
#include "Gridloom/model/tests/model_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace gridloom::testing {
namespace {

using Proposals = ModelTest;

// Builds an assistant-made proposal with the given id and layout, leaving the last two fields
// empty. The origin's name becomes the undo label "From " plus that name when the proposal is
// used.
Proposal fromAssistant(std::string id, Layout layout) {
  return Proposal{std::move(id), Proposal::FromAssistant{"Claude"}, std::move(layout), {}, {}};
}

// The list keeps one card per organise mode. Asking again for alphabetical drops the earlier
// alphabetical card and puts a new one, with a new id, at the front. Three asks over two modes
// plus the assistant card therefore leave 3 entries. organiseProposals computes a layout for every
// mode (6 here) and adds none of them to the list.
TEST_F(Proposals, AskingTwiceForAModeKeepsTheNewerOneFirst) {
  AppModel& m = holding({{}, {{app("b"), app("a")}, {app("c")}}, {}});
  m.receiveProposal(fromAssistant("X", *m.draft()));
  m.proposeOrganise(OrganiseMode::alphabetical);
  const std::string first = m.proposals().front().id;
  m.proposeOrganise(OrganiseMode::byUsage);
  m.proposeOrganise(OrganiseMode::alphabetical);
  ASSERT_EQ(m.proposals().size(), 3u);
  EXPECT_NE(m.proposals()[0].id, first);
  EXPECT_EQ(m.proposals()[0].origin, Proposal::Origin(Proposal::FromMode{OrganiseMode::alphabetical}));
  EXPECT_EQ(m.proposals()[1].origin, Proposal::Origin(Proposal::FromMode{OrganiseMode::byUsage}));
  EXPECT_EQ(m.proposals()[2].id, "X");
  EXPECT_EQ(m.organiseProposals().size(), 6u);
  EXPECT_EQ(m.proposals().size(), 3u);
}

// New proposals go to the front, so "2" comes first. Using a card equal to the draft only removes
// it and records no undo step. Using a differing card makes it the draft, labels the step after
// its origin and removes the card. Discarding removes a card and leaves the draft alone.
TEST_F(Proposals, UsingACardMakesItTheDraftUnlessRefused) {
  AppModel& m = holding({{}, {{app("a"), app("b")}}, {}});
  const Layout swapped{{}, {{app("b"), app("a")}}, {}};
  m.receiveProposal(fromAssistant("1", swapped));
  m.receiveProposal(fromAssistant("2", *m.draft()));
  ASSERT_EQ(m.proposals().front().id, "2");
  m.useProposal(m.proposals().front());  // equal to the draft: card goes, no step
  EXPECT_TRUE(m.undoStack().empty());
  ASSERT_EQ(m.proposals().size(), 1u);
  m.useProposal(m.proposals().front());
  EXPECT_EQ(*m.draft(), swapped);
  EXPECT_EQ(m.undoLabels().back(), "From Claude");
  EXPECT_TRUE(m.proposals().empty());

  m.receiveProposal(fromAssistant("3", Layout{}));
  m.discardProposal(m.proposals().front());
  EXPECT_TRUE(m.proposals().empty());
}

// A gallery pick applies that mode's layout and labels the undo step with the preview title. It
// clears the gallery flag, the preview layout and the title, and adds nothing to the proposals
// list.
TEST_F(Proposals, AGalleryPickClosesTheGalleryEvenWhenRefused) {
  AppModel& m = holding({{}, {{app("b"), app("a")}}, {}});
  m.setShowGallery(true);
  m.setPreviewLayout(Layout{});
  m.setPreviewTitle("A to Z");
  auto all = m.organiseProposals();
  m.useGalleryProposal(OrganiseMode::alphabetical, all.at(OrganiseMode::alphabetical));
  EXPECT_FALSE(m.showGallery() || m.previewLayout() || m.previewTitle());
  EXPECT_EQ(m.undoLabels().back(), "A to Z");
  EXPECT_TRUE(m.proposals().empty());
}

// Profiles are stored in one folder per device id, and the sample device's id is "sample", so
// nothing lands under PHONE-1. A second save under the same name replaces the first, leaving one
// profile; deleting it empties the list.
TEST_F(Proposals, ProfilesAreSavedPerDeviceAndReplacedByName) {
  AppModel& m = model();
  QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
  m.saveProfile("Work");
  m.saveProfile("Work");
  ASSERT_EQ(m.profiles().size(), 1u);
  EXPECT_EQ(m.notice(), "Saved profile “Work”");
  EXPECT_EQ(SavedProfile::loadAll(m.appFolder(), "sample").size(), 1u);
  EXPECT_TRUE(SavedProfile::loadAll(m.appFolder(), "PHONE-1").empty());
  m.deleteProfile(m.profiles().front());
  EXPECT_TRUE(m.profiles().empty());
}

// Deleting goes by the file a profile was read from, not by its name: Home.json is renamed on
// disk, and the re-read list still deletes renamed.json. When the file is already gone, the delete
// shows a failure notice, and the list read again is empty.
TEST_F(Proposals, AProfileIsDeletedByTheFileItCameFrom) {
  AppModel& m = holding({{}, {{app("a")}}, {}});
  m.setSelectedDevice(phone("U"));
  m.saveProfile("Home");
  const auto folder = SavedProfile::directory(m.appFolder(), "U");
  std::filesystem::rename(folder / "Home.json", folder / "renamed.json");
  m.saveProfile("Other");
  ASSERT_EQ(m.profiles().size(), 2u);
  m.deleteProfile(m.profiles().front());
  ASSERT_EQ(m.profiles().size(), 1u);
  EXPECT_EQ(m.profiles().front().name, "Other");
  EXPECT_FALSE(std::filesystem::exists(folder / "renamed.json"));

  const SavedProfile gone = m.profiles().front();
  std::filesystem::remove(folder / "Other.json");
  m.deleteProfile(gone);
  EXPECT_EQ(m.notice(), "The profile couldn’t be deleted.");
  EXPECT_TRUE(m.profiles().empty());
}

// The notice says why, in the system's words: here the data folder is a file, so no folder can go below it.
TEST_F(Proposals, AFailedSaveShowsItsNoticeWithTheSystemsReason) {
  // Points the data folder at a path that is turned into a regular file on the next line, so
  // creating the profile folder under it fails with ENOTDIR.
  context.appFolder = std::filesystem::path(dir.filePath("file").toStdString());
  { QFile f(dir.filePath("file")); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  AppModel& m = holding({{}, {{app("a")}}, {}});
  m.saveProfile("Home");
  EXPECT_EQ(m.notice(), "The profile couldn’t be saved: " + std::error_code(ENOTDIR, std::generic_category()).message() +
                            ".");
  // Pins the platform's wording, so the notice expected above ends ": Not a directory.".
  EXPECT_EQ(std::error_code(ENOTDIR, std::generic_category()).message(), "Not a directory");
  EXPECT_TRUE(m.profiles().empty());
}

// "Trip/2025" and "Trip?2025" share the file name "Trip_2025": the second save is refused and names the profile
// that keeps the file.
TEST_F(Proposals, ASaveRefusedForATakenFileNameNamesTheProfileHoldingIt) {
  AppModel& m = holding({{}, {{app("a")}}, {}});
  m.saveProfile("Trip/2025");
  // The second name maps to the file the first already holds, so the save is refused instead of
  // overwriting it, and only the first profile remains.
  m.saveProfile("Trip?2025");
  EXPECT_EQ(m.notice(), "The profile couldn’t be saved: “Trip/2025” already uses that file name. Try another name.");
  ASSERT_EQ(m.profiles().size(), 1u);
  EXPECT_EQ(m.profiles().front().name, "Trip/2025");
}

// Profile files that cannot be read are named when the list is read, each once; saving a profile whose file is one
// of them moves that file aside first and says where, so nothing the list did not show is overwritten.
TEST_F(Proposals, UnreadableProfilesAreNamedOnceAndSetAsideBeforeASaveTakesTheirPlace) {
  // Plants three profile files that cannot be read in the sample device's folder before the model
  // exists, so the model's first read of the list meets them.
  const auto folder = SavedProfile::directory(std::filesystem::path(dir.path().toStdString()), "sample");
  std::filesystem::create_directories(folder);
  const std::string truncated = "{\"installed\": [], \"layout\": {\"dock\": [";  // a profile cut short
  std::ofstream(folder / "truncated.json") << truncated;
  std::ofstream(folder / "garbage.json") << "\x01\x02";
  // The test can only finish if reading the list gets past the FIFO without waiting for a writer.
  ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);  // never opened the blocking way
  AppModel& m = model();
  QSignalSpy notices(&m, &AppModel::fileNotice);
  QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
  EXPECT_TRUE(m.profiles().empty());
  // A single fileNotice names all three files, sorted by name, together with their folder.
  ASSERT_EQ(notices.count(), 1);
  const QString named = notices.takeFirst().at(0).toString();
  EXPECT_EQ(named.toStdString(),
            "Gridloom couldn’t read 3 saved profiles in " + folder.string() +
                ", so they aren’t in the list: garbage.json, pipe.json, truncated.json. Saving a profile of the same "
                "name moves the unreadable file aside first.");

  m.saveProfile("Work");  // the list is read again: nothing new to name
  EXPECT_EQ(notices.count(), 0);
  EXPECT_EQ(m.notice(), "Saved profile “Work”");

  // Saving under the unreadable file's name first renames that file with a ".set-aside" suffix and
  // sends one notice giving both paths. The new profile joins Work, making 2.
  m.saveProfile("truncated");
  ASSERT_EQ(m.profiles().size(), 2u);
  EXPECT_EQ(m.notice(), "Saved profile “truncated”");
  ASSERT_EQ(notices.count(), 1);
  EXPECT_EQ(notices.takeFirst().at(0).toString().toStdString(),
            "The file " + (folder / "truncated.json").string() + " couldn’t be read as a profile, so it was moved to " +
                (folder / "truncated.json.set-aside").string() + " before “truncated” was saved in its place.");
  // The set-aside file still holds exactly the bytes that were written to it.
  std::ifstream aside(folder / "truncated.json.set-aside");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), truncated);

  // One more unreadable file later is named on its own.
  std::ofstream(folder / "late.json") << "[]";
  // late.json appears after the first three were already named, so only it is reported, in the
  // singular wording; each unreadable file is named once.
  m.saveProfile("Work");
  ASSERT_EQ(notices.count(), 1);
  EXPECT_EQ(notices.takeFirst().at(0).toString().toStdString(),
            "Gridloom couldn’t read the saved profile late.json in " + folder.string() +
                ", so it isn’t in the list. Saving a profile of the same name moves the unreadable file aside first.");
}

// Each ask is two changes of the list: the earlier proposal of the mode goes (or nothing does), then the new one
// arrives at the front.
TEST_F(Proposals, AskingForAModeChangesTheListTwiceRemovalFirst) {
  AppModel& m = holding({{}, {{app("b"), app("a")}}, {}});
  std::vector<std::vector<std::string>> seen;
  QObject::connect(&m, &AppModel::proposalsChanged, [&] {
    std::vector<std::string> ids;
    for (const Proposal& p : m.proposals()) ids.push_back(p.id);
    seen.push_back(ids);
  });
  m.proposeOrganise(OrganiseMode::alphabetical);
  // Each ask emits two signals: after the removal the list is empty (no earlier card existed),
  // then it holds only the new card.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].empty());
  const std::string first = m.proposals().front().id;
  EXPECT_EQ(seen[1], std::vector<std::string>{first});
  seen.clear();
  m.proposeOrganise(OrganiseMode::alphabetical);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].empty());
  EXPECT_EQ(seen[1], std::vector<std::string>{m.proposals().front().id});
  // The second ask replaced the card, so the front id differs from the first one.
  EXPECT_NE(m.proposals().front().id, first);
}

// The draft's installed apps lack "gone", so that profile app is dropped and reported by its saved
// name. The clip, the widget and banked are in the draft but not in the profile's layout, so they
// are left out. banked was in the profile's installed list, so it is not counted as added. The
// load is one "Rearrange" step and puts b in the dock.
TEST_F(Proposals, LoadingAProfileReportsWhatWasLeftOutAndAdded) {
  AppModel& m = holding({{app("a")}, {{app("b"), webClip("clip"), widget("w")}}, {app("banked")}});
  SavedProfile saved{"Weekend", {}, Layout{{app("b")}, {{app("gone", "Gone App"), app("a")}}, {}},
                     {InstalledApp{"a", "a"}, InstalledApp{"b", "b"}, InstalledApp{"gone", "Gone App"},
                      InstalledApp{"banked", "banked"}}};
  m.loadProfile(saved);
  ASSERT_TRUE(m.profileReport());
  EXPECT_EQ(m.profileReport()->name, "Weekend");
  EXPECT_EQ(m.profileReport()->dropped, std::vector<std::string>{"Gone App"});
  EXPECT_TRUE(m.profileReport()->added.empty());
  EXPECT_EQ(m.profileReport()->leftOut, (std::vector<std::string>{"clip", "w", "banked"}));
  EXPECT_EQ(m.undoLabels().back(), "Rearrange");
  EXPECT_EQ(m.draft()->dock.front().id, ItemID("b"));

  // Loading what the draft already is: no step and no report.
  m.setProfileReport(std::nullopt);
  // A profile whose layout equals the draft changes nothing, so there is no report and no new undo
  // step.
  SavedProfile same{"Same", {}, *m.draft(), installedFor(*m.draft())};
  const auto steps = m.undoStack().size();
  m.loadProfile(same);
  EXPECT_FALSE(m.profileReport());
  EXPECT_EQ(m.undoStack().size(), steps);
}

// "new" is installed now but missing from the profile's installed list, so loading reports it as
// added and parks it in the bank as the only item there.
TEST_F(Proposals, AppsNewSinceTheProfileGoToTheBank) {
  AppModel& m = holding({{}, {{app("a"), app("new", "New App")}}, {}});
  SavedProfile saved{"Old", {}, Layout{{}, {{app("a")}}, {}}, {InstalledApp{"a", "a"}}};
  m.loadProfile(saved);
  ASSERT_TRUE(m.profileReport());
  EXPECT_EQ(m.profileReport()->added, std::vector<std::string>{"New App"});
  ASSERT_EQ(m.draft()->bank.size(), 1u);
  EXPECT_EQ(m.draft()->bank[0].id, ItemID("new"));
}

}  // namespace
}  // namespace gridloom::testing
