#include "src/WritingFailed.h"

#include "src/ExitCodes.h"
#include "src/FileIo.h"

#include <exception>
#include <new>

int WritingFailed(const Job& job, Reporter& reporter) {
    try {
        throw;
    } catch (const ReaderGone&) {
        // As a program killed by SIGPIPE would, but with every temporary removed.
        return ExitReaderGone;
    } catch (const std::bad_alloc&) {
        reporter.Say(job.Name + ": out of memory while writing the results");
        return ExitOutput;
    } catch (const std::exception& error) {
        reporter.Say(error.what());
        return ExitOutput;
    }
}
