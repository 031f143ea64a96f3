// Symbol export of the host function library and of plug-in entry points.
//
// SYSFUNCS_API marks the host's classes and functions. On ELF they keep default visibility in every
// translation unit that sees them, while plug-ins are built with hidden visibility: a plug-in then
// refers to the host library's own vtables and type information, so the run-time type check of the
// function object works across the library boundary. On Windows the library exports them (and their
// type information) while it is built and everything else imports them from SysFuncs.dll.
//
// PLUGIN_ENTRY declares a plug-in's entry point: C linkage, so the name stays plain, and exported.
#pragma once

#if defined(_WIN32)
#if defined(SYSFUNCS_BUILDING)
#define SYSFUNCS_API __declspec(dllexport)
#else
#define SYSFUNCS_API __declspec(dllimport)
#endif
#define PLUGIN_ENTRY extern "C" __declspec(dllexport)
#elif defined(__GNUC__) || defined(__clang__)
#define SYSFUNCS_API __attribute__((visibility("default")))
#define PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))
#else
#define SYSFUNCS_API
#define PLUGIN_ENTRY extern "C"
#endif
