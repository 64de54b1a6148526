/*
 * Turns each user-facing string of the application into display text. A fixed table maps every
 * lookup key to its English default. `text` uses a Qt translation under the context "catalogue"
 * when one exists and the English otherwise, then `format` fills the %@ and %lld placeholders from
 * an argument list. `counted` puts a count first and may choose a ".one" or ".zero" variant of the
 * key. The helpers below map enum values, errors, edits and layout problems to keys and arguments,
 * so callers never spell keys themselves. The table's lookup index is built once and shared by
 * every call, and the file ends by building the path, shell command and JSON snippet that register
 * the assistant helper executable.
 */
#include "Gridloom/model/text_catalogue.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QDir>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unicode/numberformatter.h>
#include <unordered_map>

#include "Gridloom/model/app_model.h"
#include "device/backup_store.h"
#include "layout/brand.h"

namespace gridloom {

// Each listed enumerator maps to a lowercase name that inspectorTabFromString reads back. The
// return after the switch covers a value outside the enumerators, which is read as the swipes tab.
std::string_view toString(InspectorTab tab) noexcept {
  switch (tab) {
    case InspectorTab::swipes: return "swipes";
    case InspectorTab::changes: return "changes";
    case InspectorTab::history: return "history";
    case InspectorTab::usage: return "usage";
  }
  return "swipes";
}

// Reverses toString by trying every tab in allInspectorTabs in turn. The match is exact and
// case-sensitive, so "Usage" or an empty string gives nullopt.
std::optional<InspectorTab> inspectorTabFromString(std::string_view text) noexcept {
  for (InspectorTab tab : allInspectorTabs)
    if (toString(tab) == text) return tab;
  return std::nullopt;
}

namespace catalogue {

namespace {

// Every key the application looks up, with its English default. Grouped by area; a key appears once.
const std::vector<Entry> kTable = {
    // Reading, connecting and applying
    {"read.layout", "Reading the Home Screen"},
    {"read.apps", "Reading the app list"},
    {"read.generic", "Reading the iPhone"},
    {"connect.title.notConnected", "Connect your iPhone"},
    {"connect.title.locked", "Unlock your iPhone"},
    {"connect.title.trustPending", "Tap Trust on your iPhone"},
    {"connect.title.userDenied", "This computer isn’t trusted"},
    {"connect.title.paired", "Ready to read"},
    {"connect.title.chargeOnly", "This cable only charges"},
    {"connect.title.error", "The iPhone didn’t answer"},
    {"connect.body.notConnected", "Use a USB cable. Unlock the iPhone and keep it on the Home Screen."},
    {"connect.body.locked", "Enter your passcode on the iPhone so this computer can read the Home Screen."},
    {"connect.body.trustPending",
     "Your iPhone is asking whether to trust this computer. Tap Trust, then enter your passcode."},
    {"connect.body.userDenied",
     "The iPhone was told not to trust this computer. To be asked again: on the iPhone open Settings › General › "
     "Transfer or Reset iPhone › Reset › Reset Location & Privacy, then unplug and reconnect the cable."},
    {"connect.body.paired", "%@ is connected and trusts this computer."},
    {"connect.yourIPhone", "Your iPhone"},
    {"connect.body.chargeOnly",
     "The iPhone is charging but not sending data. Use a data cable — the one that came with the iPhone works."},
    {"connect.body.error", "Unplug the cable, plug it back in and unlock the iPhone. (Code: %@)"},
    {"connect.back", "Back"},
    {"connect.noService", "No iPhone found."},
    {"connect.read", "Read Home Screen"},
    {"connect.waiting", "Looking for an iPhone…"},
    {"connect.step.cable", "Connect the iPhone with a USB cable."},
    {"connect.step.unlock", "Unlock it and stay on the Home Screen."},
    {"connect.step.trust", "If it asks, tap Trust and enter your passcode."},
    {"connect.chargeHint",
     "Nothing happening? Some cables only charge. Try the cable that came with the iPhone, or another data cable."},
    {"connect.useSample", "Try with sample apps instead"},
    {"connect.trustAlert.title", "Trust This Computer?"},
    {"connect.trustAlert.body", "Your settings and data will be accessible from this computer."},
    {"connect.trustAlert.deny", "Don’t Trust"},
    {"connect.trustAlert.trust", "Trust"},
    {"connect.lockTime", "9:41"},
    // Welcome screen
    {"welcome.title", "Arrange your iPhone’s Home Screen on this computer"},
    {"welcome.body",
     "Drag apps around, keep your favourites within easy reach, then send the new layout to your iPhone in one go."},
    {"welcome.connect", "Connect my iPhone"},
    {"welcome.connect.detail", "USB cable. Read is free; a backup is saved before anything is written."},
    {"welcome.trySample", "Try with sample apps"},
    {"welcome.trySample.detail", "A made-up iPhone. Nothing to connect."},
    {"welcome.footnote", "Your layout stays on this computer. Nothing is uploaded."},
    {"step.preflight", "Checking the iPhone"},
    {"step.freshRead", "Reading the current layout"},
    {"step.driftCheck", "Checking nothing changed on the iPhone"},
    {"step.backup", "Saving a backup"},
    {"step.encode", "Preparing the layout"},
    {"step.validate", "Checking the layout"},
    {"step.write", "Writing to the iPhone"},
    {"step.settle", "Waiting for the Home Screen to settle"},
    {"step.verify", "Reading back to check"},
    {"apply.to", "Sending your layout to %@"},
    {"review.untested", "I understand iOS %@ hasn’t been tested with this app yet. A backup is still saved first."},
    {"review.title", "Review changes"},
    {"review.device", "Applying to %@"},
    {"changes.title", "What changes"},
    {"review.nothing", "Nothing to apply — the draft matches the iPhone."},
    {"review.bank.title", "The App Bank isn’t empty"},
    {"review.bank.toLibrary", "Send These to the App Library"},
    {"review.bank.newPage", "Place on a New Last Page"},
    {"review.blocking", "Fix these before applying"},
    {"review.sideEffects", "What else happens on the iPhone"},
    {"review.side.hiddenPages", "Hidden Home Screen pages become visible again."},
    {"review.side.focus", "Pages chosen for Focus modes are cleared; set them again in Settings › Focus."},
    {"review.side.gaps", "Gaps between icons close up."},
    {"review.side.stack", "A widget stack may show its first widget."},
    {"review.backup",
     "A backup of your current layout is saved first. You can restore it any time from History, for free."},
    {"review.sampleNote", "Sample mode: Apply runs against the made-up iPhone, so you can see every step."},
    {"review.unsupported", "This device isn’t supported, so Apply is off. Reading and arranging still work."},
    {"progress.applying", "Applying your layout"},
    {"progress.restoring", "Restoring a backup"},
    {"progress.keepConnected", "Keep the iPhone connected and unlocked."},
    {"result.applied", "Your Home Screen is updated"},
    {"result.applied.body", "The iPhone now matches your draft. The previous layout is saved in History."},
    {"apply.restored.title", "Your Home Screen is restored"},
    {"apply.restored.body",
     "The iPhone is back to the saved layout. What it looked like a moment ago is saved in History too."},
    {"result.differences", "Applied, with differences"},
    {"result.differences.body", "The iPhone accepted the layout but arranged a few things its own way:"},
    {"result.restored", "Not applied — your layout was put back"},
    {"result.restored.body",
     "Something went wrong while writing, so the backup was restored. Your iPhone is as it was."},
    {"result.attention", "This needs your attention"},
    {"result.attention.body",
     "The write didn’t finish and the iPhone may be partly changed. Restore the backup to put it back."},
    {"result.attention.noBackup.body",
     "The write didn’t finish and the iPhone may be partly changed. Use Read Again to see what it shows now, or "
     "restore an earlier backup from History."},
    {"result.reason", "Reason: %@"},
    {"result.backup", "Backup saved %@"},
    {"apply.restorePrevious", "Restore Previous Layout"},
    {"result.failed", "Nothing was written"},
    {"apply.backToEditing", "Back to Editing"},

    // Errors
    {"error.device.backupFailed", "The backup couldn’t be saved, so nothing was written. (%@)"},
    {"error.device.invalidLayout", "The layout has problems that block Apply. See Changes."},
    {"error.device.transport", "The connection to the iPhone failed. Reconnect the cable and try again. (%@)"},
    {"error.device.timeout", "The iPhone stopped answering during “%@”."},
    {"error.device.noDevice", "No iPhone found. Connect it with a cable and unlock it."},
    {"error.device.phoneChanged",
     "The iPhone’s Home Screen changed since it was read. Read again, then review your changes."},
    {"error.device.unsupported", "This device isn’t supported."},
    {"error.device.backupDamaged", "This backup is damaged, so nothing was written to your iPhone. %@"},
    // What is wrong with a damaged backup: its row in History and a refused restore.
    {"history.damage.gone", "It’s no longer on this computer."},
    {"history.damage.otherDevice", "It was saved from another device."},
    {"history.damage.missing", "Its %@ is missing."},
    {"history.damage.notAFile", "Its %@ has been replaced by something that isn’t a file."},
    {"history.damage.unreadable", "Its %@ can’t be read."},
    {"history.damage.empty", "Its %@ is empty."},
    {"history.damage.tooLarge", "Its %@ is far larger than it can be."},
    {"history.damage.undecodable", "Its %@ isn’t in a form Gridloom can read."},
    {"history.damage.itemCount", "Its Home Screen holds %@ where it was saved with %@."},
    {"history.part.iconState", "Home Screen"},
    {"history.part.installed", "list of apps"},
    {"history.part.device", "device details"},
    {"history.part.meta", "summary"},
    {"error.layout.malformed", "The Home Screen data wasn’t in a form this app understands."},
    {"error.layout.notFound", "That item isn’t in the layout any more."},
    {"edit.failed", "That move isn’t possible."},
    {"error.unknown", "Something went wrong. Try again."},

    // Editing
    {"edit.move", "Move"},
    {"edit.moveMany.one", "Move 1 item"},
    {"edit.moveMany", "Move %lld items"},
    {"edit.swap", "Swap"},
    {"edit.newFolder", "New folder"},
    {"edit.renameFolder", "Rename folder"},
    {"edit.toBank", "Park in App Bank"},
    {"edit.toLibrary", "Send to App Library"},
    {"edit.fromLibrary", "Add from App Library"},
    {"edit.addPage", "Add page"},
    {"edit.deletePage", "Delete page"},
    {"edit.movePage", "Reorder pages"},
    {"edit.generic", "Rearrange"},
    {"edit.libraryAppsOnly",
     "Only apps can go to the App Library. Widgets and web links stay on a page or in the App Bank."},
    {"folder.defaultName", "Folder"},
    {"folder.page", "Folder page %lld"},
    {"folder.new.body.one", "1 item goes into the new folder. It takes that item’s place."},
    {"folder.new.body", "%lld items go into the new folder. It takes the first item’s place."},

    // Organise modes, proposals, profiles and palette commands
    {"mode.fewestSwipes", "Fewest Swipes"},
    {"mode.keepPages", "Keep My Pages, Reorder Them"},
    {"mode.byUsage", "By Usage"},
    {"mode.alphabetical", "A to Z"},
    {"mode.byCategory", "By Category"},
    {"mode.byColor", "By Colour"},
    {"mode.fewestSwipes.detail", "Most-used apps first, page 1 onwards."},
    {"mode.keepPages.detail", "Pages stay as they are; the busiest page moves first."},
    {"mode.byUsage.detail", "Like Fewest Swipes, heaviest apps near the bottom."},
    {"mode.alphabetical.detail", "Alphabetical by name."},
    {"mode.byCategory.detail", "Grouped by App Store category."},
    {"mode.byColor.detail", "Sorted by icon colour."},
    {"proposals.fromAssistant", "From %@"},
    {"proposals.fromProfile", "Profile “%@”"},
    {"proposals.moves.one", "1 change"},
    {"proposals.moves", "%lld changes"},
    {"profiles.saved", "Saved profile “%@”"},
    {"profiles.saveFailed", "The profile couldn’t be saved."},
    {"profiles.saveFailedBecause", "The profile couldn’t be saved: %@."},
    {"profiles.fileTaken", "The profile couldn’t be saved: “%@” already uses that file name. Try another name."},
    {"profiles.loaded", "Loaded profile “%@”"},
    {"profiles.dropped", "No longer installed, left out: %@"},
    {"profiles.added", "New since this profile, now in the App Bank: %@"},
    {"profiles.leftOut", "Not in this profile, left out: %@"},
    {"profiles.deleteFailed", "The profile couldn’t be deleted."},
    {"cmd.top", "Put my top %lld on page 1"},
    {"cmd.sortPage", "Sort page %lld A–Z"},
    {"cmd.selectionToBank", "Park %lld selected in the App Bank"},
    {"cmd.top.detail", "Your most-opened apps move to the front; the rest flow along"},
    {"cmd.keywords.top", "top most used favourite first page"},
    {"cmd.categoryFolder", "Move all %@ into a folder"},
    {"cmd.categoryFolder.detail", "%lld apps become one folder where the first one is"},
    {"cmd.keywords.folder", "folder group category"},
    {"cmd.sortPage.detail", "Apps and folders in name order; widgets stay put"},
    {"cmd.keywords.sort", "sort alphabetical order name"},
    {"cmd.selectAll", "Select everything on page %lld"},
    {"cmd.selectAll.detail", "Then drag the group anywhere"},
    {"cmd.organise", "Organise: %@"},
    {"toolbar.organise", "Organise"},
    {"cmd.gallery", "Open the Organise gallery"},
    {"cmd.gallery.detail", "Preview every way to tidy, side by side"},
    {"cmd.keywords.heat", "usage map heat reach thumb most used overlay"},
    {"cmd.showAll", "Show all pages"},
    {"cmd.focus", "Focus on one page"},
    {"cmd.focus.detail", "Switch between one large page and every page in a row"},
    {"cmd.addPage", "Add a page"},
    {"cmd.addPage.detail", "An empty page at the end"},
    {"shelf.bank.hint", "Find each one a home before you apply."},
    {"toolbar.review", "Review Changes"},
    {"cmd.review.detail", "See every change before anything touches the iPhone"},
    {"review.apply", "Apply to iPhone"},
    {"cmd.find", "Find %@"},
    {"cmd.placeholder", "Type a command or an app name"},
    {"cmd.results", "Commands"},
    {"cmd.suggestions", "Suggestions"},
    {"cmd.noResults", "No matching commands"},
    {"cmd.footer", "↑↓ to choose · Return to run · Esc to close"},
    {"proposals.title", "Suggestions"},
    {"proposals.note", "Suggestions are never applied on their own. Using one makes it your draft; you still review it."},
    {"proposals.noChange", "Same as your current arrangement."},
    {"proposals.discard", "Discard"},
    {"proposals.use", "Use This"},
    {"gallery.subtitle", "Hover to preview a layout. Click to use it. You can always undo."},
    {"gallery.close", "Close"},
    {"gallery.current", "Already like this"},
    {"gallery.action.preview", "Preview"},
    {"gallery.action.use", "Use"},

    // Canvas, tiles and places
    {"canvas.page", "Page %lld"},
    {"canvas.pagesSpread", "Pages %lld–%lld"},
    {"canvas.reach.zero", "0 swipes"},
    {"canvas.reach.one", "1 swipe away"},
    {"canvas.reach", "%lld swipes away"},
    {"canvas.share", "%lld% of app opens"},
    {"canvas.shareRanked", "%lld% of your use"},
    {"canvas.reachLine", "%@ · %@"},
    {"canvas.emptyPage", "Drop apps here. Empty pages aren’t sent to the iPhone."},
    {"stage.previousPage", "Previous Page"},
    {"stage.nextPage", "Next Page"},
    {"tile.unknown", "Locked item. It stays where it is."},
    {"heat.more", "Opened more"},
    {"heat.easy", "Easy to reach"},
    {"heat.hard", "Hard to reach"},
    {"sample.device.previewGrid", "This grid is a preview until it’s read from a real device."},
    {"tile.a11y.dock", "%@, Dock, position %lld"},
    {"tile.a11y.page", "%@, page %lld, position %lld"},
    {"tile.a11y.folder", "%@, in folder %@, position %lld"},
    {"tile.a11y.bank", "%@, in the App Bank"},
    {"tile.a11y.library", "%@, App Library only"},
    {"slot.none", "nowhere"},
    {"slot.page", "page %lld"},
    {"slot.folder", "folder “%@”"},
    {"slot.dock", "the Dock"},
    {"slot.bank", "the App Bank"},

    // Inspector and history
    {"inspector.swipes", "Overview"},
    {"inspector.changes", "Changes"},
    {"inspector.history", "History"},
    {"inspector.usage", "Usage"},
    {"inspector.changesCount.one", "1 change"},
    {"inspector.changesCount", "%lld changes"},
    {"inspector.countedTitle", "%@ · %lld"},
    {"inspector.fromTo", "%@ → %@"},
    {"swipes.noBaseline", "No estimate yet"},
    {"swipes.fewer", "%lld% fewer swipes"},
    {"swipes.same", "About the same swipes"},
    {"swipes.more", "%lld% more swipes"},
    {"swipes.libraryLaunches.one", "%@ open from Search or the App Library"},
    {"swipes.libraryLaunches", "%@ opens from Search or the App Library"},
    {"swipes.period", "Usage from %@ to %@"},
    {"usage.range", "%@ – %@"},
    {"heat.insight.one", "1 of your %2$lld most-opened apps is hard to reach with your thumb."},
    {"heat.insight", "%lld of your %lld most-opened apps are hard to reach with your thumb."},
    {"diff.pages", "Pages: %lld → %lld"},
    {"changes.andMore", "and %lld more"},
    {"history.confirm", "Restore the layout from %@?"},
    {"history.items.one", "1 item"},
    {"history.items", "%lld items"},

    // Validation problems, in the validator's order
    {"problem.duplicate", "“%@” appears twice."},
    {"problem.duplicate.fix", "Send one copy to the App Bank and then to the App Library."},
    {"problem.notInstalled", "“%@” isn’t installed on this iPhone."},
    {"problem.notInstalled.fix", "Send it to the App Library."},
    {"problem.dockOverflow", "The Dock holds %lld items; it has %lld."},
    {"problem.dockOverflow.fix", "Drag some items out of the Dock."},
    {"problem.widgetInDock", "The “%@” widget can’t go in the Dock."},
    {"problem.widgetInDock.fix", "Move it onto a page."},
    {"problem.pageOverflow", "Page %lld is over-full: %lld of %lld spaces."},
    {"problem.pageOverflow.fix", "Move a few items to another page."},
    // Names the device's real folder-page capacity (the fourth argument).
    {"problem.folderPageOverflow", "Folder “%@”, page %lld holds %lld apps; the limit is %lld."},
    {"problem.folderPageOverflow.fix", "Open the folder and move apps to its next page."},
    {"problem.tooManyPages", "%lld pages; an iPhone shows at most %lld."},
    {"problem.tooManyPages.fix", "Combine pages or send apps to the App Library."},
    {"problem.bankNotEmpty.one", "1 item is still in the App Bank."},
    {"problem.bankNotEmpty", "%lld items are still in the App Bank."},
    {"problem.bankNotEmpty.fix", "Place them on a page, or send them to the App Library."},
    {"problem.nestedFolder", "Folder “%@” contains another folder."},
    {"problem.nestedFolder.fix", "Folders can’t hold folders. Drag it out onto a page."},
    {"problem.notAllowedInFolder", "“%@” can’t go in folder “%@”."},
    {"problem.notAllowedInFolder.fix", "Only apps and web links go in folders."},
    {"problem.nonRemovableMissing", "“%@” would come back on a new last page."},
    {"problem.nonRemovableMissing.fix", "Web links can’t be removed by Apply. Put it back on a page."},
    {"problem.widgetRemoved", "The “%@” widget will be removed from the Home Screen."},
    {"problem.emptyPage", "Page %lld is empty and won’t be written."},
    {"problem.emptyFolderName", "A folder has no name."},
    {"problem.emptyFolderName.fix", "Double-click the folder and type a name."},

    // Coach marks, window chrome, sample devices, icon appearances and widgets
    {"coach.progress", "%lld of %lld"},
    {"coach.drag.title", "Drag to rearrange"},
    {"coach.reach.title", "Busy apps belong up front"},
    {"coach.review.title", "Nothing changes until you review"},
    {"coach.skip", "Skip"},
    {"coach.next", "Next"},
    {"coach.done", "Got It"},
    // Says what a drop really does: it takes the place; Alt swaps.
    {"coach.drag.body",
     "Drag an app to another spot, page or the dock. Drop it on an app to take its place; hold Alt to swap "
     "them instead."},
    {"coach.reach.body",
     "Under each page you’ll see how many swipes it takes to get there, and how much of your use lands on it."},
    {"coach.review.body",
     "Review Changes lists every move before anything is written, and a backup is saved first. Ctrl+Z undoes "
     "any step."},
    {"sidebar.toggle.show", "Show Sidebar"},
    {"sidebar.toggle.hide", "Hide Sidebar"},
    {"inspector.toggle.show", "Show Inspector"},
    {"inspector.toggle.hide", "Hide Inspector"},
    {"help.withShortcut", "%@ (%@)"},
    {"toolbar.reviewCount.one", "Review 1 Change"},
    {"toolbar.reviewCount", "Review %lld Changes"},
    {"drawer.chipCount", "%@ · %lld"},
    {"device.line", "%@ · %@"},
    {"sample.device.iPhone17Pro", "Sample iPhone 17 Pro"},
    {"sample.device.iPhone16e", "Sample iPhone 16e"},
    {"sample.device.iPhoneSE", "Sample iPhone SE"},
    {"sample.device.iPhoneDuo", "Sample iPhone Duo"},
    {"sample.device.iPadAir11", "Sample iPad Air 11-inch"},
    {"view.iconAppearance.default", "Default"},
    {"view.iconAppearance.dark", "Dark"},
    {"view.iconAppearance.clear", "Clear"},
    {"view.iconAppearance.tinted", "Tinted"},
    {"widget.weather.temp", "%lld°"},
    {"widget.weather.range", "H:%lld° L:%lld°"},
    // The drawn phone's status bar and search pill, and the sample widgets' previews.
    {"phone.time", "9:41"},
    {"phone.search", "Search"},
    {"widget.calendar.event1", "Design review"},
    {"widget.calendar.event2", "Lunch with Quilla"},
    {"widget.weather.city", "Lisbon"},
    {"widget.weather.condition", "Partly Cloudy"},
    {"widget.photos.title", "On This Day"},

    // Inspector panel and its panes
    {"toolbar.inspector", "Inspector"},
    {"common.dotSeparator", "·"},
    {"common.cancel", "Cancel"},
    {"swipes.noUsage", "Rank your most-used apps in the Usage tab to see an estimate."},
    {"usage.relative", "Based on your ranking, so the estimate is shown as a percentage."},
    {"sidebar.status.noChanges", "No changes"},
    {"inspector.seeChanges", "See changes"},
    {"heat.toggle", "Usage Map"},
    {"heat.insight.none", "None of your most-opened apps are hard to reach with your thumb."},
    {"cmd.heatOn", "Show usage map"},
    {"cmd.heatOff", "Hide usage map"},
    {"heat.note", "See which apps you open most, and which are hard to reach with your thumb."},
    {"inspector.details", "Details"},
    {"inspector.details.show", "Show what the estimate is based on"},
    {"inspector.details.hide", "Hide details"},
    {"swipes.folderOpens.one", "%@ folder open"},
    {"swipes.folderOpens", "%@ folder opens"},
    {"swipes.method", "An estimate: each page past the first is one swipe, and a folder adds a tap."},
    {"swipes.howWeEstimate", "How we estimate"},
    {"swipes.before", "On the iPhone now"},
    {"swipes.after", "With your changes"},
    {"inspector.before", "Before"},
    {"inspector.after", "After"},
    {"swipes.reach", "Where your app opens land"},
    {"swipes.reachRanked", "Where your most-used apps sit"},
    {"swipes.dockAndPage1", "Dock"},
    {"usage.source", "Source"},
    {"usage.screenTime", "Screen Time"},
    {"usage.sample", "Sample activity"},
    {"usage.manual", "My ranking"},
    {"usage.none", "None yet"},
    {"usage.absolute", "Launch counts"},
    {"usage.screenTimeToggle", "Use Screen Time"},
    {"usage.screenTimeNote",
     "Screen Time data can’t be read on this computer; rank your apps yourself instead. Nothing leaves this "
     "computer."},
    {"usage.rankingTitle", "Most-used first"},
    {"usage.rankingHint", "Drag apps into the order you use them. Only the order matters; numbers become relative."},
    {"usage.useRanking", "Use This Order"},
    {"diff.moveWithin", "%@ moves within %@"},
    {"diff.move", "%@ moves from %@ to %@"},
    {"diff.folderCreated", "New folder “%@”"},
    {"diff.folderRemoved", "Folder “%@” goes away"},
    {"diff.folderRenamed", "Folder “%@” is renamed “%@”"},
    {"diff.toLibrary", "%@ leaves the Home Screen (stays in the App Library)"},
    {"diff.fromLibrary", "%@ comes onto the Home Screen"},
    {"diff.removedNonApp", "%@ is removed from the Home Screen"},
    {"changes.problems", "Needs attention"},
    {"inspector.ready", "Ready to apply"},
    {"changes.noProblems", "No problems found."},
    {"inspector.group.moved", "Moved"},
    {"inspector.group.folders", "Folders"},
    {"inspector.group.library", "App Library"},
    {"inspector.group.pages", "Pages"},
    {"changes.none", "Nothing has changed yet. Drag an app, or try Organise."},
    {"history.session", "This session"},
    {"history.now", "Your layout now"},
    {"history.redoable", "Undone · Redo brings it back"},
    {"history.undoTo", "Undo to Here"},
    {"history.read", "Read from the iPhone"},
    {"history.backups", "Backups on this computer"},
    {"history.empty", "No backups yet. One is saved automatically before every Apply."},
    {"history.original", "Original"},
    {"history.damaged", "Damaged"},
    {"history.restore", "Restore"},
    {"history.confirmBody", "Your current Home Screen is backed up first, then this layout is written back."},

    // Application shell: menus, settings window, updates
    {"menu.file", "File"},
    {"menu.edit", "Edit"},
    {"menu.view", "View"},
    {"menu.settings", "Settings…"},
    {"menu.quit", "Quit Gridloom"},
    {"toolbar.undo", "Undo"},
    {"toolbar.redo", "Redo"},
    {"action.sendToBank", "Send to App Bank"},
    {"action.openFolder", "Open Folder"},
    {"action.newFolderWith", "New Folder with…"},
    {"action.newFolderWithSelection", "New Folder with Selection"},
    {"action.moveToPage", "Move to Page…"},
    {"action.moveToFolder", "Move to Folder…"},
    {"action.removeFromFolder", "Take Out of Folder"},
    {"action.sendToLibrary", "Send to App Library"},
    {"action.removeWidget", "Remove Widget…"},
    {"toolbar.find", "Find App…"},
    {"toolbar.zoomIn", "Zoom In"},
    {"toolbar.zoomOut", "Zoom Out"},
    {"cmd.menu", "Command Palette…"},
    {"gallery.title", "Organise"},
    {"stage.layout", "View"},
    {"stage.row", "All Pages"},
    {"stage.focus", "One Page"},
    {"stage.compare.before", "Before · the iPhone as it is now"},
    {"stage.previewing", "Preview · %@"},
    {"stage.compare.hint", "Hold Space to compare with your iPhone"},
    {"view.iconAppearance", "Icon Appearance"},
    {"toolbar.readAgain", "Read Again"},
    {"readAgain.confirm.title", "Read the iPhone again?"},
    {"readAgain.confirm.body", "Your changes that aren’t applied yet are replaced by the Home Screen as it is now."},
    // Editor window: toolbar, sidebar, shelf, sheets
    {"action.placeOnPage1", "Place on Page 1"},
    {"action.placeOnLastPage", "Place on Last Page"},
    {"action.remove", "Remove"},
    {"action.removeWidget.title", "Remove this widget from the Home Screen?"},
    {"action.removeWidget.body", "The widget is removed from the Home Screen, not deleted. You can add it again on the iPhone."},
    {"canvas.dock", "Dock"},
    {"canvas.addPage", "Add Page"},
    {"canvas.movePageLeft", "Move Page Earlier"},
    {"canvas.movePageRight", "Move Page Later"},
    {"canvas.addPageAfter", "Add Page After"},
    {"canvas.deletePage", "Delete Page (contents go to the App Bank)"},
    {"canvas.pageFull", "Too full"},
    {"canvas.notWritten", "Not written"},
    {"action.selectAll", "Select All on Page"},
    {"folder.hint", "Drag apps out onto a page to take them out. A folder that ends up empty disappears."},
    {"folder.newPage", "Drop here for a new folder page"},
    {"common.done", "Done"},
    {"common.move", "Move"},
    {"common.save", "Save"},
    {"device.subtitle", "iOS %@"},
    {"drawer.chip.all", "All Apps"},
    {"drawer.chip.notOnHome", "Not on Home Screen"},
    {"drawer.hide", "Hide App Library"},
    {"drawer.show", "Show App Library"},
    {"drawer.libraryHint", "Drag apps onto a page, or drop one here to hide it."},
    {"drawer.onHomeHint", "Already on the Home Screen — click to find it"},
    {"find.title", "Find an app"},
    {"find.field", "App name"},
    {"find.none", "No app on the Home Screen matches."},
    {"folder.new.title", "New folder"},
    {"folder.nameField", "Folder name"},
    {"folder.create", "Create Folder"},
    {"move.title", "Move to"},
    {"move.destination", "Destination"},
    {"move.noFolders", "There are no folders yet. Use New Folder with… instead."},
    {"profiles.load", "Load"},
    {"profiles.saveTo", "Save to “%@”"},
    {"profiles.delete", "Delete Profile"},
    {"profiles.saveShort", "Save Current Layout…"},
    {"profiles.save", "Save Current Layout as Profile…"},
    {"profiles.saveTitle", "Save profile"},
    {"profiles.saveBody", "Saves the current draft and the app list it was made with, on this computer only."},
    {"profiles.nameField", "Profile name"},
    {"profiles.starter.work", "Work"},
    {"profiles.starter.weekend", "Weekend"},
    {"profiles.starter.travel", "Travel"},
    {"review.moveFirst", "Move something first"},
    {"sample.device.picker", "Sample Device"},
    {"shelf.bank", "App Bank"},
    {"shelf.bank.empty", "Park apps here while you arrange."},
    {"shelf.library", "Only in App Library"},
    {"shelf.library.search", "Search apps"},
    {"shelf.library.empty", "Every installed app is on the Home Screen."},
    {"shelf.library.noMatch", "No app matches."},
    {"sidebar.pages", "Pages"},
    {"sidebar.profiles", "Profiles"},
    {"sidebar.history", "History"},
    {"sidebar.reorderHint", "Click to show this page. Drag to reorder."},
    {"sidebar.status.sample", "Sample"},
    {"sidebar.status.connected", "Connected"},
    {"sidebar.status.notConnected", "Not connected"},
    {"sidebar.status.unsupported", "Not supported"},
    {"sidebar.status.untested", "Untested iOS"},
    {"toolbar.commands", "Commands"},
    {"toolbar.readAgain.help", "Read the Home Screen from the iPhone again"},
    {"toolbar.zoom", "Zoom"},
    {"settings.title", "Settings"},
    {"settings.usage", "Usage Sources"},
    {"settings.assistants", "AI Assistants"},
    {"settings.updates", "Updates"},
    {"settings.language", "Language"},
    {"settings.licences", "Open Source"},
    {"usage.settings.body",
     "Swipe estimates need to know which apps you open most. By default you rank them yourself; nothing is read "
     "from the iPhone or this computer."},
    {"usage.settings.manual", "Manual ranking (default)"},
    {"assistants.toggle", "Let AI assistants on this computer suggest layouts"},
    {"assistants.privacy",
     "Assistants can read your layout, app names and usage, and send suggestions. What they read goes to the AI "
     "provider you connect. They can never apply, write or restore — you review every suggestion yourself. Off by "
     "default."},
    {"assistants.socketTooLong",
     "AI assistants can’t start: the socket path %@ is %lld bytes long, more than the %lld bytes a Unix socket address "
     "holds. Use a shorter data folder."},
    {"assistants.claudeCode", "Claude Code"},
    {"assistants.claudeCode.hint", "Run once in a terminal:"},
    {"assistants.claudeDesktop", "Claude Desktop"},
    // Claude Desktop's configuration file on Linux.
    {"assistants.claudeDesktop.hint", "Add to ~/.config/Claude/claude_desktop_config.json:"},
    {"common.copy", "Copy"},
    {"common.copied", "Copied"},
    {"updates.version", "Version %@"},
    {"updates.body", "Updates are signed and checked before they install."},
    {"updates.check", "Check for Updates…"},
    {"updates.notSetUp", "Updates aren't set up in this build."},
    {"updates.checking", "Checking for updates…"},
    {"updates.upToDate", "Gridloom %@ is the newest version."},
    {"updates.ready", "Gridloom %@ is downloaded and its signature checked: %@"},
    {"updates.refused", "The update was refused: %@."},
    {"updates.failed", "Couldn’t check for updates: %@"},
    {"updates.reason.insecure", "it didn’t come over a secure connection"},
    {"updates.reason.signature", "its signature doesn’t match"},
    {"updates.reason.downgrade", "it is older than this version"},
    {"updates.reason.feed", "the update feed couldn’t be read"},
    {"language.system", "System"},
    {"language.body",
     "The app follows the language of your desktop. To change it, use your desktop’s region settings."},
    {"language.open", "Open Language & Region…"},
    {"licences.body",
     "This app uses open-source libraries for talking to the iPhone. Their licences and source code offer are "
     "included."},
    {"licences.open", "Show Licences"},
    {"licences.missing", "The licence notices aren’t bundled in this development build."},
    {"app.dataFolderUnwritable",
     "Gridloom can’t write to its folder %@. Backups, profiles and AI assistants need it: check its permissions."},
    // The settings file, as found at start.
    {"app.settingsSetAside",
     "Gridloom’s settings file %@ wasn’t a file it could read, so it was moved to %@ and Gridloom started with its "
     "default settings."},
    {"app.settingsNotMoved",
     "Gridloom’s settings file %@ isn’t a file it can read and couldn’t be moved aside (%@). Remove it, then open "
     "Gridloom again."},
    {"app.settingsUnreadable", "Gridloom couldn’t read its settings file %@, so it started with its default settings."},
    // Other files of the application that it could not use, named once.
    {"app.profilesUnreadable",
     "Gridloom couldn’t read %lld saved profiles in %@, so they aren’t in the list: %@. Saving a profile of the "
     "same name moves the unreadable file aside first."},
    {"app.profilesUnreadable.one",
     "Gridloom couldn’t read the saved profile %3$@ in %2$@, so it isn’t in the list. Saving a profile of the same "
     "name moves the unreadable file aside first."},
    {"app.profileSetAside",
     "The file %@ couldn’t be read as a profile, so it was moved to %@ before “%@” was saved in its place."},
    {"app.applyLogUnwritable",
     "Gridloom couldn’t write to its apply log %@ (%@), so attempts aren’t recorded there. Your iPhone isn’t "
     "affected."},
    {"app.fileProblem.folder", "it’s a folder"},
    {"app.fileProblem.notAFile", "it isn’t an ordinary file"},
    {"app.fileProblem.locked", "it may not be changed"},
    {"app.fileProblem.full", "the disk is full"},
};

// Built on the first call and kept for the whole run. The lambda runs once under C++'s thread-safe
// static initialisation, and the heap map is never deleted, so lookups made during program
// shutdown still find it. Because emplace keeps the first pair, a key listed twice in kTable would
// answer with its first English text.
const std::unordered_map<std::string_view, std::string_view>& index() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<std::string_view, std::string_view>();
    for (const Entry& e : kTable) m->emplace(e.key, e.english);
    return m;
  }();
  return *map;
}

// Copies exactly s.size() bytes, so a view that is not null-terminated converts correctly. The
// bytes are read as UTF-8, which the table's curly quotes, arrows and ellipses need.
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// An integer argument is shown as plain decimal digits through QString::number, with no locale
// grouping, so 1234 shows as "1234". Any other argument is shown as its QString, as given.
QString FormatArg::shown() const {
  if (const auto* n = std::get_if<std::int64_t>(&value_)) return QString::number(*n);
  return std::get<QString>(value_);
}

// Copies fmt one character at a time and replaces placeholders. "%@" and "%lld" take the next
// sequential argument, "%n$@" and "%n$lld" take argument n counted from 1, and "%%" writes one
// percent sign. For example, "%lld% of app opens" with {42} gives "42% of app opens": the second
// percent is followed by a space, so it is no placeholder and is kept.
QString format(QStringView fmt, const Args& args) {
  QString out;
  // Sixteen spare characters cover a short substitution without a second allocation. The string
  // still grows as needed when the arguments are longer.
  out.reserve(fmt.size() + 16);
  // Index of the next sequential argument. Positional placeholders never advance it, so in "%2$lld
  // %@" the %@ still takes the first argument.
  std::size_t next = 0;
  const qsizetype n = fmt.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = fmt[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    qsizetype j = i + 1;
    // A doubled percent writes one literal percent. i jumps past the second percent so that it is
    // not read as the start of another placeholder.
    if (j < n && fmt[j] == u'%') {
      out += u'%';
      i = j;
      continue;
    }
    // Optional position "n$".
    std::optional<std::size_t> position;
    // Reads at most three digits (k - j < 3), so positions 1 to 999 can be named. With a fourth
    // digit the character at k is a digit, not "$", so no position is taken.
    qsizetype k = j;
    std::size_t number = 0;
    while (k < n && fmt[k].isDigit() && k - j < 3) number = number * 10 + std::size_t(fmt[k++].digitValue());
    // Only "n$" with n at least 1 becomes a position, stored from zero, so "%2$lld" reads args[1].
    // "%0$@", or digits with no "$", leave j at the first digit. That digit matches neither type,
    // and the percent sign is copied as text.
    if (k > j && k < n && fmt[k] == u'$' && number > 0) {
      position = number - 1;
      j = k + 1;
    }
    qsizetype end = -1;
    // The type after the optional position must be exactly "lld" or "@". mid() shortens the view
    // near the end of fmt, so the "lld" test cannot read past it.
    if (fmt.mid(j).startsWith(u"lld")) end = j + 3;
    else if (j < n && fmt[j] == u'@') end = j + 1;
    // Only the percent sign itself is copied. The loop goes on at the next character, so whatever
    // follows it is copied normally.
    if (end < 0) {  // a percent sign that is no placeholder stands for itself
      out += c;
      continue;
    }
    // A position that is out of range, and a sequential placeholder past the last argument, both
    // produce nothing. So a translation that uses more or fewer placeholders than the English
    // never throws, and unused arguments are simply ignored.
    const std::size_t which = position ? *position : next++;
    if (which < args.size()) out += args[which].shown();
    // Setting i to end - 1 lets the loop's ++i land on the first character after the placeholder.
    i = end - 1;
  }
  return out;
}

// Looks the key up in the shared index. The returned view refers to kTable's static data, so it
// stays valid for the whole run.
std::optional<std::string_view> englishDefault(std::string_view key) noexcept {
  const auto& m = index();
  const auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

// True only for keys listed in the table. counted uses it to check that a ".one" or ".zero"
// variant exists before asking for it.
bool contains(std::string_view key) noexcept { return englishDefault(key).has_value(); }

// Returns the table itself, in its listed order, for callers that walk every key.
const std::vector<Entry>& entries() { return kTable; }

// Resolves a key in three steps. An unknown key trips the assertion in debug builds. A known key
// is offered to Qt's translators under the context "catalogue", with the key itself as the source
// text. The translation is used only when it differs from the key; otherwise the English default
// is used, and either string then goes through format with args.
QString text(std::string_view key, const Args& args) {
  const auto english = englishDefault(key);
  Q_ASSERT_X(english.has_value(), "catalogue::text", "key missing from the text catalogue");
  // In release builds an unknown key comes back as the key's own text, unformatted, so none of its
  // placeholders are filled.
  if (!english) return fromUtf8(key);
  // translate needs a null-terminated char pointer and the incoming view need not end in a null,
  // so the key is copied into a std::string first.
  const std::string keyText(key);
  // Qt answers the key itself when no translator knows it.
  const QString translated = QCoreApplication::translate("catalogue", keyText.c_str());
  // An empty answer also counts as untranslated, so a blank entry in a translation file falls back
  // to the English instead of showing nothing.
  const bool hasTranslation = !translated.isEmpty() && translated != QLatin1String(keyText.c_str());
  // Translations are formatted by the same rules, so a translator can reorder arguments with
  // positions such as "%2$@".
  return format(hasTranslation ? translated : fromUtf8(*english), args);
}

// Builds args with count at position 1 and rest after it, so a template reaches rest's first value
// as "%2$lld". Example: counted("canvas.reach", 0) finds "canvas.reach.zero" and gives "0 swipes".
// counted("canvas.reach", 3) uses the plain key and gives "3 swipes away".
// counted("history.items", 0) has no zero variant and gives "0 items".
QString counted(std::string_view key, std::int64_t count, const Args& rest) {
  Args args;
  args.reserve(rest.size() + 1);
  args.emplace_back(count);
  args.insert(args.end(), rest.begin(), rest.end());
  std::string variant(key);
  if (count == 1) variant += ".one";
  else if (count == 0) variant += ".zero";
  // A changed length means a suffix was added. For any count other than 0 or 1, variant equals key
  // and the extra lookup is skipped.
  if (variant.size() != key.size() && contains(variant)) return text(variant, args);
  return text(key, args);
}

// ---- Reading, connecting, applying ----

QString readProgressText(std::string_view progressKey) {
  // Only two progress keys are recognised. Any other key, an empty one included, falls back to the
  // generic reading text, so an unlisted stage never shows a raw key.
  if (progressKey == "read.layout") return text("read.layout");
  if (progressKey == "read.apps") return text("read.apps");
  return text("read.generic");
}

// Each listed pairing case has its own title key. A value outside those cases falls out of the
// switch and gets the error title.
QString connectTitle(const PairingState& state) {
  using C = PairingState::Case;
  switch (state.stateCase()) {
    case C::notConnected: return text("connect.title.notConnected");
    case C::locked: return text("connect.title.locked");
    case C::trustPending: return text("connect.title.trustPending");
    case C::userDenied: return text("connect.title.userDenied");
    case C::paired: return text("connect.title.paired");
    case C::chargeOnlyCable: return text("connect.title.chargeOnly");
    case C::error: return text("connect.title.error");
  }
  return text("connect.title.error");
}

// Only two bodies take arguments. The paired body names the device, and the error body inserts
// state.code() into its code slot.
QString connectBody(const PairingState& state, const std::optional<QString>& deviceName) {
  using C = PairingState::Case;
  switch (state.stateCase()) {
    case C::notConnected: return text("connect.body.notConnected");
    case C::locked: return text("connect.body.locked");
    case C::trustPending: return text("connect.body.trustPending");
    case C::userDenied: return text("connect.body.userDenied");
    // With no device name, the paired body inserts the catalogue's own generic phone wording,
    // itself translated, instead of leaving the placeholder empty.
    case C::paired: return text("connect.body.paired", {deviceName ? *deviceName : text("connect.yourIPhone")});
    case C::chargeOnlyCable: return text("connect.body.chargeOnly");
    case C::error: return text("connect.body.error", {state.code()});
  }
  return text("connect.body.error", {state.code()});
}

// One key per apply stage. deviceErrorText reuses these phrases inside its timeout message to name
// the stage that stopped answering.
QString applyStepText(ApplyStep step) {
  switch (step) {
    case ApplyStep::preflight: return text("step.preflight");
    case ApplyStep::freshRead: return text("step.freshRead");
    case ApplyStep::driftCheck: return text("step.driftCheck");
    case ApplyStep::backup: return text("step.backup");
    case ApplyStep::encode: return text("step.encode");
    case ApplyStep::validate: return text("step.validate");
    case ApplyStep::write: return text("step.write");
    case ApplyStep::settle: return text("step.settle");
    case ApplyStep::verify: return text("step.verify");
  }
  return text("step.preflight");
}

// Both wrap a single %@ argument: the device name goes into the apply heading, and the iOS version
// goes into the untested-version confirmation.
QString applyToText(const QString& deviceName) { return text("apply.to", {deviceName}); }
QString untestedConfirmText(const QString& iosVersion) { return text("review.untested", {iosVersion}); }

// ---- Errors ----

QString deviceErrorText(const DeviceError& error) {
  using C = DeviceError::Case;
  // A pairing error reuses the connect screen's title for that pairing state rather than an error
  // key of its own. Errors with detail fill their one %@ slot: error.text() for backup and
  // transport failures, the stage phrase for a timeout, and the whole damage sentence from
  // backupDamageText for a damaged backup.
  switch (error.errorCase()) {
    case C::pairing: return connectTitle(error.pairingState());
    case C::backupFailed: return text("error.device.backupFailed", {error.text()});
    case C::invalidLayout: return text("error.device.invalidLayout");
    case C::transport: return text("error.device.transport", {error.text()});
    case C::timeout: return text("error.device.timeout", {applyStepText(error.step())});
    case C::noDevice: return text("error.device.noDevice");
    case C::phoneChanged: return text("error.device.phoneChanged");
    case C::unsupportedDevice: return text("error.device.unsupported");
    case C::backupDamaged: return text("error.device.backupDamaged", {backupDamageText(error.damage())});
  }
  // Reached only for a case value outside the switch.
  return text("error.unknown");
}

// Builds the damage sentence from two parts: the problem picks a history.damage key, and for
// problems about a single file the part lambda names that file. The lambda runs only in those
// cases, so gone and otherDevice never look at damage.file.
QString backupDamageText(const BackupDamage& damage) {
  using P = BackupDamage::Problem;
  // The backup's files in the store's order, by what they hold.
  const auto part = [&] {
    // kParts must stay in the same order as BackupStore::kFileNames, because the i-th label names
    // the i-th file. The static_assert catches a change in the number of files at compile time,
    // but not a reordering.
    static constexpr std::string_view kParts[] = {"history.part.iconState", "history.part.installed",
                                                  "history.part.device", "history.part.meta"};
    static_assert(std::size(kParts) == std::size(BackupStore::kFileNames));
    for (std::size_t i = 0; i < std::size(kParts); ++i)
      if (damage.file == BackupStore::kFileNames[i]) return text(kParts[i]);
    // A file name that is not in the store's list is described as the summary part instead of
    // failing.
    return text("history.part.meta");
  };
  switch (damage.problem) {
    case P::gone: return text("history.damage.gone");
    case P::otherDevice: return text("history.damage.otherDevice");
    case P::missing: return text("history.damage.missing", {part()});
    case P::notAFile: return text("history.damage.notAFile", {part()});
    case P::unreadable: return text("history.damage.unreadable", {part()});
    case P::empty: return text("history.damage.empty", {part()});
    case P::tooLarge: return text("history.damage.tooLarge", {part()});
    case P::undecodable: return text("history.damage.undecodable", {part()});
    case P::itemCountDiffers:
      // Found comes first and expected second, matching the two %@ slots. Both go through
      // itemCountText, so a backup saved with 12 items that now holds 1 reads "Its Home Screen
      // holds 1 item where it was saved with 12 items."
      return text("history.damage.itemCount", {itemCountText(damage.foundItems), itemCountText(damage.expectedItems)});
  }
  // A problem value outside the switch reads as an undecodable part.
  return text("history.damage.undecodable", {part()});
}

// Each test compares against std::errc through the error category's equivalence, so system errno
// values match no matter which category the code carries.
QString fileProblemText(const std::error_code& error) {
  if (error == std::errc::is_a_directory) return text("app.fileProblem.folder");
  // What the application's file reads and appends answer for a FIFO, a device or a link in a file's place.
  if (error == std::errc::invalid_argument || error == std::errc::too_many_symbolic_link_levels)
    return text("app.fileProblem.notAFile");
  if (error == std::errc::operation_not_permitted || error == std::errc::permission_denied ||
      error == std::errc::read_only_file_system)
    return text("app.fileProblem.locked");
  // std::errc has no disk-quota entry, so EDQUOT is compared on the raw value. That test matches
  // only when the code uses the system's errno numbering.
  if (error == std::errc::no_space_on_device || error.value() == EDQUOT) return text("app.fileProblem.full");
  // Anything not listed shows the category's own message. It does not come from the catalogue, so
  // it is not translated.
  return QString::fromStdString(error.message());
}

// Tries the two known exception types in turn. A LayoutError whose case is not one of the three
// listed falls out of the switch to the unknown-error text, as does every other std::exception.
QString errorText(const std::exception& error) {
  if (const auto* device = dynamic_cast<const DeviceError*>(&error)) return deviceErrorText(*device);
  if (const auto* layout = dynamic_cast<const LayoutError*>(&error)) {
    switch (layout->errorCase()) {
      case LayoutError::Case::malformed: return text("error.layout.malformed");
      case LayoutError::Case::itemNotFound: return text("error.layout.notFound");
      case LayoutError::Case::invalidEdit: return text("edit.failed");
    }
  }
  return text("error.unknown");
}

// A null pointer gives the unknown-error text without rethrowing. Otherwise the exception is
// rethrown to recover its type: std::exception subclasses go to the overload above, and anything
// else, such as a thrown int, is reported as unknown.
QString errorText(const std::exception_ptr& error) {
  if (!error) return text("error.unknown");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return errorText(e);
  } catch (...) {
    return text("error.unknown");
  }
}

// ---- Undo labels ----

QString moveManyLabel(std::int64_t count) { return counted("edit.moveMany", count); }

// Labels a group of edits by the kind of the first edit only. A single Move reads as the plain
// move label. When the first edit is a Move and more follow, the count is every edit in the list,
// whatever its kind, so three edits starting with a Move give "Move 3 items". An empty list, and
// any kind not listed, read as the generic label.
QString editLabel(const std::vector<LayoutEdit>& edits) {
  if (edits.empty()) return text("edit.generic");
  return std::visit(
      [&](const auto& e) -> QString {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, edit::Move>)
          return edits.size() == 1 ? text("edit.move") : moveManyLabel(std::int64_t(edits.size()));
        else if constexpr (std::is_same_v<E, edit::Swap>) return text("edit.swap");
        else if constexpr (std::is_same_v<E, edit::CreateFolder>) return text("edit.newFolder");
        else if constexpr (std::is_same_v<E, edit::RenameFolder>) return text("edit.renameFolder");
        else if constexpr (std::is_same_v<E, edit::SendToBank>) return text("edit.toBank");
        else if constexpr (std::is_same_v<E, edit::SendToLibrary>) return text("edit.toLibrary");
        else if constexpr (std::is_same_v<E, edit::PlaceFromLibrary>) return text("edit.fromLibrary");
        else if constexpr (std::is_same_v<E, edit::AddPage>) return text("edit.addPage");
        else if constexpr (std::is_same_v<E, edit::DeletePage>) return text("edit.deletePage");
        else if constexpr (std::is_same_v<E, edit::MovePage>) return text("edit.movePage");
        else return text("edit.generic");
      },
      edits.front());
}

// ---- Organise modes, proposals, profiles, palette ----

QString organiseModeTitle(OrganiseMode mode) {
  // A value outside the listed modes falls out of the switch and reads as the first mode.
  switch (mode) {
    case OrganiseMode::fewestSwipes: return text("mode.fewestSwipes");
    case OrganiseMode::keepPages: return text("mode.keepPages");
    case OrganiseMode::byUsage: return text("mode.byUsage");
    case OrganiseMode::alphabetical: return text("mode.alphabetical");
    case OrganiseMode::byCategory: return text("mode.byCategory");
    case OrganiseMode::byColor: return text("mode.byColor");
  }
  return text("mode.fewestSwipes");
}

// Uses the same fallback as organiseModeTitle, so the title and the detail describe the same mode
// for any value.
QString organiseModeDetail(OrganiseMode mode) {
  switch (mode) {
    case OrganiseMode::fewestSwipes: return text("mode.fewestSwipes.detail");
    case OrganiseMode::keepPages: return text("mode.keepPages.detail");
    case OrganiseMode::byUsage: return text("mode.byUsage.detail");
    case OrganiseMode::alphabetical: return text("mode.alphabetical.detail");
    case OrganiseMode::byCategory: return text("mode.byCategory.detail");
    case OrganiseMode::byColor: return text("mode.byColor.detail");
  }
  return text("mode.fewestSwipes.detail");
}

// The origin is checked first as FromMode and then as FromAssistant. Any other origin is read as
// FromProfile with std::get, which throws bad_variant_access if it holds something else.
QString proposalTitle(const Proposal::Origin& origin) {
  if (const auto* m = std::get_if<Proposal::FromMode>(&origin)) return organiseModeTitle(m->mode);
  if (const auto* a = std::get_if<Proposal::FromAssistant>(&origin)) return text("proposals.fromAssistant", {a->client});
  return text("proposals.fromProfile", {std::get<Proposal::FromProfile>(origin).name});
}

// proposals.moves has a ".one" variant but no ".zero", so a count of 0 reads "0 changes".
QString proposalChangesText(std::int64_t count) { return counted("proposals.moves", count); }
QString profileSavedText(const QString& name) { return text("profiles.saved", {name}); }
QString profileLoadedText(const QString& name) { return text("profiles.loaded", {name}); }
QString profileDroppedText(const QString& names) { return text("profiles.dropped", {names}); }
QString profileAddedText(const QString& names) { return text("profiles.added", {names}); }
// These palette titles call text directly and have no singular variant, so the number is inserted
// as digits whatever its value.
QString topAppsCommandTitle(std::int64_t count) { return text("cmd.top", {count}); }
QString sortPageCommandTitle(std::int64_t pageNumber) { return text("cmd.sortPage", {pageNumber}); }
QString parkSelectionCommandTitle(std::int64_t count) { return text("cmd.selectionToBank", {count}); }

// ---- Tiles and places ----

QString tileDockLabel(const QString& name, std::int64_t position) { return text("tile.a11y.dock", {name, position}); }
// Page numbers and positions are inserted exactly as the caller passes them. No 1-based conversion
// happens here, unlike in slotDescriptionUsing.
QString tilePageLabel(const QString& name, std::int64_t pageNumber, std::int64_t position) {
  return text("tile.a11y.page", {name, pageNumber, position});
}
QString tileFolderLabel(const QString& name, const QString& folderName, std::int64_t position) {
  return text("tile.a11y.folder", {name, folderName, position});
}
QString tileBankLabel(const QString& name) { return text("tile.a11y.bank", {name}); }
QString tileLibraryLabel(const QString& name) { return text("tile.a11y.library", {name}); }

// folderName is called only for a folder slot, and without it the folder text wraps an empty name.
// Page indexes are stored from 0 and shown from 1, so PageAt index 0 reads "page 1". Any container
// other than a page, folder or dock is described as the App Bank.
QString slotDescriptionUsing(const std::optional<Slot>& slot,
                             const std::function<QString(const ItemID&)>& folderName) {
  if (!slot) return text("slot.none");
  return std::visit(
      [&](const auto& c) -> QString {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, container::PageAt>) return text("slot.page", {std::int64_t(c.index) + 1});
        else if constexpr (std::is_same_v<C, container::Folder>)
          return text("slot.folder", {folderName ? folderName(c.id) : QString()});
        else if constexpr (std::is_same_v<C, container::Dock>) return text("slot.dock");
        else return text("slot.bank");
      },
      slot->container);
}

// Gives the same description as slotDescriptionUsing, taking folder names from the model's item
// names.
QString slotDescription(const std::optional<Slot>& slot, const AppModel& model) {
  return slotDescriptionUsing(slot, [&model](const ItemID& id) { return QString::fromStdString(model.itemName(id)); });
}

// ---- Canvas ----

QString pageTitle(std::int64_t pageNumber) { return text("canvas.page", {pageNumber}); }
// first and last are inserted in that order around the range dash, with no check that first is the
// smaller.
QString pageSpreadTitle(std::int64_t first, std::int64_t last) { return text("canvas.pagesSpread", {first, last}); }
// 0 picks "canvas.reach.zero" and 1 picks ".one". Every other count, negatives included, uses the
// plural form.
QString reachText(std::int64_t swipes) { return counted("canvas.reach", swipes); }
// The percent is inserted through "%lld%". The lone percent after the placeholder is copied as
// text, so 42 becomes "42% of app opens".
QString shareText(std::int64_t percent) { return text("canvas.share", {percent}); }
QString rankedShareText(std::int64_t percent) { return text("canvas.shareRanked", {percent}); }
QString reachLineText(const QString& reach, const QString& share) { return text("canvas.reachLine", {reach, share}); }
QString folderPageTitle(std::int64_t folderPageNumber) { return text("folder.page", {folderPageNumber}); }
// The plural form refers to the first item's place and the ".one" form to that item's own place.
// There is no ".zero" key, so 0 uses the plural.
QString newFolderBody(std::int64_t count) { return counted("folder.new.body", count); }

// ---- Inspector, history ----

QString inspectorTabTitle(InspectorTab tab) {
  // The swipes tab is titled from "inspector.swipes", whose English reads "Overview", so the shown
  // title differs from the tab's internal name.
  switch (tab) {
    case InspectorTab::swipes: return text("inspector.swipes");
    case InspectorTab::changes: return text("inspector.changes");
    case InspectorTab::history: return text("inspector.history");
    case InspectorTab::usage: return text("inspector.usage");
  }
  return text("inspector.swipes");
}

// Only a count of 1 has its own wording. Zero and larger counts share the plural.
QString changesCountText(std::int64_t count) { return counted("inspector.changesCount", count); }
// Puts the label first and the count second, and never picks a singular variant. countedTitle and
// drawerChipText differ only in which key they pass.
QString countedText(const QString& label, std::int64_t count, std::string_view key) {
  return text(key, {label, count});
}
QString countedTitle(const QString& label, std::int64_t count) {
  return countedText(label, count, "inspector.countedTitle");
}
QString drawerChipText(const QString& label, std::int64_t count) { return countedText(label, count, "drawer.chipCount"); }
QString fromToText(const QString& from, const QString& to) { return text("inspector.fromTo", {from, to}); }

// change is a fraction that is negative when swipes go down. Its size becomes a whole percent:
// -0.234 gives 23.4, rounded to 23, "23% fewer swipes". 0.004 rounds to 0, "About the same
// swipes". -0.005 gives 0.5, which rounds away from zero to 1. A missing, infinite or NaN change
// means there is no baseline.
QString swipeChangeText(std::optional<double> change) {
  if (!change || !std::isfinite(*change)) return text("swipes.noBaseline");
  const double p = std::round(std::fabs(*change) * 100.0);  // halves away from zero
  if (p == 0) return text("swipes.same");
  // The clamp keeps the value in std::int64_t range before the cast. A change of 1e20 would not
  // fit, so it shows as 9000000000000000 instead.
  const auto percent = static_cast<std::int64_t>(std::min(p, 9.0e15));
  // Only a negative change reads as fewer. A positive change that rounds to at least 1 reads as
  // more.
  return text(*change < 0 ? "swipes.fewer" : "swipes.more", {percent});
}

QString libraryLaunchesText(const QString& share) { return text("swipes.libraryLaunches", {share}); }
QString usagePeriodText(const QString& from, const QString& to) { return text("swipes.period", {from, to}); }
QString usageRangeText(const QString& from, const QString& to) { return text("usage.range", {from, to}); }
// hardCount goes first, so it chooses the variant. (1, 10) uses "heat.insight.one", whose "%2$lld"
// skips the count and shows 10. (3, 10) fills both plural slots in order. (0, 10) has no ".zero"
// key and uses the plural with 0.
QString heatInsightText(std::int64_t hardCount, std::int64_t topCount) {
  return counted("heat.insight", hardCount, {topCount});
}
QString diffPagesText(std::int64_t before, std::int64_t after) { return text("diff.pages", {before, after}); }
QString andMoreText(std::int64_t count) { return text("changes.andMore", {count}); }
// The date string is inserted unchanged; no date formatting happens here.
QString restoreConfirmTitle(const QString& date) { return text("history.confirm", {date}); }
// backupDamageText also uses this for its found and expected counts; the ".one" variant gives "1
// item".
QString itemCountText(std::int64_t count) { return counted("history.items", count); }

// ---- Problems ----

ProblemText problemText(const LayoutValidator::Problem& problem,
                        const std::function<QString(const ItemID&)>& itemName, std::int64_t folderPageCapacity) {
  // Each problem's key is "problem." plus its case name, and its advice, when it has any, is that
  // key plus ".fix". A new problem kind therefore needs both entries in the table, or text asserts
  // in debug builds.
  const std::string stem = "problem." + std::string(caseName(problem));
  // Without a name lookup, items show their raw ID.
  auto name = [&](const ItemID& id) { return itemName ? itemName(id) : QString::fromStdString(id.raw()); };
  auto folder = [](const std::string& s) { return QString::fromStdString(s); };
  const QString message = std::visit(
      [&](const auto& p) -> QString {
        using P = std::decay_t<decltype(p)>;
        using namespace problem;
        // Arguments follow each template's slot order. Page indexes become 1-based, so page 0
        // reads "Page 1". DockOverflow passes capacity before count. FolderPageOverflow takes its
        // limit from the caller's folderPageCapacity, not from the problem. BankNotEmpty goes
        // through counted, so a single item reads in the singular. Kinds with no listed arguments
        // get the bare template.
        if constexpr (std::is_same_v<P, Duplicate> || std::is_same_v<P, WidgetInDock> ||
                      std::is_same_v<P, NonRemovableMissing> || std::is_same_v<P, WidgetRemoved>)
          return text(stem, {name(p.id)});
        else if constexpr (std::is_same_v<P, NotInstalled>) return text(stem, {name(ItemID(p.bundleID))});
        else if constexpr (std::is_same_v<P, DockOverflow>) return text(stem, {p.capacity, p.count});
        else if constexpr (std::is_same_v<P, PageOverflow>) return text(stem, {p.page + 1, p.cells, p.capacity});
        else if constexpr (std::is_same_v<P, FolderPageOverflow>)
          return text(stem, {folder(p.folder), p.page + 1, p.count, folderPageCapacity});
        else if constexpr (std::is_same_v<P, TooManyPages>) return text(stem, {p.count, p.max});
        else if constexpr (std::is_same_v<P, BankNotEmpty>) return counted(stem, p.count);
        else if constexpr (std::is_same_v<P, NestedFolder>) return text(stem, {folder(p.folder)});
        else if constexpr (std::is_same_v<P, NotAllowedInFolder>) return text(stem, {name(p.item), folder(p.folder)});
        else if constexpr (std::is_same_v<P, EmptyPage>) return text(stem, {p.page + 1});
        else return text(stem);
      },
      problem);
  // WidgetRemoved and EmptyPage are the two kinds with no ".fix" entry in the table, so they
  // return no advice. Every other kind's advice is looked up.
  const bool hasFix = !std::holds_alternative<problem::WidgetRemoved>(problem) &&
                      !std::holds_alternative<problem::EmptyPage>(problem);
  return {message, hasFix ? std::optional<QString>(text(stem + ".fix")) : std::nullopt};
}

// The model supplies both the item names and the device profile's folder-page capacity, which the
// folder-page overflow message quotes as its limit.
ProblemText problemText(const LayoutValidator::Problem& problem, const AppModel& model) {
  return problemText(
      problem, [&model](const ItemID& id) { return QString::fromStdString(model.itemName(id)); },
      model.deviceProfile().folderPageCapacity);
}

// ---- Coach marks, chrome, samples, widgets ----

QString coachProgressText(std::int64_t stepNumber, std::int64_t stepCount) {
  // The step number and count are inserted as given, with no check that the number is within the
  // count.
  return text("coach.progress", {stepNumber, stepCount});
}
// A step below 1 gets the first mark, step 1 the second, and every step from 2 up the last, so
// out-of-range steps still get text. coachBody uses the same split.
QString coachTitle(int step) {
  return text(step <= 0 ? "coach.drag.title" : step == 1 ? "coach.reach.title" : "coach.review.title");
}
QString coachBody(int step) {
  return text(step <= 0 ? "coach.drag.body" : step == 1 ? "coach.reach.body" : "coach.review.body");
}
// The title names the action it would perform, so a shown sidebar offers to hide it.
QString sidebarToggleTitle(bool shown) { return text(shown ? "sidebar.toggle.hide" : "sidebar.toggle.show"); }
QString inspectorToggleTitle(bool shown) { return text(shown ? "inspector.toggle.hide" : "inspector.toggle.show"); }
// The shortcut arrives in glyph form and is rewritten for the running platform before it is placed
// beside the help text.
QString helpWithShortcut(const QString& help, const QString& shortcut) {
  return text("help.withShortcut", {help, platformShortcutText(shortcut)});
}

// Rewrites only strings made of one or more leading modifier glyphs followed by exactly one key.
// For example, "⌘Z" becomes Control plus Z and then Qt's native text, such as "Ctrl+Z" on Linux.
// Anything else comes back unchanged.
QString platformShortcutText(QStringView glyphs) {
  // Modifiers come first in the glyph form; the rest is one key.
  Qt::KeyboardModifiers modifiers;
  qsizetype i = 0;
  for (; i < glyphs.size(); ++i) {
    const char16_t c = glyphs[i].unicode();
    // Qt's ControlModifier is the Command key on macOS and Ctrl elsewhere, so ⌘ maps to it; ⌃ maps
    // to MetaModifier.
    if (c == u'⌘') modifiers |= Qt::ControlModifier;
    else if (c == u'⌥') modifiers |= Qt::AltModifier;
    else if (c == u'⇧') modifiers |= Qt::ShiftModifier;
    else if (c == u'⌃') modifiers |= Qt::MetaModifier;
    else break;
  }
  const QStringView rest = glyphs.sliced(i);
  // i == 0 means there was no modifier glyph. rest.size() != 1 covers both a missing key and a key
  // written as several characters.
  if (i == 0 || rest.size() != 1) return glyphs.toString();
  const char16_t key = rest[0].unicode();
  Qt::Key qtKey;
  // Qt's key codes for A–Z and 0–9 equal their character codes, so those characters are cast
  // directly. Lowercase letters are moved to the uppercase code, because Qt has one key code per
  // letter. The Unicode minus sign and the ASCII hyphen both mean the minus key.
  if (key == u'↩') qtKey = Qt::Key_Return;
  else if (key == u'−' || key == u'-') qtKey = Qt::Key_Minus;
  else if (key == u'+') qtKey = Qt::Key_Plus;
  else if ((key >= u'A' && key <= u'Z') || (key >= u'0' && key <= u'9')) qtKey = static_cast<Qt::Key>(key);
  else if (key >= u'a' && key <= u'z') qtKey = static_cast<Qt::Key>(key - u'a' + u'A');
  else return glyphs.toString();
  // QKeyCombination joins the modifiers and the key, and NativeText renders them the way the
  // running platform names shortcuts.
  return QKeySequence(QKeyCombination(modifiers, qtKey)).toString(QKeySequence::NativeText);
}

// wholePercent is already a percentage: ICU's percent unit does not scale the value, so 42 prints
// as "42%" in English and with the locale's own sign and spacing elsewhere. The Qt locale reaches
// ICU through its BCP 47 name.
QString percentText(std::int64_t wholePercent, const QLocale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const QByteArray tag = locale.bcp47Name().toLatin1();
  const icu::UnicodeString shown = icu::number::NumberFormatter::withLocale(icu::Locale::forLanguageTag(tag.constData(), status))
                                       .unit(icu::NoUnit::percent())
                                       .formatInt(wholePercent, status)
                                       .toString(status);
  // A failure at any step of the ICU chain leaves status failed. The text is then built from Qt's
  // locale number followed by the locale's percent sign.
  if (U_FAILURE(status)) return locale.toString(qint64(wholePercent)) + locale.percent();
  // UnicodeString holds UTF-16, the same 16-bit units as QChar, so the buffer is copied without
  // conversion. The length is passed explicitly because the buffer need not end in a null.
  return QString(reinterpret_cast<const QChar*>(shown.getBuffer()), shown.length());
}
QString reviewButtonTitle(std::int64_t count) {
  // The zero form is the plain one: "Review 0 Changes".
  return count == 1 ? text("toolbar.reviewCount.one") : text("toolbar.reviewCount", {count});
}
QString deviceLine(const QString& first, const QString& second) { return text("device.line", {first, second}); }

// A value outside the listed sample devices falls back to the first one's name.
QString sampleDeviceName(SampleDevice device) {
  switch (device) {
    case SampleDevice::iPhone17Pro: return text("sample.device.iPhone17Pro");
    case SampleDevice::iPhone16e: return text("sample.device.iPhone16e");
    case SampleDevice::iPhoneSE: return text("sample.device.iPhoneSE");
    case SampleDevice::iPhoneDuo: return text("sample.device.iPhoneDuo");
    case SampleDevice::iPadAir11: return text("sample.device.iPadAir11");
  }
  return text("sample.device.iPhone17Pro");
}

// The standard appearance is titled from the "default" key. A value outside the listed cases falls
// back to it as well.
QString iconAppearanceTitle(IconAppearance appearance) {
  switch (appearance) {
    case IconAppearance::standard: return text("view.iconAppearance.default");
    case IconAppearance::dark: return text("view.iconAppearance.dark");
    case IconAppearance::clear: return text("view.iconAppearance.clear");
    case IconAppearance::tinted: return text("view.iconAppearance.tinted");
  }
  return text("view.iconAppearance.default");
}

// The degrees are inserted as whole numbers in front of the catalogue's degree sign; no unit
// conversion happens here.
QString weatherTemperatureText(std::int64_t degrees) { return text("widget.weather.temp", {degrees}); }
QString weatherRangeText(std::int64_t high, std::int64_t low) { return text("widget.weather.range", {high, low}); }

// ---- Assistant setup ----

QString assistantHelperPath(const QString& applicationDir) {
  // The helper is expected next to the running executable. Its file name comes from Brand, and
  // QDir::filePath joins it to the directory with the separator.
  return QDir(applicationDir).filePath(fromUtf8(Brand::helperExecutableName));
}

QString assistantHelperPath() { return assistantHelperPath(QCoreApplication::applicationDirPath()); }

namespace {
// The lowercased display name is the server's registered name. It is used both in the command line
// and as the JSON key, so both setups name the server the same way.
QString serverName() { return fromUtf8(Brand::displayName).toLower(); }

// Single quotes keep every character literal in a POSIX shell; a quote inside ends, escapes and reopens.
QString shellQuoted(const QString& s) {
  // Example: /opt/a b/it's becomes '/opt/a b/it'\''s'. The space stays literal inside the quotes,
  // while the apostrophe closes the quote, adds an escaped quote and reopens it.
  QString quoted = s;
  quoted.replace(u'\'', QLatin1String("'\\''"));
  return u'\'' + quoted + u'\'';
}

// Dumping a JSON string value wraps it in double quotes and escapes backslashes, quotes and
// control characters, so a path containing a quote still makes valid JSON. The text goes through
// UTF-8 in both directions.
QString jsonQuoted(const QString& s) { return QString::fromStdString(nlohmann::json(s.toStdString()).dump()); }
}  // namespace

// Only the helper path is shell-quoted, since it may contain spaces; the server name is inserted
// as it stands. The result registers the helper as a stdio server at user scope.
QString assistantAddCommand(const QString& helperPath) {
  return QLatin1String("claude mcp add --transport stdio --scope user ") + serverName() + QLatin1String(" -- ") +
         shellQuoted(helperPath);
}

// Produces a small JSON document with two-space indentation: an "mcpServers" object holding one
// entry under the server name, whose "command" is the helper path. Both strings go through
// jsonQuoted, so they are escaped.
QString assistantConfigSnippet(const QString& helperPath) {
  return QLatin1String("{\n  \"mcpServers\": {\n    ") + jsonQuoted(serverName()) + QLatin1String(": {\n      \"command\": ") +
         jsonQuoted(helperPath) + QLatin1String("\n    }\n  }\n}");
}

}  // namespace catalogue
}  // namespace gridloom
