#pragma once
// The icons the application model holds (phone icons, the sample phone's colours and symbols) as the icon drawings'
// source. Every view that draws items of the model uses this one.
#include "Gridloom/model/app_model.h"
#include "Gridloom/style/icon_views.h"

namespace gridloom {

class ModelIconSource final : public IconSource {
 public:
  explicit ModelIconSource(const AppModel& model) : model_(model) {}
  const QImage* phoneIcon(const std::string& id) const override;
  const std::string* sampleColor(const std::string& id) const override;
  const std::string* sampleSymbol(const std::string& id) const override;
  bool isSample() const override;
  void requestIcon(const std::string& id) const override;

 private:
  const AppModel& model_;
};

}  // namespace gridloom
