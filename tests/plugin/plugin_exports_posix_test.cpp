// The plug-in file exposes Execute and nothing else of its own, and a host finds it by plain name.
#include "support/LoadedPlugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names of the symbols the file defines in its dynamic symbol table.
std::vector<std::string> DefinedDynamicSymbols(const std::string& file) {
    const std::string command = "nm -D --defined-only '" + file + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    EXPECT_TRUE(pipe) << command;
    std::vector<std::string> names;
    char line[4096];
    while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace

TEST(PluginFile, DefinesExecuteAloneInItsDynamicSymbolTable) {
    const std::vector<std::string> names = DefinedDynamicSymbols(ASI_PLUGIN_PATH);
    EXPECT_EQ(names, std::vector<std::string>{"Execute"});
}

TEST(PluginFile, IsNamedAfterItsIndicator) {
    const std::string path = ASI_PLUGIN_PATH;
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "ASI.so");
}

TEST(PluginFile, LoadsWithDlopenAndFindsExecuteByPlainName) {
    void* handle = dlopen(ASI_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(handle, "Execute"), nullptr);
    // Nothing of the runtime leaks, under any spelling.
    EXPECT_EQ(dlsym(handle, "ASIBody"), nullptr);
    // ASIBody as libstdc++ and as libc++ mangle it.
    EXPECT_EQ(
        dlsym(handle, "_Z7ASIBodyP12CSysFuncBaseRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
        nullptr);
    EXPECT_EQ(
        dlsym(handle,
              "_Z7ASIBodyP12CSysFuncBaseRKNSt3__112basic_stringIcNS1_11char_traitsIcEENS1_9allocatorIcEEEE"),
        nullptr);
    EXPECT_EQ(dlclose(handle), 0);
}
