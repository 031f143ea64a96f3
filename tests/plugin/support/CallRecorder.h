// An observer that keeps every host operation it is told about.
#pragma once

#include "HostObserver.h"

#include <functional>
#include <string>
#include <vector>

struct RecordedCall {
    CHostCall Call;
    std::string Text;  // owned copy of Call.Text
};

class CallRecorder : public CHostObserver {
public:
    void OnCall(const CHostCall& call) override {
        Calls.push_back({call, std::string(call.Text)});
        Calls.back().Call.Text = {};
    }
    void OnBarCheckout(CQWBaseData& record) override {
        if (AtCheckout) {
            AtCheckout(record);
        }
    }

    // Calls of one kind only.
    std::vector<RecordedCall> Only(CHostOp op) const {
        std::vector<RecordedCall> kept;
        for (const RecordedCall& c : Calls) {
            if (c.Call.Op == op) {
                kept.push_back(c);
            }
        }
        return kept;
    }

    std::vector<RecordedCall> Calls;
    std::function<void(CQWBaseData&)> AtCheckout;
};
