// Writing to the process's own streams (file descriptors), not to Python's
// sys.stdout or sys.stderr: what goes out this way survives whatever Python
// code did to those.
#pragma once

#include <string_view>

namespace velarix {

// Writes all of `text`, retrying after interruptions; gives up silently on
// any other failure, since there is nowhere left to report it.
void write_to_descriptor(int descriptor, std::string_view text) noexcept;

}  // namespace velarix
