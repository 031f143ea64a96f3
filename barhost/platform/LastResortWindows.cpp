#include "platform/LastResort.h"
#include "platform/TemporaryNames.h"
#include "platform/Watch.h"
#include "platform/Windows.h"

#include <cstdio>

namespace {

LONG WINAPI OnUnhandledCrash(EXCEPTION_POINTERS* exception) {
    if (const WatchState* state = Watched(); state != nullptr && state->PluginLoaded.load() != 0) {
        // A thread of the plug-in's own may have crashed as well as one of barhost's: the supervisor
        // says which plug-in and input, from the exception code as the status.
        ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    }
    // No allocation: the heap may be what broke.
    char line[160];
    const int length = std::snprintf(line, sizeof line,
                                     "barhost: internal error (unhandled exception 0x%08lX at address %p); "
                                     "nothing more was written\n",
                                     static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                                     exception->ExceptionRecord->ExceptionAddress);
    DWORD put = 0;
    if (length > 0) {
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &put, nullptr);
    }
    RemoveTemporaries();
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void ReportUnhandledCrashes() {
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetUnhandledExceptionFilter(OnUnhandledCrash);
}
