// barhost's exit status, as --help lists it.
#pragma once

enum ExitCode : int {
    ExitOk = 0,
    ExitBadInput = 1,      // an input could not be read or is not valid CSV bars
    ExitUsage = 2,         // the command line is wrong
    ExitPlugin = 3,        // the plug-in could not be loaded, or failed while computing
    ExitOutput = 4,        // an output file could not be written
    ExitReaderGone = 141,  // standard output's reader went away (128 + SIGPIPE, as a shell shows it)
};
