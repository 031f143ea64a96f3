#include "runtime/HostCallAdapters.h"

#include "runtime/Lookback.h"

#include <typeinfo>

namespace {

// Runs one host operation with the record pointed at (dataIndex, CurBar - barsAgo). The shifted index
// is formed in 64 bits, so no offset overflows; below bar 0 it is served from bar 0, above the int32
// range it is limited to it (the host then finds no such bar).
template <class HostOperation>
auto AtShiftedBar(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo,
                  HostOperation&& operation) {
    auto* sys = dynamic_cast<CSystemFuncs*>(funcs);
    if (sys == nullptr) {
        throw std::bad_cast();
    }
    CQWBaseData* record = sys->GetBaseData();
    if (record == nullptr) {
        throw std::bad_cast();
    }
    const std::int32_t savedBar = record->CurBar;
    record->DataIndex = dataIndex;
    const std::int64_t shifted = static_cast<std::int64_t>(savedBar) - barsAgo;

    // CurBar goes back to its saved value however the host operation ends.
    struct RestoreCurBar {
        CQWBaseData& Record;
        std::int32_t Saved;
        ~RestoreCurBar() { Record.CurBar = Saved; }
    } restore{*record, savedBar};

    if (shifted >= 0) {
        record->CurBar = static_cast<std::int32_t>(shifted <= INT32_MAX ? shifted : INT32_MAX);
        return operation(*sys);
    }
    record->CurBar = 0;
    auto result = operation(*sys);
    RecordLookbackShortfall(*record, shifted);
    return result;
}

} // namespace

double SysHigh(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(funcs, dataIndex, barsAgo, [](CSystemFuncs& sys) { return sys.High(); });
}

double SysLow(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(funcs, dataIndex, barsAgo, [](CSystemFuncs& sys) { return sys.Low(); });
}

double SysOpen(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(funcs, dataIndex, barsAgo, [](CSystemFuncs& sys) { return sys.Open(); });
}

double SysClose(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(funcs, dataIndex, barsAgo, [](CSystemFuncs& sys) { return sys.Close(); });
}

std::int32_t SysCurrentBar(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtShiftedBar(funcs, dataIndex, barsAgo,
                        [](CSystemFuncs& sys) { return sys.CurrentBar(); });
}

double SysAbs(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo, double x) {
    return AtShiftedBar(funcs, dataIndex, barsAgo, [x](CSystemFuncs& sys) { return sys.Abs(x); });
}

double SysIIF(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo, bool cond, double a,
              double b) {
    return AtShiftedBar(funcs, dataIndex, barsAgo,
                        [=](CSystemFuncs& sys) { return sys.IIF(cond, a, b); });
}

double SysPlotNumeric(CSysFuncBase* funcs, std::int32_t dataIndex, std::int32_t barsAgo,
                      const std::string& name, double value, double x, std::int32_t l1,
                      std::int32_t l2) {
    return AtShiftedBar(funcs, dataIndex, barsAgo, [&](CSystemFuncs& sys) {
        return sys.PlotNumeric(name, value, x, l1, l2);
    });
}
