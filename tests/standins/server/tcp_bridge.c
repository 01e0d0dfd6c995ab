#include "tcp_bridge.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

/* Lends the host's descriptor of a Windows handle; the caller closes it. Wine's own entry. */
extern TCP_BRIDGE_CALL unsigned int wine_server_handle_to_fd(void* handle, unsigned int access, int* unix_fd,
                                                             unsigned int* options);

static int descriptor_of(uintptr_t socket) {
    int descriptor = -1;
    return wine_server_handle_to_fd((void*)socket, 0, &descriptor, NULL) == 0 ? descriptor : -1;
}

/* A connection that has ended keeps the count of what it never got acknowledged. */
static int established(int descriptor) {
    struct tcp_info info;
    socklen_t size = sizeof info;
    if (getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
    return info.tcpi_state == TCP_ESTABLISHED || info.tcpi_state == TCP_CLOSE_WAIT;
}

static TCP_BRIDGE_CALL int32_t unacknowledged(uintptr_t socket) {
    const int descriptor = descriptor_of(socket);
    if (descriptor < 0) return -1;
    int count = -1;
    if (!established(descriptor) || ioctl(descriptor, SIOCOUTQ, &count) != 0) count = -1;
    close(descriptor);
    return count;
}

/* A connect to no address dissolves a TCP connection, and with a reset when it was established. */
static TCP_BRIDGE_CALL int32_t reset(uintptr_t socket) {
    const int descriptor = descriptor_of(socket);
    if (descriptor < 0) return -1;
    const struct sockaddr nowhere = {.sa_family = AF_UNSPEC};
    const int result = connect(descriptor, &nowhere, sizeof nowhere);
    close(descriptor);
    return result;
}

TCP_BRIDGE_CALL const struct tcp_bridge_entries* tcp_bridge(void) {
    static const struct tcp_bridge_entries entries = {unacknowledged, reset};
    return &entries;
}
