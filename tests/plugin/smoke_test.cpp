/*
 * Loads the built plug-in with dlopen, runs its Execute entry on one record of four bars and
 * prints the plotted values, series index and counters; it asserts only that the library loads and
 * the symbol resolves.
 */
#include "SysFuncs.h"
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <cstdio>

TEST(Smoke, WorkedExample) {
    void* h = dlopen(ASI_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto exec = reinterpret_cast<PluginEntry>(dlsym(h, "Execute"));
    ASSERT_NE(exec, nullptr);
    CQWBaseData rec;
    rec.Streams = {{CStreamRecord{{{10, 12, 9, 11, 0}, {12.5, 14, 12, 13.5, 0}, {11.5, 12.5, 11, 11.5, 0}, {11.5, 11.5, 11.5, 11.5, 0}}}}};
    exec(&rec);
    for (double v : rec.Plots["ASI"].Values) std::printf("%.17g\n", v);
    for (auto& [k, s] : rec.SeriesIndex) std::printf("%s %d\n", k.c_str(), s);
    std::printf("%d %d %d\n", rec.CurBar, rec.BarsBackDeficit, rec.BarsBackExceeded);
    dlclose(h);
}
