/*
 * Turns a text into either itself or an InteriorNul refusal, and renders that refusal as a message
 * naming the NUL's position and listing every byte of the text in decimal.
 */
#include "nul_text.h"

namespace orbel::gurobi {

std::string InteriorNul::render() const {
    std::string out = "interior NUL character at position " + std::to_string(position) +
                      " in the text of bytes ";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += ", ";
        // Each byte is cast to unsigned char first, so a byte 0xFF prints as 255, not -1.
        out += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

Outcome<std::string, InteriorNul> nul_terminated(std::string text) {
    if (auto position = find_nul(text); position != std::string::npos) {
        return fail(InteriorNul{position, std::move(text)});
    }
    return text;
}

}  // namespace orbel::gurobi
