// Abort: the silent cancellation of the current operation. A rule that refuses a change
// shows its own notice and then throws EAbort; whoever catches it shows nothing more.
#pragma once

#include <exception>

namespace ds {

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort() { throw EAbort(); }

} // namespace ds
