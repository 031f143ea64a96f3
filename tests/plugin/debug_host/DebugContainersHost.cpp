// A host built with -D_GLIBCXX_DEBUG, as debug builds often are: its record has another layout than
// the plug-in's, and loading the plug-in says so instead of leaving every record refused unseen.
#include "PluginModule.h"

#include <cstdio>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    try {
        CPluginModule::Load(argv[1]);
        std::fputs("loaded a plug-in of another record layout\n", stderr);
        return 1;
    } catch (const std::runtime_error& error) {
        const std::string said = error.what();
        std::fprintf(stderr, "%s\n", said.c_str());
        return said.find("the host is built with -D_GLIBCXX_DEBUG") != std::string::npos ? 0 : 1;
    }
}
