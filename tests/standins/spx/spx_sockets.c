/* A socket library that offers SPX and IPX on a machine that has neither, for the tests of the SPX link.
 *
 * SPX sockets are TCP connections and IPX sockets UDP sockets of the loopback network underneath. An IPX node holds
 * an IPv4 address and a port: 127.0.0.1 port 5000 is the node 127:0:0:1:19:136. What the environment says decides
 * where packets go:
 *   QV_SPX_PEER_PORT       every SPX connection goes to this TCP port of 127.0.0.1, whichever node it names;
 *   QV_SPX_DISCOVERY_PORT  broadcasts go to this UDP port of 127.0.0.1; without it they go nowhere;
 *   QV_SPX_RECORD          the calls that open sockets, connect and send datagrams are appended to this file;
 *   QV_SPX_SEND_STEP       a non-blocking SPX send takes at most this many bytes, and the send after it would block;
 *   QV_SPX_WRITE_EVENTS    with 1, a send that would block is followed by the write event of a socket that has room.
 * A datagram to a node goes to the UDP port that the node holds, and a datagram's sender is told as such a node.
 *
 * SPX keeps the boundaries of messages and TCP does not, so a receive on an SPX socket gives exactly one transport
 * packet (type, flags, a big-endian total length), or waits, or says that it would block, until all of it is there. */
/* clang-format off */
#include <winsock2.h>
#include <nspapi.h>
/* clang-format on */
#include <stdio.h>
#include <stdlib.h>

#define IPX_FAMILY 6
#define SPX_PROTOCOL 1256
#define IPX_PROTOCOL 1000
#define IPX_ADDRESS_SIZE 14
#define PACKET_HEADER_SIZE 4
#define MAX_SOCKETS 64

enum kind { unknown = 0, spx_stream, ipx_datagram };

struct tracked {
    SOCKET socket;
    enum kind kind;
    int non_blocking;
    int refuse_next_send;
    HWND window; /* of WSAAsyncSelect; none while no events are wanted */
    u_int message;
};

static CRITICAL_SECTION lock;
static struct tracked sockets[MAX_SOCKETS];

static struct tracked* find(SOCKET socket) {
    for (int i = 0; i < MAX_SOCKETS; ++i) {
        if (sockets[i].socket == socket && sockets[i].kind != unknown) return &sockets[i];
    }
    return NULL;
}

static void track(SOCKET socket, enum kind kind) {
    EnterCriticalSection(&lock);
    for (int i = 0; i < MAX_SOCKETS; ++i) {
        if (sockets[i].kind == unknown) {
            sockets[i] = (struct tracked){socket, kind, 0, 0, NULL, 0};
            break;
        }
    }
    LeaveCriticalSection(&lock);
}

static enum kind kind_of(SOCKET socket) {
    EnterCriticalSection(&lock);
    const struct tracked* entry = find(socket);
    const enum kind kind = entry != NULL ? entry->kind : unknown;
    LeaveCriticalSection(&lock);
    return kind;
}

static int is_non_blocking(SOCKET socket) {
    EnterCriticalSection(&lock);
    const struct tracked* entry = find(socket);
    const int non_blocking = entry != NULL && entry->non_blocking;
    LeaveCriticalSection(&lock);
    return non_blocking;
}

/* The process's own environment, which a test may change after the start. */
static int port_from_environment(const char* name) {
    char text[16];
    const DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
    return length != 0 && length < sizeof text ? atoi(text) : 0;
}

static void hex_of(const unsigned char* bytes, int size, char* text) {
    for (int i = 0; i < size; ++i) sprintf(text + 2 * i, "%02X", bytes[i]);
    text[2 * size] = '\0';
}

static void record(const char* call, const void* data, int data_size, const void* address, int address_size) {
    char path[MAX_PATH];
    const DWORD path_length = GetEnvironmentVariableA("QV_SPX_RECORD", path, sizeof path);
    if (path_length == 0 || path_length >= sizeof path) return;
    static char data_hex[2 * 1024 + 1];
    char address_hex[2 * 32 + 1];
    if (data_size > 1024) data_size = 1024;
    if (address_size > 32) address_size = 32;
    EnterCriticalSection(&lock);
    hex_of(data, data != NULL ? data_size : 0, data_hex);
    hex_of(address, address != NULL ? address_size : 0, address_hex);
    FILE* file = fopen(path, "ab");
    if (file != NULL) {
        fprintf(file, "%s %d %s %s\n", call, data_size, data_hex, address_hex);
        fclose(file);
    }
    LeaveCriticalSection(&lock);
}

static int fail(int error) {
    WSASetLastError(error);
    return SOCKET_ERROR;
}

static struct sockaddr_in loopback(int port) {
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons((u_short)port);
    return address;
}

/* IPX: family (2, little-endian), network (4), node (6), socket number (2, big-endian). */
static void ipx_of(const struct sockaddr_in* in, unsigned char* ipx) {
    memset(ipx, 0, IPX_ADDRESS_SIZE);
    ipx[0] = IPX_FAMILY;
    ipx[5] = 1;
    memcpy(ipx + 6, &in->sin_addr, 4);
    memcpy(ipx + 10, &in->sin_port, 2);
    ipx[12] = 0x88;
    ipx[13] = 0x75;
}

static int is_broadcast(const unsigned char* ipx) {
    for (int i = 6; i < 12; ++i) {
        if (ipx[i] != 0xFF) return 0;
    }
    return 1;
}

SOCKET WSAAPI fake_socket(int family, int type, int protocol) {
    const int numbers[] = {family, type, protocol};
    record("socket", numbers, sizeof numbers, NULL, 0);
    if (family != IPX_FAMILY) return (SOCKET)fail(WSAEAFNOSUPPORT);
    enum kind kind = unknown;
    SOCKET socket_handle = INVALID_SOCKET;
    if (type == SOCK_SEQPACKET && protocol == SPX_PROTOCOL) {
        kind = spx_stream;
        socket_handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    } else if (type == SOCK_DGRAM && protocol == IPX_PROTOCOL) {
        kind = ipx_datagram;
        socket_handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    } else {
        return (SOCKET)fail(WSAEPROTONOSUPPORT);
    }
    if (socket_handle != INVALID_SOCKET) track(socket_handle, kind);
    return socket_handle;
}

int WSAAPI fake_closesocket(SOCKET socket) {
    EnterCriticalSection(&lock);
    struct tracked* entry = find(socket);
    if (entry != NULL) entry->kind = unknown;
    LeaveCriticalSection(&lock);
    return closesocket(socket);
}

int WSAAPI fake_bind(SOCKET socket, const struct sockaddr* address, int size) {
    if (size < IPX_ADDRESS_SIZE || address->sa_family != IPX_FAMILY) return fail(WSAEAFNOSUPPORT);
    const struct sockaddr_in any = loopback(0);
    return bind(socket, (const struct sockaddr*)&any, sizeof any);
}

int WSAAPI fake_getsockname(SOCKET socket, struct sockaddr* address, int* size) {
    struct sockaddr_in own;
    int own_size = sizeof own;
    if (getsockname(socket, (struct sockaddr*)&own, &own_size) != 0) return SOCKET_ERROR;
    if (*size < IPX_ADDRESS_SIZE) return fail(WSAEFAULT);
    ipx_of(&own, (unsigned char*)address);
    *size = IPX_ADDRESS_SIZE;
    return 0;
}

int WSAAPI fake_connect(SOCKET socket, const struct sockaddr* address, int size) {
    record("connect", NULL, 0, address, size);
    if (size < IPX_ADDRESS_SIZE || address->sa_family != IPX_FAMILY) return fail(WSAEAFNOSUPPORT);
    const int port = port_from_environment("QV_SPX_PEER_PORT");
    if (port == 0) return fail(WSAECONNREFUSED);
    const struct sockaddr_in peer = loopback(port);
    return connect(socket, (const struct sockaddr*)&peer, sizeof peer);
}

int WSAAPI fake_sendto(SOCKET socket, const char* data, int length, int flags, const struct sockaddr* to, int size) {
    record("sendto", data, length, to, size);
    if (size < IPX_ADDRESS_SIZE || to->sa_family != IPX_FAMILY) return fail(WSAEAFNOSUPPORT);
    const unsigned char* ipx = (const unsigned char*)to;
    struct sockaddr_in destination = {0};
    destination.sin_family = AF_INET;
    if (is_broadcast(ipx)) {
        const int port = port_from_environment("QV_SPX_DISCOVERY_PORT");
        if (port == 0) return length;
        destination = loopback(port);
    } else {
        memcpy(&destination.sin_addr, ipx + 6, 4);
        memcpy(&destination.sin_port, ipx + 10, 2);
    }
    return sendto(socket, data, length, flags, (const struct sockaddr*)&destination, sizeof destination);
}

int WSAAPI fake_recvfrom(SOCKET socket, char* data, int length, int flags, struct sockaddr* from, int* size) {
    struct sockaddr_in sender;
    int sender_size = sizeof sender;
    const int count = recvfrom(socket, data, length, flags, (struct sockaddr*)&sender, &sender_size);
    if (count >= 0 && from != NULL && size != NULL) {
        if (*size < IPX_ADDRESS_SIZE) return fail(WSAEFAULT);
        ipx_of(&sender, (unsigned char*)from);
        *size = IPX_ADDRESS_SIZE;
    }
    return count;
}

/* One whole packet; a longer one than the room is cut, as SPX does, with WSAEMSGSIZE. */
static int receive_packet(SOCKET socket, char* data, int length) {
    for (;;) {
        unsigned char header[PACKET_HEADER_SIZE];
        const int got = recv(socket, (char*)header, sizeof header, MSG_PEEK);
        if (got <= 0) return got;
        if (got == PACKET_HEADER_SIZE) {
            int total = header[2] << 8 | header[3];
            if (total < PACKET_HEADER_SIZE) total = PACKET_HEADER_SIZE;
            const int wanted = total < length ? total : length;
            if (recv(socket, data, wanted, MSG_PEEK) == wanted) {
                const int count = recv(socket, data, wanted, 0);
                return count == wanted && wanted < total ? fail(WSAEMSGSIZE) : count;
            }
        }
        if (is_non_blocking(socket)) return fail(WSAEWOULDBLOCK);
        Sleep(1);
    }
}

int WSAAPI fake_recv(SOCKET socket, char* data, int length, int flags) {
    if (kind_of(socket) == spx_stream && flags == 0) return receive_packet(socket, data, length);
    return recv(socket, data, length, flags);
}

/* As Windows does, a socket whose events go to a window cannot be made blocking. */
int WSAAPI fake_ioctlsocket(SOCKET socket, long command, u_long* argument) {
    if (command == (long)FIONBIO && argument != NULL) {
        EnterCriticalSection(&lock);
        struct tracked* entry = find(socket);
        const int refused = entry != NULL && entry->window != NULL && *argument == 0;
        if (entry != NULL && !refused) entry->non_blocking = *argument != 0;
        LeaveCriticalSection(&lock);
        if (refused) return fail(WSAEINVAL);
    }
    return ioctlsocket(socket, command, argument);
}

int WSAAPI fake_WSAAsyncSelect(SOCKET socket, HWND window, u_int message, long events) {
    EnterCriticalSection(&lock);
    struct tracked* entry = find(socket);
    if (entry != NULL) {
        entry->non_blocking = 1;
        entry->window = events != 0 ? window : NULL;
        entry->message = message;
    }
    LeaveCriticalSection(&lock);
    return WSAAsyncSelect(socket, window, message, events);
}

/* In steps, when the test asks for them. */
int WSAAPI fake_send(SOCKET socket, const char* data, int length, int flags) {
    const int step = port_from_environment("QV_SPX_SEND_STEP");
    if (step == 0 || kind_of(socket) != spx_stream) return send(socket, data, length, flags);

    EnterCriticalSection(&lock);
    struct tracked* entry = find(socket);
    const int stepping = entry != NULL && entry->non_blocking;
    const int refused = stepping && entry->refuse_next_send;
    if (stepping) entry->refuse_next_send = !refused && length > step;
    const HWND window = entry != NULL ? entry->window : NULL;
    const u_int message = entry != NULL ? entry->message : 0;
    LeaveCriticalSection(&lock);

    if (refused) {
        if (window != NULL && port_from_environment("QV_SPX_WRITE_EVENTS") == 1) {
            PostMessageA(window, message, (WPARAM)socket, WSAMAKESELECTREPLY(FD_WRITE, 0));
        }
        return fail(WSAEWOULDBLOCK);
    }
    return send(socket, data, stepping && length > step ? step : length, flags);
}

/* No bindery answers here. */
INT WSAAPI fake_GetAddressByNameA(DWORD name_space, GUID* service_type, LPSTR service_name, INT* protocols,
                                  DWORD resolution, LPSERVICE_ASYNC_INFO async, LPVOID answer, LPDWORD size,
                                  LPSTR aliases, LPDWORD aliases_size) {
    (void)name_space, (void)service_type, (void)protocols, (void)resolution, (void)async, (void)answer, (void)size;
    (void)aliases, (void)aliases_size;
    record("bindery", service_name, (int)strlen(service_name), NULL, 0);
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        InitializeCriticalSection(&lock);
    }
    return TRUE;
}
