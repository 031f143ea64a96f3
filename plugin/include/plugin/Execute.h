// The plug-in's entry point, for the module that exports it and for programs that link it in (the
// record fuzzer) instead of loading it.
#pragma once

#include "CQWBaseData.h"
#include "SysFuncsExport.h"

PLUGIN_ENTRY void Execute(CQWBaseData* baseData);
