// What ends barhost when it fails in a way no code of its own caught: a crash outside a guarded
// plug-in call (CrashGuard), that is a fault of barhost itself. It must still say so.
#pragma once

// Call first in main. On POSIX systems the signal that ends the process says it (the shell shows
// "Segmentation fault"), and nothing is added. On Windows, whose own report is a dialog or nothing
// (a bare exit status), the crash writes "barhost: internal error (cause, exception code, address)"
// to stderr, removes every temporary and ends the process with status 3; no error dialog waits.
void ReportUnhandledCrashes();
