/* The host's C surface from plain C, as another language's foreign-function interface sees it: the
 * header compiles as C, the built plug-in computes the worked values through compute and through a
 * live record (appends, an update, extend) bit for bit alike, and failures come back as statuses
 * with a message. Exit status 0 when all holds; each failure is printed.
 *   host_capi_test PLUGIN */
#include "AsiHost.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(int condition, const char* what) {
    if (!condition) {
        ++failures;
        printf("FAIL: %s (last message: %s)\n", what, AsiLastMessage());
    }
}

static int same_bits(const double* a, const double* b, size_t count) {
    return memcmp(a, b, count * sizeof(double)) == 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: host_capi_test PLUGIN\n");
        return 2;
    }
    /* Three rising bars, and the values the plug-in gives them (the native and the WebAssembly build
     * alike): 13.23529411764706, 61.76470588235294, 110.29411764705883. */
    const double open[] = {10, 11, 12}, high[] = {11, 12, 13}, low[] = {9, 10, 11},
                 close[] = {10.5, 11.5, 12.5};
    const double expected[] = {0x1.a787878787879p+3, 0x1.ee1e1e1e1e1e2p+5, 0x1.b92d2d2d2d2d3p+6};
    double values[3] = {0};
    AsiPlugin* plugin = NULL;
    AsiRecord* record = NULL;

    check(AsiPluginLoad(NULL, &plugin) == AsiInvalidArgument, "a null path is an invalid argument");
    check(strstr(AsiLastMessage(), "AsiPluginLoad needs a path") != NULL, "the message names the call");
    check(AsiPluginLoad("/nonexistent/ASI.so", &plugin) == AsiLoadFailed && plugin == NULL,
          "a file that is not there does not load");
    check(strstr(AsiLastMessage(), "/nonexistent/ASI.so") != NULL, "the message names the file");

    if (AsiPluginLoad(argv[1], &plugin) != AsiOk) {
        printf("FAIL: the plug-in %s does not load: %s\n", argv[1], AsiLastMessage());
        return 1;
    }
    check(AsiCompute(plugin, "ASI", open, high, low, close, 3, values) == AsiOk, "compute");
    check(same_bits(values, expected, 3), "compute gives the worked values bit for bit");
    check(AsiCompute(plugin, "NotThePlot", open, high, low, close, 3, values) == AsiPluginFailed,
          "a plot name the plug-in does not plot is a plug-in failure");
    check(strstr(AsiLastMessage(), "plotted no 'NotThePlot' (it plotted 'ASI')") != NULL,
          "naming what it plotted");

    check(AsiRecordCreate(plugin, "ASI", &record) == AsiOk, "a record");
    check(AsiRecordUpdate(record, 1, 2, 0, 1, NULL) == AsiInvalidArgument, "no update before the first bar");
    double value = 0;
    check(AsiRecordAppend(record, open[0], high[0], low[0], close[0], &value) == AsiOk &&
              value == expected[0],
          "append");
    check(AsiRecordAppend(record, 1, 100, 0.5, 50, &value) == AsiOk, "append a wrong second bar");
    check(AsiRecordUpdate(record, open[1], high[1], low[1], close[1], &value) == AsiOk, "update it");
    check(AsiRecordExtend(record, open + 2, high + 2, low + 2, close + 2, 1) == AsiOk, "extend");
    check(AsiRecordBarCount(record) == 3, "three bars");
    check(AsiRecordCopyValues(record, 0, 3, values) == AsiOk && same_bits(values, expected, 3),
          "the live record ends where compute ends");
    check(AsiRecordCopyValues(record, 2, 2, values) == AsiInvalidArgument, "no values past the bars");

    const double revised = 12.75;
    check(AsiRecordSetBars(record, 2, open + 2, high + 2, low + 2, &revised, 1) == AsiOk, "set the last bar");
    check(AsiRecordComputeFrom(record, 2) == AsiOk, "compute it again");
    check(AsiRecordCopyValues(record, 2, 1, values) == AsiOk && !isnan(values[0]) && values[0] != expected[2],
          "its value follows the new close");

    AsiRecordFree(record);
    AsiPluginFree(plugin);
    AsiRecordFree(NULL);
    AsiPluginFree(NULL);
    printf("%s\n", failures == 0 ? "all passed" : "failed");
    return failures == 0 ? 0 : 1;
}
