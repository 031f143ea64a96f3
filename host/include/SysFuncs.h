// The host function library: the whole contract between a host and an indicator plug-in.
//
//   BarRecord.h       bars and data streams (host-owned)
//   CQWBaseData.h     the base-data record handed to Execute
//   SeriesIndex.h     the series registry's type and the order of its keys
//   PrimaryStream.h   the stream whose bars Execute computes
//   PluginEntry.h     the signature of the exported Execute
//   SysFuncsExport.h  how the library's classes and a plug-in's entry point are exported
//   HostObserver.h    watching host operations and acting at the end of each bar
//   this header       the function object through which a plug-in reaches the host
//   detail/           internals the headers above and the plug-in's runtime share (the registry's
//                     comparator, the bounds test of the record's signed indexes); not contract
//
// The record holds standard containers that the host and the plug-in both fill and free, and the
// function object is a C++ class: a host, this library and every plug-in must be built with the same
// compiler and the same standard library, and share one copy of its run-time library (on Windows, one
// libstdc++ DLL beside them all). The record's StructSize and InterfaceVersion catch a plug-in built
// against another layout of the record; nothing catches a different standard library.
//
// Loading a plug-in file is the host program's business, not the contract's: see the plug-in loader
// (PluginModule.h, target SysFuncs::PluginLoader). So is what a host does to its record around the
// calls, in the record's host toolkit (target SysFuncs::Record): RecordRewind.h, what it does before
// it evaluates bars again; RecordRoom.h, room for the bars to come and going live; HostRecord.h,
// RecordWalk.h and PageFaults.h.
//
// A plug-in exports one function, `extern "C" void Execute(CQWBaseData*)`. Each call first tests the
// record's layout (RecordLayoutMatches) and computes nothing on a record of another layout; otherwise
// it builds one CSystemFuncs on the record, calls its operations while it computes, calls BarCheckout
// after each bar and destroys the object before it returns. Every operation below is defined out of
// line in the SysFuncs library, so a host links its own build of them.
#pragma once

#include "BarRecord.h"
#include "CQWBaseData.h"
#include "HostObserver.h"
#include "PluginEntry.h"
#include "PrimaryStream.h"
#include "SysFuncsExport.h"

#include <cstdint>
#include <string>

// Polymorphic base by which formula code holds the function object. Its second virtual operation is
// GetBaseData (the destructor is the first).
class SYSFUNCS_API CSysFuncBase {
public:
    CSysFuncBase() = default;
    CSysFuncBase(const CSysFuncBase&) = delete;
    CSysFuncBase& operator=(const CSysFuncBase&) = delete;
    virtual ~CSysFuncBase();

    // The record the object was built on.
    virtual CQWBaseData* GetBaseData() = 0;
};

// The host's function object. A plug-in makes one per Execute call, on its own stack, bound to the
// host's record; the record must outlive it. Price operations read the bar at the record's CurBar of
// stream DataIndex of group 0, as those fields stand at the moment of the call, in the streams as
// they stood when the object was made or the observer last returned (CPriceStream): a host that
// calls the operations itself and changes its streams in between makes a new object.
//
// Plug-ins reach it from a CSysFuncBase* by dynamic_cast. Because the class is final, Clang 17 and
// later compile that cast to one compare of the object's vtable pointer with the address of
// CSystemFuncs' vtable (GCC calls the C++ runtime's __dynamic_cast). The compare assumes one
// CSystemFuncs vtable in the process: the host library's, emitted once with the out-of-line
// destructor and exported. A host must therefore keep the class final, define its virtual members
// out of line in its library, and never let a plug-in carry a copy of that library linked in; an
// object with any other vtable makes the cast fail, and the adapters throw std::bad_cast.
class SYSFUNCS_API CSystemFuncs final : public CSysFuncBase {
public:
    explicit CSystemFuncs(CQWBaseData* baseData);
    ~CSystemFuncs() override;

    CQWBaseData* GetBaseData() override;

    // End-of-bar hook, called by the plug-in once after each bar. Hands the record to the observer,
    // if there is one, which may act on it.
    virtual void BarCheckout();

    // Prices of the bar at CurBar of stream DataIndex. NaN when that bar or stream does not exist
    // (a negative CurBar, one past the last bar, no streams at all).
    double High();
    double Low();
    double Open();
    double Close();

    // The index of the current bar: CurBar. So 0 exactly on the first bar.
    std::int32_t CurrentBar();

    double Abs(double x);

    // a if cond, else b.
    double IIF(bool cond, double a, double b);

    // Plots value under name at bar CurBar (into the record's Plots) and returns value. The second
    // double and the two integers are display arguments of the host; the stand-in reports them to the
    // observer and otherwise ignores them. A CurBar that names no bar of the primary stream (negative,
    // or at or past its bar count) plots nothing.
    double PlotNumeric(const std::string& name, double value, double x, std::int32_t l1, std::int32_t l2);

private:
    CQWBaseData* Data;
};
