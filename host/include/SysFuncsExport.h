// Symbol visibility of the host function library.
//
// Plug-ins are built with hidden visibility. The host's classes keep default visibility in every
// translation unit that sees them, so a plug-in refers to the host library's own vtables and type
// information: the run-time type check of the function object then works across the library boundary.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define SYSFUNCS_API __attribute__((visibility("default")))
#else
#define SYSFUNCS_API
#endif
