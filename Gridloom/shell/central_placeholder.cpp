#include "Gridloom/shell/central_placeholder.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Gridloom/style/theme.h"
#include "layout/brand.h"

namespace gridloom {

QWidget* makeCentralView(QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("centralPlaceholder"));
  auto* layout = new QVBoxLayout(view);
  auto* title = new QLabel(QString::fromUtf8(Brand::displayName.data(), Brand::displayName.size()), view);
  title->setTextFormat(Qt::PlainText);
  title->setFont(font(Theme::display));
  title->setAlignment(Qt::AlignCenter);
  layout->addStretch();
  layout->addWidget(title);
  layout->addStretch();
  return view;
}

}  // namespace gridloom
