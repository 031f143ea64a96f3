#include "PluginModule.h"

#include <filesystem>
#include <utility>

CPluginModule::CPluginModule(std::unique_ptr<void, Closer> handle, PluginEntry entry, std::string path)
    : Handle(std::move(handle)), EntryPoint(entry), FilePath(std::move(path)) {}

std::string CPluginModule::Name() const {
    const std::u8string stem =
        std::filesystem::path(reinterpret_cast<const char8_t*>(FilePath.c_str())).stem().u8string();
    return std::string(stem.begin(), stem.end());
}
