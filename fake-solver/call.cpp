/*
 * Serves one fake solver call. Each Call holds the state mutex for its lifetime, counts itself and
 * takes the injected fault code for its entry. While recording, it builds one JSON object: the
 * constructor opens it with "fn", f/arr/id append fields through the put overloads, and finish
 * closes it and appends it to the log.
 */
#include "call.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace fake {
namespace {

// Length of the valid UTF-8 sequence at p (RFC 3629), 0 if invalid.
std::size_t utf8_len(const unsigned char* p) {
    auto in = [](unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    unsigned c = p[0];
    // Short-circuiting stops at the first byte out of range, so a NUL terminator ends the check
    // without reading past the string.
    if (in(c, 0xC2, 0xDF)) return in(p[1], 0x80, 0xBF) ? 2 : 0;
    if (in(c, 0xE0, 0xEF)) {
        // These bounds exclude overlong forms after 0xE0 and surrogates after 0xED, so
        // "\xED\xA0\x80" gives 0.
        unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) ? 3 : 0;
    }
    if (in(c, 0xF0, 0xF4)) {
        unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

}  // namespace

// The lock is taken in the member initializers, so the counters, fault queue and log are guarded
// before they are touched.
Call::Call(Entry e) : s_(state()), lock_(s_.mu), rec_(s_.log.recording) {
    ++s_.calls;
    injected_ = s_.faults.next(e);
    if (rec_) {
        out_ = "{\"fn\":\"";
        out_ += kEntryNames[e];
        out_ += '"';
    }
}

bool Call::handles_ok() {
    // counted_ keeps repeated checks within one call from counting the same bad call twice.
    if (bad_ && !counted_) {
        counted_ = true;
        ++s_.handles.bad_handles;
    }
    return !bad_;
}

void Call::finish() {
    if (!rec_) return;
    out_ += '}';
    s_.log.append(out_);
}

void Call::key_(const char* key) {
    out_ += ",\"";
    out_ += key;
    out_ += "\":";
}

void Call::put(std::nullptr_t) { out_ += "null"; }
void Call::put(bool v) { out_ += v ? "true" : "false"; }
void Call::put(int v) { out_ += std::to_string(v); }
void Call::put(long long v) { out_ += std::to_string(v); }

void Call::put(double v) {
    if (std::isnan(v)) return void(out_ += "NaN");
    if (std::isinf(v)) return void(out_ += v > 0 ? "Infinity" : "-Infinity");
    char buf[40];
    // Seventeen significant digits let the logged text read back as the same double.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    out_.append(buf, r.ptr);
    // The suffix marks integral values as doubles: 3 logs as "3.0", but "1e+20" is left as it is.
    if (!std::any_of(buf, r.ptr, [](char c) { return c == '.' || c == 'e'; })) out_ += ".0";
}

void Call::put(Chr v) {
    out_ += '"';
    put_byte(static_cast<unsigned char>(v.c));
    out_ += '"';
}

void Call::put(const char* s) {
    if (!s) return put(nullptr);
    out_ += '"';
    for (auto* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        std::size_t n = *p >= 0x80 ? utf8_len(p) : 0;
        if (n) {
            out_.append(reinterpret_cast<const char*>(p), n);
            p += n;
        } else {
            put_byte(*p++);
        }
    }
    out_ += '"';
}

void Call::put_byte(unsigned c) {
    if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x80) {
        out_ += static_cast<char>(c);
    } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out_ += buf;
    }
}

}  // namespace fake
