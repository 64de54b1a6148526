#pragma once
// Every delay the application waits for, in one value that tests replace. Views and the model read it from the
// model (AppModel::timing()); nothing hard-codes a duration elsewhere.
#include <chrono>

namespace gridloom {

struct Timing {
  using ms = std::chrono::milliseconds;

  ms poll{1000};              // between two passes of the device poll on the connect screen
  ms notice{4000};            // how long the editor's timed notice stays
  ms arming{700};             // resting on an app before a drop makes a folder
  ms flash{1200};             // highlight of a revealed or dropped-on item
  ms sampleStepDelay{120};    // the sample phone's pause after each progress report (interactive opens)
  ms reflowFirst{110};        // live reflow preview: wait before computing on a page
  ms reflowOther{130};        // the same elsewhere (folder pages, dock)
  ms reflowSettle{380};       // after a preview, before the target under the resting pointer is found again
  ms reflowRehit{420};        // after that re-hit, before the preview task ends
  ms edgeFirst{520};          // resting in an edge band before the first page turn
  ms edgeRepeat{380};         // after a page turn, before the next hit test (then edgeFirst again)
  ms folderClose{320};        // pointer outside an open folder before it closes during a drag
  ms folderCloseRehit{60};    // after the folder closed, before the hit test
  ms landingFrameWait{16};    // between looks for a landed tile's frame
  ms landingFade{220};        // a landing that fades out
  ms landingFly{330};         // a landing that flies to a tile

  bool operator==(const Timing&) const = default;

  // Every delay zero: for runs that must not wait (screenshots, self-test).
  static Timing instant() {
    Timing t;
    t.poll = t.notice = t.arming = t.flash = t.sampleStepDelay = ms{0};
    t.reflowFirst = t.reflowOther = t.reflowSettle = t.reflowRehit = ms{0};
    t.edgeFirst = t.edgeRepeat = t.folderClose = t.folderCloseRehit = ms{0};
    t.landingFrameWait = t.landingFade = t.landingFly = ms{0};
    return t;
  }
};

}  // namespace gridloom
