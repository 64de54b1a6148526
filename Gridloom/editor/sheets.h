#pragma once
// The editor's sheets: new folder, move, save profile, profile report and find. Each keeps its edits locally and
// commits through one model operation; closing it in any way clears the model property that presented it. While
// open, each follows the model: it closes when its property is cleared or replaced elsewhere, and the lists it
// shows are rebuilt when the draft changes.
#include <QDialog>
#include <functional>
#include <optional>

#include "Gridloom/editor/editor_rules.h"

#include "Gridloom/model/app_model.h"

class QLineEdit;
class QPushButton;
class QComboBox;
class QVBoxLayout;
class QHBoxLayout;

namespace gridloom {

class EditorSheet : public QDialog {
  Q_OBJECT
 public:
  EditorSheet(QWidget* parent, int width);

 protected:
  QVBoxLayout* stack() const { return stack_; }
  void addTitle(const QString& title);
  void addBody(const QString& text, bool secondary = true);
  // A row of a flexible space and the buttons; texts shown with "&" as itself.
  QPushButton* addButton(const QString& text, bool isDefault, bool isCancel);
  void finishButtons();
  // Makes the sheet as tall as its content at its fixed width: growing or shrinking never spreads the rows apart.
  void fitHeight();
  // Closes the sheet once `stillWanted` turns false after `changed`: the model no longer asks for this sheet.
  template <class Signal>
  void closeWhenDropped(AppModel& model, Signal changed, std::function<bool()> stillWanted) {
    connect(&model, changed, this, [this, stillWanted = std::move(stillWanted)] {
      if (!dropped_ && !stillWanted()) {
        dropped_ = true;
        reject();
      }
    });
  }

 private:
  QVBoxLayout* stack_;
  QHBoxLayout* buttons_ = nullptr;
  bool dropped_ = false;
};

class CreateFolderSheet : public EditorSheet {
  Q_OBJECT
 public:
  CreateFolderSheet(AppModel& model, FolderDraft draft, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  void create();

 private:
  AppModel& model_;
  FolderDraft draft_;
  QLineEdit* name_;
};

class MoveSheet : public EditorSheet {
  Q_OBJECT
 public:
  MoveSheet(AppModel& model, MoveRequest request, QWidget* parent = nullptr);
  QComboBox* picker() const { return picker_; }
  QPushButton* moveButton() const { return move_; }
  // The list as shown: rebuilt whenever the draft changes.
  const std::vector<Destination>& destinations() const { return destinations_; }
  void commit();

 private:
  // Rebuilds the list from the model, keeping the chosen destination selected; when it is gone nothing is
  // selected and Move waits for a new choice.
  void rebuild();
  AppModel& model_;
  MoveRequest request_;
  std::vector<Destination> destinations_;
  std::optional<Destination> chosen_;
  QWidget* pickerRow_;
  QWidget* noFolders_;
  QComboBox* picker_;
  QPushButton* move_;
};

class SaveProfileSheet : public EditorSheet {
  Q_OBJECT
 public:
  explicit SaveProfileSheet(AppModel& model, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  QPushButton* saveButton() const { return save_; }
  void save();

 private:
  AppModel& model_;
  QLineEdit* name_;
  QPushButton* save_;
};

class ProfileReportSheet : public EditorSheet {
  Q_OBJECT
 public:
  ProfileReportSheet(const ProfileReport& report, QWidget* parent = nullptr);
  // The model's report, followed: the sheet closes when the report is cleared or replaced.
  explicit ProfileReportSheet(AppModel& model, QWidget* parent = nullptr);
};

class FindSheet : public EditorSheet {
  Q_OBJECT
 public:
  explicit FindSheet(AppModel& model, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  int rowCount() const;
  void submit();

 private:
  void refresh();
  AppModel& model_;
  QLineEdit* field_;
  QWidget* results_;
};

}  // namespace gridloom
