/* What the test server needs of the host's TCP/IP beyond the socket calls of Windows, to end a link with a reset only
 * once its peer has all that was sent. The host's compiler and the Windows compiler both read this file. */
#pragma once

#include <stdint.h>

#define TCP_BRIDGE_CALL __attribute__((ms_abi))

struct tcp_bridge_entries {
    /* The bytes sent on the socket that its peer has not acknowledged yet; -1 when that cannot be told, as once the
     * connection has ended. */
    int32_t(TCP_BRIDGE_CALL* unacknowledged)(uintptr_t socket);
    /* Ends the socket's connection at once with a reset, by which whatever is still unsent is lost. The socket stays
     * open for its owner, and a receive that waits on it ends. 0 when it was done. */
    int32_t(TCP_BRIDGE_CALL* reset)(uintptr_t socket);
};
