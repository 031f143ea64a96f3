// Loads the package's plug-in (ASI_PLUGIN_FILE, from the package's SysFuncs::ASIPlugin) through the
// installed loader, runs it on the bars of the file given on the command line, rows
// "date,open,high,low,close,..." after a header line, and prints the ASI of each, with an observer of
// the host library counting the plot calls.
#include <PluginModule.h>
#include <SysFuncs>

#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class PlotCounter : public CHostObserver {
public:
    void OnCall(const CHostCall& call) override { Plots += call.Op == CHostOp::PlotNumeric ? 1 : 0; }
    int Plots = 0;
};

std::vector<BarRecord> ReadBars(const char* path) {
    std::ifstream in(path);
    std::vector<BarRecord> bars;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, ',');  // the date
        double price[4] = {};
        for (double& value : price) {
            std::getline(fields, field, ',');
            std::from_chars(field.data(), field.data() + field.size(), value);
        }
        bars.push_back(BarRecord{price[0], price[1], price[2], price[3], 0});
    }
    return bars;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer BARS.csv\n");
        return 2;
    }
    const std::vector<BarRecord> bars = ReadBars(argv[1]);
    std::optional<CPluginModule> module;
    try {
        module = CPluginModule::Load(ASI_PLUGIN_FILE);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const PluginEntry execute = module->Entry();
    CQWBaseData record;
    PlotCounter counter;
    record.Observer = &counter;
    record.Streams = {{CStreamRecord{bars}}};
    record.CurBar = 0;
    execute(&record);
    if (counter.Plots != static_cast<int>(bars.size())) {
        std::fprintf(stderr, "%s called %d times, not %zu\n",
                     std::string(HostOpName(CHostOp::PlotNumeric)).c_str(), counter.Plots, bars.size());
        return 1;
    }
    for (const double value : record.Plots.at("ASI").Values) {
        char text[32];
        *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
        std::printf("%s\n", text);
    }
    return 0;
}
