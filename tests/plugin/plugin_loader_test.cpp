// The host-side loader on this system (dlopen or LoadLibraryExW): a plug-in file loads and is named
// after its file; every file that cannot serve is refused with its path as given and the system
// loader's own reason.
#include "PluginModule.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(PluginLoader, LoadsThePluginAndNamesItAfterItsFile) {
    const CPluginModule plugin = CPluginModule::Load(ASI_PLUGIN_PATH);
    EXPECT_NE(plugin.Entry(), nullptr);
    EXPECT_EQ(plugin.Name(), "ASI");
    EXPECT_EQ(plugin.Path(), ASI_PLUGIN_PATH);
}

TEST(PluginLoader, RefusesWithThePathAndTheSystemsReason) {
    const struct {
        const char* Name;
        std::string Path;
        std::string Start;  // what the message starts with; a reason follows
    } cases[] = {
        {"a missing file", "no-such-folder/ASI.plugin", "cannot load plug-in no-such-folder/ASI.plugin: "},
        {"a file that is no module", ASI_SOURCE_DIR "/data/ttrc.csv",
         "cannot load plug-in " ASI_SOURCE_DIR "/data/ttrc.csv: "},
        {"a module without Execute", SYSFUNCS_LIBRARY_PATH,
         "plug-in " SYSFUNCS_LIBRARY_PATH " has no Execute: "},
        // Not UTF-8: a name POSIX may hold, and one a Windows host may pass by mistake.
        {"a path that is not UTF-8", "no-such-folder/\xff\xfe.plugin",
         "cannot load plug-in no-such-folder/\xff\xfe.plugin: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            CPluginModule::Load(c.Path);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.substr(0, c.Start.size()), c.Start) << message;
            EXPECT_GT(message.size(), c.Start.size()) << "no reason: " << message;
            // The system's text in full: an insert such as Windows' "%1" filled in, not left over.
            EXPECT_EQ(message.find('%'), std::string::npos) << message;
        }
    }
}
