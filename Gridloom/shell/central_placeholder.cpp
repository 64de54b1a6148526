#include "Gridloom/shell/central_placeholder.h"

#include <QPainter>
#include <QPointer>
#include <QStackedWidget>

#include "Gridloom/editor/editor_view.h"
#include "Gridloom/flows/root_view.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/phone_geometry.h"
#include "Gridloom/style/theme.h"
#include "layout/brand.h"

namespace gridloom {

namespace {

class Placeholder : public QWidget {
 public:
  Placeholder(AppModel& model, QWidget* parent) : QWidget(parent), model_(&model) {
    setObjectName(QStringLiteral("centralPlaceholder"));
    for (auto signal : {&AppModel::modeChanged, &AppModel::draftChanged})
      connect(&model, signal, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = systemColorScheme();
    p.fillRect(rect(), Theme::stageTop.resolve(scheme));
    if (model_ && model_->mode() == AppMode::editor && model_->draft()) {
      const PhoneGeometry geometry(model_->deviceProfile());
      const QSizeF body = geometry.bodySize();
      const double scale = std::min(1.0, (height() - 80) / body.height());
      p.translate((width() - body.width() * scale) / 2, (height() - body.height() * scale) / 2);
      DrawContext ctx;
      ctx.scheme = scheme;
      drawPhone(p, geometry, scale, ctx);
      return;
    }
    p.setPen(Theme::ink.resolve(scheme));
    p.setFont(gridloom::font(Theme::display, this));
    p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(Brand::displayName.data(), Brand::displayName.size()));
  }

 private:
  QPointer<AppModel> model_;
};

}  // namespace

// The root view: welcome, connect or the editor, as the model's mode says.
QWidget* makeCentralView(AppModel& model, QWidget* parent) {
  return new RootView(model, [&model](QWidget* p) { return new EditorView(model, EditorHooks{}, nullptr, p); }, parent);
}

}  // namespace gridloom
