// A shared object that loads but exports no Execute.
#include "SysFuncsExport.h"

PLUGIN_ENTRY int Compute(int x) { return x + 1; }
