#include "utils/os/event.h"

#include <windows.h>

namespace qv {

Event::Event(reset_mode mode) : handle_{CreateEventA(nullptr, mode == reset_mode::manual, FALSE, nullptr)} {}

void Event::set() const {
    SetEvent(handle());
}

void Event::reset() const {
    ResetEvent(handle());
}

}  // namespace qv
