// The program's one application object. It is constructed while the program starts, before the entry
// point runs, and so takes the keyboard over from the driver before any window exists.
#include "settings/nimbra_kb_app.h"

CNimbraKBApp theApp;
