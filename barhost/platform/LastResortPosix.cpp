#include "platform/LastResort.h"

// The default action of the crash signals already names the cause, through the exit status.
void ReportUnhandledCrashes() {}
