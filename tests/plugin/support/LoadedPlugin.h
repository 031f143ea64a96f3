// The built ASI plug-in, loaded as a host loads it.
#pragma once

#include "PluginModule.h"

#include <string>

class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& path = ASI_PLUGIN_PATH) : Module(CPluginModule::Load(path)) {}

    void Execute(CQWBaseData* record) const { Module.Entry()(record); }

    PluginEntry Entry() const { return Module.Entry(); }

private:
    CPluginModule Module;
};
