#pragma once
// What every inspector pane shares: the model, the colour scheme, and a rebuild that replaces the whole content
// whenever a model value it shows changes (the old content goes once the event that changed it is done, so a
// button may change the model from inside its own click).
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "Gridloom/inspector/diff_lines.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/model_icon_source.h"
#include "Gridloom/style/theme.h"

class QVBoxLayout;

namespace gridloom {

class AppModel;

class InspectorPane : public QWidget {
  Q_OBJECT
 public:
  // `scheme` none: the desktop's, followed while the pane shows.
  InspectorPane(AppModel& model, SchemeChoice scheme, QWidget* parent = nullptr);
  ~InspectorPane() override;
  AppModel& model() const { return model_; }
  // What the pane's pieces are made with (they resolve it as they paint), and its value now.
  SchemeChoice schemeChoice() const { return scheme_; }
  ColorScheme scheme() const { return resolveScheme(scheme_); }
  // Builds the content afresh from the model.
  void rebuild();

 protected:
  // Adds the pane's rows to `column`; `host` is their parent.
  virtual void build(QWidget* host, QVBoxLayout* column) = 0;

 private:
  AppModel& model_;
  SchemeChoice scheme_;
  QWidget* content_ = nullptr;
  // Old contents waiting for their deferred deletion: they go with the pane at the latest, while what they
  // animate with (the driver) is surely still there.
  std::vector<QPointer<QWidget>> discarded_;
};

// A text drawn as a link: accent colour, pointing hand.
class LinkButton : public QAbstractButton {
  Q_OBJECT
 public:
  LinkButton(const QString& title, const FontToken& font, SchemeChoice scheme, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FontToken font_;
  SchemeChoice scheme_;
};

// Item names as the model gives them.
NameLookup modelNames(const AppModel& model);
// The flat change lines of the model's difference; their count is the number of changes shown everywhere.
std::vector<QString> diffLines(const AppModel& model);


}  // namespace gridloom
