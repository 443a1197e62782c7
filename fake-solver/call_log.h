// The record of the calls served: JSON objects, one per call, in call order.
#pragma once

#include <string>

namespace fake {

struct CallLog {
    bool recording = true;
    std::string text;  // recorded calls, separated by commas
    std::string json;  // the buffer fake_log_json hands out

    void append(const std::string& record) {
        if (!text.empty()) text += ',';
        text += record;
    }
};

}  // namespace fake
