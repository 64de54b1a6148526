#pragma once
// The editor's sidebar: the device header with its support status, the page thumbnails, the saved profiles and the
// short edit history, with "Read Again" pinned at the bottom. Sections are built from CollapsibleSection and
// SidebarRow; the open state of the profiles and history sections lives in the settings.
#include <QPointer>
#include <QSettings>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Gridloom/canvas/drop_registry.h"
#include "Gridloom/editor/editor_hooks.h"
#include "Gridloom/editor/presence.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/style/chrome_buttons.h"

class QVBoxLayout;
class QScrollArea;

namespace gridloom {

// The settings keys of the two sections and their first-launch values.
inline constexpr const char* kProfilesOpenKey = "sidebar.profilesOpen";
inline constexpr const char* kHistoryOpenKey = "sidebar.historyOpen";
bool sectionOpen(QSettings& settings, const char* key);  // profiles: true, history: false when never stored

// One clickable row: symbol, title (one line), optional detail. The owner adds a help tag.
class SidebarRow : public PressableButton {
  Q_OBJECT
 public:
  SidebarRow(std::string symbol, AdaptiveColor tint, QString title, std::optional<QString> detail,
             std::function<void()> action, QWidget* parent = nullptr);
  const QString& title() const { return title_; }
  const std::optional<QString>& detail() const { return detail_; }
  QSize sizeHint() const override { return {200, 28}; }

 private:
  std::string symbol_;
  AdaptiveColor tint_;
  QString title_;
  std::optional<QString> detail_;
};

// A titled section whose content folds away; the owner keeps the open state (getter and setter). The content
// moves in from the top edge while the section grows, fading in, and back out when it closes.
class CollapsibleSection : public QWidget {
  Q_OBJECT
 public:
  CollapsibleSection(QString title, std::function<bool()> isOpen, std::function<void(bool)> setOpen,
                     std::function<void(QVBoxLayout&)> content, QWidget* parent = nullptr,
                     AnimationDriver& driver = AnimationDriver::shared());
  bool isOpen() const { return isOpen_(); }
  QAbstractButton* header() const { return header_; }
  // The content, while open or closing; none once closed.
  QWidget* body() const { return body_; }
  // The height the content takes now (grows and shrinks while it moves).
  int bodySlot() const;
  // Builds the content again from the owner's values (only while open).
  void rebuild();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeBody();
  void dropBody(QWidget* body);
  QString title_;
  std::function<bool()> isOpen_;
  std::function<void(bool)> setOpen_;
  std::function<void(QVBoxLayout&)> content_;
  PressableButton* header_;
  QWidget* clip_;
  QWidget* body_;
  Presence openIn_;
};

class SidebarView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 248;
  SidebarView(AppModel& model, EditorHooks hooks, std::shared_ptr<QSettings> settings = nullptr,
              QWidget* parent = nullptr, AnimationDriver& driver = AnimationDriver::shared());

  CollapsibleSection* profilesSection() const { return profiles_; }
  CollapsibleSection* historySection() const { return history_; }
  QAbstractButton* readAgainButton() const { return readAgain_; }

  // The history action: undo `steps` times, then show the inspector's History tab.
  static void historyAction(AppModel& model, int steps);

  // The page thumbnails shown take drops as their page's header; zones follow the thumbnails until the sidebar
  // goes (it must go before the registry).
  void setDropRegistry(DropRegistry* registry);
  void syncDropZones();
  ~SidebarView() override;

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuildPages();
  void readAgain();
  void removeDropZones();

  AppModel& model_;
  EditorHooks hooks_;
  AnimationDriver& driver_;
  std::shared_ptr<QSettings> settings_;
  QWidget* header_;
  QWidget* pages_;
  CollapsibleSection* profiles_;
  CollapsibleSection* history_;
  ChromeButton* readAgain_;
  QScrollArea* scroll_ = nullptr;
  DropRegistry* registry_ = nullptr;
  std::vector<std::pair<QPointer<QWidget>, int>> thumbs_;  // first page of each thumbnail
  std::vector<FrameKey> zoneKeys_;
  int builtForWidth_ = 0;
};

}  // namespace gridloom
