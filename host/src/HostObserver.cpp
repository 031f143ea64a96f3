/*
 * Supplies do-nothing observer callbacks and turns host operation codes into printable names.
 */
#include "HostObserver.h"

CHostObserver::~CHostObserver() = default;

void CHostObserver::OnCall(const CHostCall&) {}

void CHostObserver::OnBarCheckout(CQWBaseData&) {}

// The views refer to string literals, so they stay valid for the whole program.
std::string_view HostOpName(CHostOp op) noexcept {
    switch (op) {
    case CHostOp::Construct: return "CSystemFuncs";
    case CHostOp::Destroy: return "~CSystemFuncs";
    case CHostOp::GetBaseData: return "GetBaseData";
    case CHostOp::BarCheckout: return "BarCheckout";
    case CHostOp::High: return "High";
    case CHostOp::Low: return "Low";
    case CHostOp::Open: return "Open";
    case CHostOp::Close: return "Close";
    case CHostOp::CurrentBar: return "CurrentBar";
    case CHostOp::Abs: return "Abs";
    case CHostOp::IIF: return "IIF";
    case CHostOp::PlotNumeric: return "PlotNumeric";
    }
    // Reached by a value that matches no case, such as an integer cast to CHostOp.
    return "unknown";
}
