// How a host program or a test watches the host operations and acts at the end of each bar.
//
// The record's host part holds an optional, non-owning CHostObserver pointer (CQWBaseData::Observer).
// When it is set, every operation of CSystemFuncs reports itself to it after it has run, with the
// record's CurBar and DataIndex as the operation saw them, its arguments and its result. BarCheckout
// additionally hands the observer the record, so that it can act on it (move CurBar, append bars,
// stop a run by throwing). When the pointer is null the operations only do their work.
#pragma once

#include "SysFuncsExport.h"

#include <array>
#include <cstdint>
#include <string_view>

struct CQWBaseData;

enum class CHostOp : std::int32_t {
    Construct,  // CSystemFuncs constructor
    Destroy,    // CSystemFuncs destructor
    GetBaseData,
    BarCheckout,
    High,
    Low,
    Open,
    Close,
    CurrentBar,
    Abs,
    IIF,
    PlotNumeric,
};

// Name of an operation as it is spelled in CSystemFuncs ("High", "PlotNumeric", ...).
SYSFUNCS_API std::string_view HostOpName(CHostOp op) noexcept;

// One host operation as it ran. Which fields carry what:
//   Abs:          Number[0] = x
//   IIF:          Flag = cond, Number[0] = a, Number[1] = b
//   PlotNumeric:  Text = name, Number[0] = value, Number[1] = the second double,
//                 Integer[0], Integer[1] = the two integer arguments
//   others:       no arguments
// Result is the operation's result (CurrentBar's converted to double; 0 for operations without one).
// Text points into the caller's string and is valid only during OnCall.
struct CHostCall {
    CHostOp Op = CHostOp::Construct;
    std::int32_t CurBar = 0;
    std::int32_t DataIndex = 0;
    std::array<double, 2> Number{};
    std::array<std::int32_t, 2> Integer{};
    bool Flag = false;
    std::string_view Text;
    double Result = 0.0;
};

// Implemented by the host program or test; owned by it, and it must outlive every Execute call on a
// record that points to it.
class SYSFUNCS_API CHostObserver {
public:
    CHostObserver() = default;
    CHostObserver(const CHostObserver&) = delete;
    CHostObserver& operator=(const CHostObserver&) = delete;
    virtual ~CHostObserver();

    // Called after every host operation, BarCheckout included.
    virtual void OnCall(const CHostCall& call);

    // Called by BarCheckout, before OnCall reports it. May change the record freely; the plug-in's
    // bar loop does not depend on what it leaves in CurBar or on bars appended here.
    virtual void OnBarCheckout(CQWBaseData& record);
};
