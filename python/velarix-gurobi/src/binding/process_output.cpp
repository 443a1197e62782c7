/*
 * Writes text straight to a file descriptor, looping until all of it is out.
 */
#include "process_output.h"

#include <unistd.h>

#include <cerrno>

namespace velarix {

void write_to_descriptor(int descriptor, std::string_view text) noexcept {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, left);
        if (written < 0) {
            // A signal interruption is retried; a short write continues from where it stopped.
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace velarix
