/*
 * Makes VorlendApp the application object the toolkit creates at start.
 */
#include "converter/VorlendApp.h"

wxIMPLEMENT_APP(VorlendApp);
