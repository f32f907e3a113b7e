#include "ui/vorlend/VorlendApp.h"

wxIMPLEMENT_APP(VorlendApp);
