// How one Execute call of a fuzz script went, as the harness saw it from the host's side.
#pragma once

#include "fuzzdriver/RecordCase.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CallOutcome {
    std::int32_t EntryCurBar = 0;  // CurBar as the host left it before the call
    std::int32_t BarCount = 0;     // bars of the primary stream when the call began
    std::int32_t FirstBar = 0;     // the first bar the call is to compute

    enum class End { Returned, HostStopped, LengthError, OtherException };
    End How = End::Returned;
    std::string Exception;  // what() of an unexpected exception

    // Bars whose PlotNumeric the host saw, in order, and how many BarCheckouts ran (the one that
    // stopped the run included).
    std::vector<std::int32_t> PlottedBars;
    std::size_t Checkouts = 0;

    // The checkout actions the host was scripted to take during the call.
    const std::vector<CheckoutAction>* Actions = nullptr;

    // Bars the call fully computed (formula and BarCheckout), as they should be by the bar loop.
    std::size_t CompletedBars() const {
        switch (How) {
        case End::Returned: return FirstBar < BarCount ? static_cast<std::size_t>(BarCount - FirstBar) : 0;
        case End::HostStopped: return Checkouts;
        case End::LengthError:
        case End::OtherException: return Checkouts;
        }
        return 0;
    }

    // Index one past the last bar whose evaluation began: a bar cut short by an exception counts.
    std::int64_t StartedEnd() const {
        const auto completed = static_cast<std::int64_t>(CompletedBars());
        const bool cutShort = How == End::LengthError || How == End::OtherException;
        return FirstBar + completed + (cutShort ? 1 : 0);
    }
};
