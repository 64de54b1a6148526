/*
 * Answers the icon drawings' lookups from the application model's maps, returning a pointer to the
 * map's entry or null when the id is absent. Icon requests reach the model later, not during the
 * call.
 */
#include "Gridloom/style/model_icon_source.h"

#include <QPointer>
#include <QTimer>

namespace gridloom {

const QImage* ModelIconSource::phoneIcon(const std::string& id) const {
  const auto it = model_.icons().find(id);
  return it == model_.icons().end() ? nullptr : &it->second;
}

const std::string* ModelIconSource::sampleColor(const std::string& id) const {
  const auto it = model_.sampleColors().find(id);
  return it == model_.sampleColors().end() ? nullptr : &it->second;
}

const std::string* ModelIconSource::sampleSymbol(const std::string& id) const {
  const auto it = model_.sampleSymbols().find(id);
  return it == model_.sampleSymbols().end() ? nullptr : &it->second;
}

bool ModelIconSource::isSample() const { return model_.isSample(); }

void ModelIconSource::requestIcon(const std::string& id) const {
  // Asked while painting: the model records the request after the paint is done.
  QPointer<AppModel> model(const_cast<AppModel*>(&model_));
  // The zero-delay timer runs the request from the event loop after painting ends; the QPointer
  // turns it into nothing if the model is gone by then.
  QTimer::singleShot(0, model, [model, id] {
    if (model) model->requestIcon(id);
  });
}

}  // namespace gridloom
