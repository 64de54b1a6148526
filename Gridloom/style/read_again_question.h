#pragma once
// The one question asked before Read Again replaces a draft that has unapplied changes.
#include <QWidget>

namespace gridloom {

// Window-modal over `parent`; Cancel is the default. True when the user chose Read Again.
bool askBeforeReadAgain(QWidget* parent);

}  // namespace gridloom
