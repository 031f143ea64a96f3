// Loads the plug-in given on the command line through the installed loader, runs it on four bars and
// prints the ASI of each, with an observer of the host library counting the plot calls.
#include <PluginModule.h>
#include <SysFuncs>

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

class PlotCounter : public CHostObserver {
public:
    void OnCall(const CHostCall& call) override { Plots += call.Op == CHostOp::PlotNumeric ? 1 : 0; }
    int Plots = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    std::optional<CPluginModule> module;
    try {
        module = CPluginModule::Load(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const PluginEntry execute = module->Entry();
    CQWBaseData record;
    PlotCounter counter;
    record.Observer = &counter;
    record.Streams = {{CStreamRecord{{{10, 12, 9, 11, 0}, {12.5, 14, 12, 13.5, 0}, {11.5, 12.5, 11, 11.5, 0},
                                      {11.5, 11.5, 11.5, 11.5, 0}}}}};
    record.CurBar = 0;
    execute(&record);
    if (counter.Plots != 4) {
        std::fprintf(stderr, "%s called %d times, not 4\n", std::string(HostOpName(CHostOp::PlotNumeric)).c_str(),
                     counter.Plots);
        return 1;
    }
    for (const double value : record.Plots.at("ASI").Values) {
        char text[32];
        *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
        std::printf("%s\n", text);
    }
    return 0;
}
