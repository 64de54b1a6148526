/*
 * Builds the settings dialog and its parts. The constructor walks a table of five tabs, calling
 * one member per tab to build its page and keeping each tab's symbol so the icons can be redrawn
 * in the new ink whenever the appearance changes. Most panes come from `pane`, which wraps a
 * single Section; the label, icon and button helpers keep text plain and colours tied to the
 * current scheme. The panes reach the rest of the application only through the stored
 * SettingsActions. CommandBlock copies its text and times the "Copied" look through a Scheduler,
 * and two free functions find the desktop's region settings program and the notices file.
 */
#include "Gridloom/window/settings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/mnemonic_text.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

namespace {

// Resolved against the scheme in force at the moment of the call, so a repaint always picks up the
// current light or dark value.
QColor color(const AdaptiveColor& c) { return c.resolve(systemColorScheme()); }

// Keeps the alpha that QColor::name() would drop, written as a fraction to three places: an alpha
// of 128 gives "0.502".
QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// Plain text stops catalogue strings from being read as rich text. Without `ink` the label keeps
// its palette's default text colour; with it, the WindowText role is handed to followTokenColours.
QLabel* label(const QString& s, const FontToken& token, const AdaptiveColor* ink = nullptr, bool wrap = true) {
  auto* l = new QLabel(s);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(wrap);
  l->setFont(font(token));
  if (ink) followTokenColours(l, {{QPalette::WindowText, *ink}});
  return l;
}

// Returns an empty icon for an unmapped symbol. Otherwise it paints a 1x and a 2x pixmap, each
// with its device pixel ratio set, so both cover `side` logical pixels: side 16 gives 16×16 and
// 32×32 real pixels. The painter is ended before each pixmap is added.
QIcon symbolIcon(std::string_view name, const QColor& tint, int side = 16) {
  if (!isSymbolMapped(name)) return {};
  QIcon icon;
  for (const int scale : {1, 2}) {
    QPixmap pixmap(side * scale, side * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    drawSymbol(p, name, QRectF(0, 0, side, side), tint);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// The application's push-button look: primary (white on the accent gradient) or secondary (ink on the surface).
void restyleButton(QPushButton* b, ColorScheme s) {
  // The "primary" property is written by styleButton before it calls this function, so a restyle
  // always uses the latest choice.
  if (b->property("primary").toBool()) {
    b->setStyleSheet(QStringLiteral("QPushButton{color:white;border:none;border-radius:6px;padding:3px 10px;"
                                    "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,stop:1 %2);}")
                         .arg(Theme::accentTop.resolve(s).name(), Theme::accentBottom.resolve(s).name()));
  } else {
    b->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:1px solid %3;border-radius:6px;"
                                    "padding:3px 10px;}QPushButton:hover{background:%4;}"
                                    "QPushButton:disabled{color:%5;}")
                         .arg(Theme::ink.resolve(s).name(), Theme::surface.resolve(s).name(),
                              rgba(Theme::hairline.resolve(s)), Theme::surfaceHover.resolve(s).name(),
                              Theme::inkTertiary.resolve(s).name()));
  }
}

void styleButton(QPushButton* b, bool primary, const FontToken& token = Theme::button) {
  b->setFont(font(token));
  b->setCursor(Qt::PointingHandCursor);
  b->setProperty("primary", primary);
  // A second call on the same button only restyles it with the current scheme; the
  // "followsAppearance" flag keeps a second appearance callback from being registered.
  if (b->property("followsAppearance").toBool()) return restyleButton(b, systemColorScheme());
  b->setProperty("followsAppearance", true);
  followAppearance(b, [b](ColorScheme s) { restyleButton(b, s); });
}

// One grouped section: its rows on the surface colour, in a rounded frame with a hairline edge.
class Section : public QWidget {
 public:
  explicit Section(QWidget* parent = nullptr) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(14, 12, 14, 12);
    layout_->setSpacing(10);
  }
  void add(QWidget* row) { layout_->addWidget(row); }
  void add(QLayout* row) { layout_->addLayout(row); }

 protected:
  // The half-pixel inset puts the 1-pixel hairline on pixel centres, fully inside the widget.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(Theme::hairline), 1));
    p.setBrush(color(Theme::surface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  QVBoxLayout* layout_;
};

// The command text: monospaced, selectable, on the muted fill with a hairline edge inside its rounded frame.
class CommandText : public QLabel {
 public:
  // Word wrap lets a long command break across lines within the pane's width instead of widening
  // the fixed frame.
  explicit CommandText(const QString& s) : QLabel(s) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    setFont(mono);
    setContentsMargins(8, 8, 8, 8);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(true);
  }

 protected:
  // The inner scope ends this painter before QLabel::paintEvent opens its own on the same widget,
  // since a widget cannot have two active painters at once.
  void paintEvent(QPaintEvent* e) override {
    {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(color(Theme::surfaceMuted));
      p.drawRoundedRect(QRectF(rect()), 7, 7);
      // Stroked inside the edge: the path is inset by half the line width.
      p.setPen(QPen(color(Theme::hairline), 0.5));
      p.setBrush(Qt::NoBrush);
      // A radius of 6.75 (7 less the 0.25 inset) keeps the stroke concentric with the fill drawn
      // above.
      p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 6.75, 6.75);
    }
    QLabel::paintEvent(e);
  }
};

// `fill` adds the rows; the trailing stretch keeps the section at the top of the page however tall
// the tab is.
QWidget* pane(const std::function<void(Section&)>& fill) {
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(20, 16, 20, 16);
  auto* section = new Section;
  fill(*section);
  outer->addWidget(section);
  outer->addStretch();
  return page;
}

}  // namespace

// These names become the pages' object names and are what settingsTabFromString matches. The
// return after the switch covers values outside the enum.
QString toString(SettingsTab tab) {
  switch (tab) {
    case SettingsTab::usage: return QStringLiteral("usage");
    case SettingsTab::assistants: return QStringLiteral("assistants");
    case SettingsTab::updates: return QStringLiteral("updates");
    case SettingsTab::language: return QStringLiteral("language");
    case SettingsTab::licences: return QStringLiteral("licences");
  }
  return QStringLiteral("usage");
}

// Exact, case-sensitive match against each tab's name: "Usage" or an empty string gives nullopt.
std::optional<SettingsTab> settingsTabFromString(const QString& s) {
  for (SettingsTab tab : allSettingsTabs)
    if (toString(tab) == s) return tab;
  return std::nullopt;
}

CommandBlock::CommandBlock(const QString& title, const QString& hint, const QString& command, QWidget* parent,
                           std::shared_ptr<Scheduler> scheduler)
    : QWidget(parent), text_(command), scheduler_(scheduler ? std::move(scheduler) : QtScheduler::shared()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* row = new QHBoxLayout;
  row->addWidget(label(title, Theme::headline, nullptr, false));
  row->addStretch();
  copyButton_ = new ChromeButton(AppButtonKind::secondary);
  copyButton_->setControlSize(ControlSize::small);
  copyButton_->setObjectName(QStringLiteral("copy"));
  row->addWidget(copyButton_);
  column->addLayout(row);
  column->addWidget(label(hint, Theme::caption, &Theme::inkSecondary));
  column->addWidget(new CommandText(command));
  connect(copyButton_, &QAbstractButton::clicked, this, &CommandBlock::copy);
  // Sets the initial secondary look, the "Copy" text and the symbol on the button.
  setCopied(false);
}

// The clipboard is cleared first, then given the command text.
void CommandBlock::copy() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text_);
  setCopied(true);
  // Starts again: "Copied" stays until 2 s after the last click.
  reset_.cancel();
  // Replacing the handle restarts the wait. For example, clicks at 0 s and 1.5 s keep "Copied"
  // showing until 3.5 s.
  reset_ = scheduler_->schedule(Scheduler::Duration{copiedMilliseconds}, this, [this] { resetCopied(); });
}

// Cancelling here as well means a direct call to this public slot also stops a timer that is still
// pending.
void CommandBlock::resetCopied() {
  reset_.cancel();
  setCopied(false);
}

void CommandBlock::setCopied(bool copied) {
  copied_ = copied;
  // The two looks cross-fade: the quick spring, or a short ease-out with reduce motion on.
  copyButton_->changeLook(copied ? AppButtonKind::primary : AppButtonKind::secondary,
                          catalogue::text(copied ? "common.copied" : "common.copy"), copied ? "checkmark" : "doc.on.doc",
                          Theme::press(reduceMotionEnabled()));
}

SettingsWindow::SettingsWindow(SettingsActions actions, QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("settings"));
  setWindowTitle(catalogue::text("settings.title"));
  setFont(gridloom::font(Theme::body));
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  // Together with SetFixedSize on the layout, this makes the dialog exactly as large as the 720 ×
  // 460 tab widget.
  tabs_->setFixedSize(tabWidth, tabHeight);
  // The rows follow the enum's order, so tab index equals enum value; tab() and setTab depend on
  // this.
  const struct {
    SettingsTab tab;
    const char* key;
    std::string_view symbol;
    QWidget* (SettingsWindow::*make)();
  } table[] = {
      {SettingsTab::usage, "settings.usage", "chart.bar.doc.horizontal", &SettingsWindow::usagePane},
      {SettingsTab::assistants, "settings.assistants", "text.bubble", &SettingsWindow::assistantsPane},
      {SettingsTab::updates, "settings.updates", "arrow.down.circle", &SettingsWindow::updatesPane},
      {SettingsTab::language, "settings.language", "globe", &SettingsWindow::languagePane},
      {SettingsTab::licences, "settings.licences", "doc.text", &SettingsWindow::licencesPane},
  };
  std::vector<std::string_view> symbols;
  for (const auto& t : table) {
    QWidget* page = (this->*t.make)();
    page->setObjectName(toString(t.tab));
    tabs_->addTab(page, withoutMnemonics(catalogue::text(t.key)));
    symbols.push_back(t.symbol);
  }
  // The symbols vector is copied into the lambda because the local vector goes away when the
  // constructor returns. Every tab icon is rebuilt in the scheme's ink.
  followAppearance(tabs_, [tabs = tabs_, symbols](ColorScheme scheme) {
    for (int i = 0; i < int(symbols.size()); ++i) tabs->setTabIcon(i, symbolIcon(symbols[size_t(i)], Theme::ink.resolve(scheme)));
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_, 0, Qt::AlignCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setTab(SettingsTab::usage);
}

// max(0, …) maps the index -1, which means no current tab, to the first tab.
SettingsTab SettingsWindow::tab() const { return allSettingsTabs[std::max(0, tabs_->currentIndex())]; }

void SettingsWindow::setTab(SettingsTab tab) { tabs_->setCurrentIndex(static_cast<int>(tab)); }

QWidget* SettingsWindow::usagePane() {
  // The checkmark is visible only if a pixmap is already set at this point; an unmapped
  // "checkmark" symbol leaves it hidden.
  return pane([this](Section& s) {
    s.add(label(catalogue::text("usage.settings.body"), Theme::body));
    auto* manual = new QHBoxLayout;
    auto* mark = new QLabel;
    followAppearance(mark, [mark](ColorScheme scheme) {
      mark->setPixmap(symbolIcon("checkmark", Theme::accent.resolve(scheme), 13).pixmap(13, 13));
    });
    mark->setVisible(!mark->pixmap().isNull());
    manual->addWidget(mark);
    manual->addWidget(label(catalogue::text("usage.settings.manual"), Theme::body, &Theme::accent, false));
    manual->addStretch();
    s.add(manual);
    // Always off: Screen Time is not offered in any configuration of this build.
    auto* screenTime = new QCheckBox(withoutMnemonics(catalogue::text("usage.screenTimeToggle")));
    screenTime->setObjectName(QStringLiteral("screenTime"));
    screenTime->setChecked(false);
    screenTime->setEnabled(actions_.screenTimeAvailable);
    // Any toggle snaps the box back to unchecked. The signal blocker keeps that setChecked(false)
    // from emitting toggled again and re-entering this handler.
    connect(screenTime, &QCheckBox::toggled, screenTime, [screenTime] {
      const QSignalBlocker block(screenTime);
      screenTime->setChecked(false);
    });
    s.add(screenTime);
    s.add(label(catalogue::text("usage.screenTimeNote"), Theme::caption, &Theme::inkSecondary));
  });
}

QWidget* SettingsWindow::assistantsPane() {
  // Taller than the fixed frame once a long helper path wraps: the pane scrolls rather than squeeze the snippets.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  scroll->setWidget(page);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(20, 16, 20, 16);
  outer->setSpacing(12);

  auto* first = new Section;
  auto* toggle = new QCheckBox(withoutMnemonics(catalogue::text("assistants.toggle")));
  toggle->setObjectName(QStringLiteral("assistantsToggle"));
  // The stored value, false when absent, only seeds the box. Setting it here emits toggled before
  // the connection below exists.
  toggle->setChecked(QSettings().value(QStringLiteral("aiAssistantsEnabled"), false).toBool());
  // Only changes made here are reported; the value found when the pane opens is not.
  connect(toggle, &QCheckBox::toggled, this, [this](bool on) {
    // The setting is saved before the callback runs, so a listener that rereads QSettings sees the
    // new value.
    QSettings().setValue(QStringLiteral("aiAssistantsEnabled"), on);
    if (actions_.assistantsChanged) actions_.assistantsChanged(on);
  });
  first->add(toggle);
  outer->addWidget(first);
  outer->addWidget(label(catalogue::text("assistants.privacy"), Theme::caption, &Theme::inkSecondary));

  auto* second = new Section;
  // Both snippets are built from the helper program's path held in the actions.
  second->add(new CommandBlock(catalogue::text("assistants.claudeCode"), catalogue::text("assistants.claudeCode.hint"),
                               catalogue::assistantAddCommand(actions_.helperPath)));
  outer->addWidget(second);
  auto* third = new Section;
  third->add(new CommandBlock(catalogue::text("assistants.claudeDesktop"), catalogue::text("assistants.claudeDesktop.hint"),
                              catalogue::assistantConfigSnippet(actions_.helperPath)));
  outer->addWidget(third);
  outer->addStretch();
  return scroll;
}

QWidget* SettingsWindow::updatesPane() {
  return pane([this](Section& s) {
    s.add(label(catalogue::text("updates.version", {actions_.version}), Theme::headline));
    s.add(label(catalogue::text("updates.body"), Theme::body, &Theme::inkSecondary));
    auto* row = new QHBoxLayout;
    auto* check = new QPushButton(withoutMnemonics(catalogue::text("updates.check")));
    check->setObjectName(QStringLiteral("checkForUpdates"));
    styleButton(check, false);
    connect(check, &QPushButton::clicked, this, [this] {
      if (actions_.checkForUpdates) actions_.checkForUpdates();
    });
    row->addWidget(check);
    row->addStretch();
    s.add(row);
    auto* status = label({}, Theme::callout, &Theme::inkSecondary);
    status->setObjectName(QStringLiteral("updateStatus"));
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    s.add(status);
    // The callback is copied into `show`, which sets the text and hides the line while it is
    // empty. Passing `status` as the receiver ties the watch to the label's lifetime, and the
    // first call shows the current status at once.
    if (const auto text = actions_.updateStatus) {
      const auto show = [status, text] {
        status->setText(text());
        status->setVisible(!status->text().isEmpty());
      };
      if (actions_.watchUpdateStatus) actions_.watchUpdateStatus(status, show);
      show();
    } else {
      status->hide();
    }
  });
}

QWidget* SettingsWindow::languagePane() {
  return pane([this](Section& s) {
    auto* row = new QHBoxLayout;
    row->addWidget(label(catalogue::text("settings.language"), Theme::body, nullptr, false));
    row->addStretch();
    row->addWidget(label(catalogue::text("language.system"), Theme::body, &Theme::inkSecondary, false));
    s.add(row);
    s.add(label(catalogue::text("language.body"), Theme::body, &Theme::inkSecondary));
    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(withoutMnemonics(catalogue::text("language.open")));
    open->setObjectName(QStringLiteral("openLanguage"));
    styleButton(open, false);
    // The button is disabled when there is no callback; the click handler checks again before
    // calling.
    open->setEnabled(static_cast<bool>(actions_.openRegionSettings));
    connect(open, &QPushButton::clicked, this, [this] {
      if (actions_.openRegionSettings) actions_.openRegionSettings();
    });
    buttons->addWidget(open);
    buttons->addStretch();
    s.add(buttons);
  });
}

QWidget* SettingsWindow::licencesPane() {
  return pane([this](Section& s) {
    s.add(label(catalogue::text("licences.body"), Theme::body));
    if (!actions_.noticesFile.isEmpty()) {
      auto* row = new QHBoxLayout;
      auto* open = new QPushButton(withoutMnemonics(catalogue::text("licences.open")));
      open->setObjectName(QStringLiteral("showLicences"));
      styleButton(open, false);
      const QString file = actions_.noticesFile;
      // The path is captured by value, so the slot needs nothing from the window.
      connect(open, &QPushButton::clicked, this, [file] { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); });
      row->addWidget(open);
      row->addStretch();
      s.add(row);
    } else {
      s.add(label(catalogue::text("licences.missing"), Theme::body, &Theme::inkSecondary));
    }
  });
}

// Programs are tried in the listed order and the first one `findProgram` locates wins. Its full
// path replaces the bare name: if only kcmshell6 is found, the result is that path with
// "kcm_regionandlang". If none is found, the result is nullopt.
std::optional<ProgramCall> regionSettingsCall(const std::function<QString(const QString&)>& findProgram) {
  const ProgramCall known[] = {
      {QStringLiteral("gnome-control-center"), {QStringLiteral("region")}},
      {QStringLiteral("systemsettings"), {QStringLiteral("kcm_regionandlang")}},
      {QStringLiteral("kcmshell6"), {QStringLiteral("kcm_regionandlang")}},
      {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_regionandlang")}},
      {QStringLiteral("cinnamon-settings"), {QStringLiteral("region")}},
  };
  for (const ProgramCall& call : known) {
    const QString path = findProgram(call.program);
    if (!path.isEmpty()) return ProgramCall{path, call.arguments};
  }
  return std::nullopt;
}

QString findNoticesFile(const QString& applicationFolder) {
  const QDir dir(applicationFolder);
  // The shared-data location one level above the application folder is tried before the
  // application folder itself.
  for (const QString& candidate :
       {dir.filePath(QStringLiteral("../share/gridloom/ThirdPartyNotices")), dir.filePath(QStringLiteral("ThirdPartyNotices"))}) {
    // isFile rejects directories and missing paths. cleanPath removes the "..": "/opt/gl/bin"
    // gives "/opt/gl/share/gridloom/ThirdPartyNotices".
    if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
  }
  return {};
}

}  // namespace gridloom
