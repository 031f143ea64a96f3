// The host side of a record case: owns the record and the streams, acts at each BarCheckout as the
// script says, and watches what the plug-in plots.
#pragma once

#include "SysFuncs.h"
#include "fuzzdriver/RecordCase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Thrown by a BarCheckout scripted to stop the run; not a std::exception, as a host's own may not be.
struct HostStop {};

class ScriptedHost final : public CHostObserver {
public:
    explicit ScriptedHost(const RecordCase& recordCase);

    CQWBaseData& Record() { return *Data; }

    // The primary stream's bars, or null when the record has none.
    std::vector<BarRecord>* PrimaryBars();

    // Bar count of the primary stream as the plug-in should take it.
    std::int32_t BarCount();

    // Starts watching an Execute call that is to take these checkout actions.
    void BeginCall(const std::vector<CheckoutAction>& actions);

    std::size_t Checkouts() const { return CheckoutCount; }
    const std::vector<std::int32_t>& PlottedBars() const { return Plotted; }

    void OnCall(const CHostCall& call) override;
    void OnBarCheckout(CQWBaseData& record) override;

private:
    std::unique_ptr<CQWBaseData> Data = std::make_unique<CQWBaseData>();
    CStreamGroups External;
    const std::vector<CheckoutAction>* Actions = nullptr;
    std::size_t CheckoutCount = 0;
    std::vector<std::int32_t> Plotted;
};
