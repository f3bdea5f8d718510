// Handlers of the main window whose work comes with the connect sequence,
// the program list and the download launch; each moves to its own source.
#include "client/Main.h"

void TMainForm::btnDownloadClick() {}
