#pragma once
// Buttons, check boxes, tabs and menu items read "&" as a keyboard mnemonic; catalogue texts mean the character.
#include <QString>

namespace gridloom {

inline QString withoutMnemonics(QString text) { return text.replace(u'&', QLatin1String("&&")); }

}  // namespace gridloom
