// The desktop application's entry.
#include "Gridloom/shell/application.h"

int main(int argc, char* argv[]) { return gridloom::runApplication(argc, argv); }
