/*
 * Refuses a host whose record layout differs from the one compiled in here, and otherwise passes
 * the path to LoadFile, which each system implements. The comparison opens no file, so a mismatch
 * is reported before any plug-in code can run. The finished module owns its handle and derives its
 * name from the stored path.
 */
#include "PluginModule.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

// Fixed when the loader is compiled, while the host's flag is by default set where Load is called.
constexpr bool LoaderDebugContainers = SYSFUNCS_DEBUG_CONTAINERS;

// What differs between the host's record layout and the plug-in's, or nothing.
std::string LayoutDifference(const CRecordLayout& host) {
    if (host.StructSize == sizeof(CQWBaseData) && host.InterfaceVersion == CQWBaseDataVersion &&
        host.DebugContainers == LoaderDebugContainers) {
        return {};
    }
    std::string said =
        "this host's record (CQWBaseData) has another layout than the plug-in's: " +
        std::to_string(host.StructSize) + " bytes, version " + std::to_string(host.InterfaceVersion) +
        ", against " + std::to_string(sizeof(CQWBaseData)) + " bytes, version " +
        std::to_string(CQWBaseDataVersion) + ", so the plug-in would refuse every record and compute nothing";
    // Container mode is tested before version, so a host differing in both is told about
    // containers; if both agree, only the size differs.
    if (host.DebugContainers != LoaderDebugContainers) {
        said += host.DebugContainers
                    ? "; the host is built with -D_GLIBCXX_DEBUG, whose containers are other types: build it "
                      "without"
                    : "; the plug-in is built with -D_GLIBCXX_DEBUG: build the host with it too";
    } else if (host.InterfaceVersion != CQWBaseDataVersion) {
        said += "; build the host against the headers of this plug-in's package";
    } else {
        said += "; build the host with the same compiler, standard library and headers as the plug-in";
    }
    return said;
}

}  // namespace

CPluginModule CPluginModule::Load(const std::string& path, const CRecordLayout& host) {
    if (const std::string difference = LayoutDifference(host); !difference.empty()) {
        throw std::runtime_error("cannot use plug-in " + path + ": " + difference);
    }
    return LoadFile(path);
}

CPluginModule::CPluginModule(std::unique_ptr<void, Closer> handle, PluginEntry entry, std::string path)
    : Handle(std::move(handle)), EntryPoint(entry), FilePath(std::move(path)) {}

std::string CPluginModule::Name() const {
    // char8_t makes the path read as UTF-8 on Windows too. Only the last extension goes: ASI.v2.so
    // gives ASI.v2.
    const std::u8string stem =
        std::filesystem::path(reinterpret_cast<const char8_t*>(FilePath.c_str())).stem().u8string();
    return std::string(stem.begin(), stem.end());
}
