// The host-side loader on this system (dlopen or LoadLibraryExW): a plug-in file loads and is named
// after its file; every file that cannot serve is refused with its path as given and the system
// loader's own reason.
#include "PluginModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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
         "cannot load plug-in " ASI_SOURCE_DIR "/data/ttrc.csv: it is not a shared library"},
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

// A host whose record has another layout than the plug-in's (another version of the headers, or a
// debug build with -D_GLIBCXX_DEBUG, whose containers are other types) is told so when it loads the
// plug-in, which would otherwise refuse each record without a word.
TEST(PluginLoader, RefusesAHostOfAnotherRecordLayoutAndSaysWhatDiffers) {
    const CRecordLayout ours{sizeof(CQWBaseData), CQWBaseDataVersion, SYSFUNCS_DEBUG_CONTAINERS};
    const struct {
        const char* Name;
        CRecordLayout Host;
        std::string Said;
    } cases[] = {
        {"a debug build",
         {ours.StructSize + 48, ours.InterfaceVersion, !ours.DebugContainers},
         "_GLIBCXX_DEBUG"},
        {"another version",
         {ours.StructSize, ours.InterfaceVersion + 1, ours.DebugContainers},
         "build the host against the headers of this plug-in's package"},
        {"another size",
         {ours.StructSize + 8, ours.InterfaceVersion, ours.DebugContainers},
         std::to_string(ours.StructSize + 8) + " bytes, version " + std::to_string(ours.InterfaceVersion) +
             ", against " + std::to_string(ours.StructSize) + " bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            CPluginModule::Load(ASI_PLUGIN_PATH, c.Host);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("cannot use plug-in " ASI_PLUGIN_PATH
                                    ": this host's record (CQWBaseData) has "
                                    "another layout than the plug-in's: ",
                                    0),
                      0u)
                << message;
            EXPECT_NE(message.find(c.Said), std::string::npos) << message;
        }
    }
    EXPECT_NO_THROW(CPluginModule::Load(ASI_PLUGIN_PATH, ours));
}

// A library the plug-in needs that cannot be found is named, not blamed on the plug-in: a copy of the
// plug-in whose import of the host library names one that does not exist.
TEST(PluginLoader, NamesAMissingLibraryThePluginNeeds) {
#ifdef _WIN32
    const std::string library = "SysFuncs.dll";
    const std::string copy = "ASI-needs-missing.dll";
#else
    const std::string library = "libSysFuncs.so";
    const std::string copy = "ASI-needs-missing.so";
#endif
    std::ifstream in(ASI_PLUGIN_PATH, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string missing = std::string(library).replace(library.find("Funcs"), 5, "FuncZ");
    std::size_t patched = 0;
    for (std::size_t at = bytes.find(library); at != std::string::npos; at = bytes.find(library, at + 1)) {
        bytes.replace(at, library.size(), missing);
        ++patched;
    }
    ASSERT_GT(patched, 0u);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "asi-loader-missing";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / copy).string();
    std::ofstream(path, std::ios::binary) << bytes;
    try {
        CPluginModule::Load(path);
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
#ifdef _WIN32
        EXPECT_NE(message.find(": it needs " + missing +
                               ", which is neither beside it nor where the system finds DLLs"),
                  std::string::npos)
            << message;
#else
        EXPECT_NE(message.find(missing), std::string::npos) << message;
#endif
    }
    std::error_code ignored;  // Windows may hold the file a moment longer
    std::filesystem::remove_all(folder, ignored);
}
