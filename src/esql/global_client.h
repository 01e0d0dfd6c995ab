// The start and stop of the process's one client, and the wiring of the layers below it.
#pragma once

#include "request/client_state.h"
#include "utils/ref.h"

namespace qv {

// Under `library_lock`, while the library is stopped. Null on failure, which leaves nothing behind; missing language
// resources are explained in a message box.
[[nodiscard]] Ref<a_client_state> client_startup();

// Under `library_lock`, after a start and with no connection left. Ends the threads and the transport at once; the
// messages and the locale go with the last reference.
void client_shutdown();

// For any thread; null while the library is stopped.
[[nodiscard]] Ref<a_client_state> global_client();

}  // namespace qv
