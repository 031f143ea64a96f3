// The supervising process of barhost (Watch.h): it starts the worker, which does barhost's work, and
// watches it until it ends.
#pragma once

// Call in main before anything starts a thread or loads the plug-in. Returns in the worker, with the
// watch state set (Watched()).
// The supervisor never returns: it ends with the worker's status when the worker ended on purpose,
// and otherwise, after one line on stderr that names the plug-in, the input and what happened, with
// every temporary of the worker removed, with status 3 (or as the worker was ended, when no plug-in
// was loaded). A stop signal sent to the supervisor is passed on to the worker; when a plug-in call
// does not return within a second of it, or within the --timeout of a call, the worker is ended.
// Where no supervisor can be started, barhost runs on unsupervised (as before).
void RunSupervised();
