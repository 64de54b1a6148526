#pragma once
// Where the application keeps its files on this computer.
#include <QString>

namespace gridloom {

// $XDG_DATA_HOME/com.vantiro.gridloom (~/.local/share/com.vantiro.gridloom by default). Creates nothing.
QString applicationDataFolder();

// Creates the data folder (mode 0700) when missing and checks that files can be written in it. Empty when all is
// well, else a sentence for the person saying what is wrong.
QString checkDataFolder(const QString& folder);

}  // namespace gridloom
