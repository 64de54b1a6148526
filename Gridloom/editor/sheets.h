#pragma once
// The editor's sheets: new folder, move, save profile, profile report and find. Each keeps its edits locally and
// commits through one model operation; closing it in any way clears the model property that presented it.
#include <QDialog>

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

 private:
  QVBoxLayout* stack_;
  QHBoxLayout* buttons_ = nullptr;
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
  void commit();

 private:
  AppModel& model_;
  MoveRequest request_;
  QComboBox* picker_ = nullptr;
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
