// The catalogue's lookups that name things through the model.
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {
namespace {

using namespace gridloom::testing;

class CatalogueWithModel : public ModelTest {};

// Called with the model, slotDescription and problemText look names up in its draft: folder f1
// reads as Games and item b as Bravo. The overflow limit comes from the model's device profile, so
// the expected text is built from that capacity, and page index 0 reads as page 1.
TEST_F(CatalogueWithModel, NamesComeFromTheModel) {
  const HomeItem games{ItemID("f1"), kind::Folder{"Games", {{app("a", "Alpha")}}}, "Games", {}};
  AppModel& m = holding(Layout{{}, {{games, app("b", "Bravo")}}, {}});
  EXPECT_EQ(catalogue::slotDescription(Slot{container::Folder{ItemID("f1"), 1}, 0}, m).toStdString(),
            "folder “Games”");
  EXPECT_EQ(catalogue::slotDescription(std::nullopt, m).toStdString(), "nowhere");
  EXPECT_EQ(catalogue::problemText(problem::Duplicate{ItemID("b")}, m).message.toStdString(), "“Bravo” appears twice.");
  // The folder-page limit is the device's own capacity.
  const auto capacity = m.deviceProfile().folderPageCapacity;
  EXPECT_EQ(catalogue::problemText(problem::FolderPageOverflow{"Games", 0, capacity + 1}, m).message.toStdString(),
            "Folder “Games”, page 1 holds " + std::to_string(capacity + 1) + " apps; the limit is " +
                std::to_string(capacity) + ".");
}

}  // namespace
}  // namespace gridloom
