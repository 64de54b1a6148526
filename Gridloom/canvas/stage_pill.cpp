#include "Gridloom/canvas/stage_pill.h"

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

std::optional<StagePillContent> stagePillContent(const AppModel& model) {
  using K = StagePillContent::Kind;
  if (model.comparing()) return StagePillContent{K::comparing, catalogue::text("stage.compare.before"), true};
  if (model.previewTitle())
    return StagePillContent{K::previewing, catalogue::text("stage.previewing", {*model.previewTitle()}), true};
  if (model.heatOverlay()) return StagePillContent{K::heatKey, {}, false};
  if (const auto& diff = model.diff(); diff && !diff->isEmpty() && !model.showGallery())
    return StagePillContent{K::compareHint, catalogue::text("stage.compare.hint"), false};
  return std::nullopt;
}

}  // namespace gridloom
