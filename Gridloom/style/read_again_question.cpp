/*
 * Asks in a plain-text, window-modal message box whether to go ahead with Read Again, and reports
 * the choice.
 */
#include "Gridloom/style/read_again_question.h"

#include <QMessageBox>
#include <QPushButton>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/mnemonic_text.h"

namespace gridloom {

bool askBeforeReadAgain(QWidget* parent) {
  QMessageBox box(QMessageBox::Question, catalogue::text("readAgain.confirm.title"),
                  catalogue::text("readAgain.confirm.body"), QMessageBox::Cancel, parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* read = box.addButton(withoutMnemonics(catalogue::text("toolbar.readAgain")), QMessageBox::AcceptRole);
  box.setDefaultButton(QMessageBox::Cancel);
  box.setWindowModality(Qt::WindowModal);
  box.exec();
  // Only the added button counts; Cancel, Escape or closing the box all return false.
  return box.clickedButton() == read;
}

}  // namespace gridloom
