/* A host for indicator plug-ins behind plain C: load a plug-in, keep a record of bars, compute, read
 * what the plug-in plotted. For languages that reach C++ only through a C interface: JavaScript
 * through the WebAssembly host module (js/), and the foreign-function interfaces of others (C#,
 * Rust, Julia, R) through a native build of the same file.
 *
 * Only plain C types cross this header: no C++ type, and no exception. Each call that can fail
 * returns an AsiStatus; AsiOk is 0. After a failure, AsiLastMessage() tells what went wrong in a
 * sentence a user can act on, until the next failing call of the same thread.
 *
 * Ownership: the caller owns what AsiPluginLoad and AsiRecordCreate hand out and frees it with
 * AsiPluginFree and AsiRecordFree (null is accepted); a record keeps its plug-in loaded, so the two
 * may be freed in any order. Arrays passed in are read during the call only; arrays passed out are
 * the caller's and are written during the call only.
 *
 * Threads: one record is used by one thread at a time. Different records may be computed on
 * different threads at once (a native build; WebAssembly here is single-threaded).
 *
 * Values: a bar the plug-in plotted nothing at reads NaN. NaN and infinite prices go to the plug-in
 * as they are. */
#ifndef ASI_HOST_H
#define ASI_HOST_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Built as a static library; a shared build of it exports these names on ELF and WebAssembly. */
#if defined(_WIN32)
#define ASI_HOST_API
#elif defined(__GNUC__) || defined(__clang__)
#define ASI_HOST_API __attribute__((visibility("default")))
#else
#define ASI_HOST_API
#endif

typedef enum AsiStatus {
    AsiOk = 0,
    /* A null pointer, a count of bars that does not fit, an index past the bars, or an update of a
     * record that has no bar yet. Nothing was changed. */
    AsiInvalidArgument = 1,
    /* The plug-in file could not be loaded, or has no Execute. */
    AsiLoadFailed = 2,
    /* The plug-in threw while it computed, or plotted nothing under the record's plot name. The
     * record is as it was before the call. */
    AsiPluginFailed = 3,
    /* Memory ran out. The record is as it was before the call. */
    AsiOutOfMemory = 4
} AsiStatus;

typedef struct AsiPlugin AsiPlugin;
typedef struct AsiRecord AsiRecord;

/* The message of the last failing call on this thread; "" when none has failed. Valid until the
 * next call on this thread. */
ASI_HOST_API const char* AsiLastMessage(void);

/* Loads the plug-in file at path (UTF-8; a bare file name means the file in the working folder). */
ASI_HOST_API AsiStatus AsiPluginLoad(const char* path, AsiPlugin** plugin);
ASI_HOST_API void AsiPluginFree(AsiPlugin* plugin);

/* The values of count bars (open[i], high[i], low[i], close[i]) in one Execute call on a record of
 * its own, written to values[0 .. count). The values of plot plotName. */
ASI_HOST_API AsiStatus AsiCompute(const AsiPlugin* plugin, const char* plotName, const double* open,
                                  const double* high, const double* low, const double* close, size_t count,
                                  double* values);

/* A record with no bars, whose values are those the plug-in plots under plotName. It keeps its
 * bars, the plug-in's series and the plots between calls, as a charting host keeps them. */
ASI_HOST_API AsiStatus AsiRecordCreate(const AsiPlugin* plugin, const char* plotName, AsiRecord** record);
ASI_HOST_API void AsiRecordFree(AsiRecord* record);

/* The number of bars. */
ASI_HOST_API size_t AsiRecordBarCount(const AsiRecord* record);

/* Appends count bars and computes them; the record's other bars are not computed again. On failure
 * the new bars go and the record is as it was. Appending never moves a bar of a long history on
 * every call: the record keeps room ahead, as a live host does. */
ASI_HOST_API AsiStatus AsiRecordExtend(AsiRecord* record, const double* open, const double* high,
                                       const double* low, const double* close, size_t count);

/* Appends one bar, computes it and writes its value to *value (value may be null). */
ASI_HOST_API AsiStatus AsiRecordAppend(AsiRecord* record, double open, double high, double low, double close,
                                       double* value);

/* Replaces the last bar (the forming bar of a live feed) and computes it again; its value to *value
 * (value may be null). The bar is first rewound out of every series and the plot, so that any
 * sequence of appends and updates ends bit for bit where one computation of the final bars ends.
 * On failure the bar keeps its former prices and value. */
ASI_HOST_API AsiStatus AsiRecordUpdate(AsiRecord* record, double open, double high, double low, double close,
                                       double* value);

/* Replaces count bars from bar first on, which must exist, without computing anything: call
 * AsiRecordComputeFrom(record, first) next. Until then their values are those computed before. */
ASI_HOST_API AsiStatus AsiRecordSetBars(AsiRecord* record, size_t first, const double* open,
                                        const double* high, const double* low, const double* close,
                                        size_t count);

/* Computes every bar from first to the last again, after rewinding the record to the bars before
 * first; first may equal the bar count (nothing is computed). */
ASI_HOST_API AsiStatus AsiRecordComputeFrom(AsiRecord* record, size_t first);

/* Copies the values of bars first .. first + count - 1, which must exist, to values. */
ASI_HOST_API AsiStatus AsiRecordCopyValues(const AsiRecord* record, size_t first, size_t count,
                                           double* values);

#ifdef __cplusplus
}
#endif

#endif
