#include "streams/transport/net/network.h"

#include <gmock/gmock.h>

#include "streams/transport/net/address_text.h"
#include "streams/transport/net/interfaces.h"
#include "streams/transport/net/started_network.h"
#include "support/leaks.h"
#include "support/message_boxes.h"

namespace qv {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;

TEST(Network, StaysLoadedUntilTheLastStopAndLoadsAgain) {
    for (int round = 0; round < 2; ++round) {
        const test::LeakCheck leaks{&qv_checked_state};
        ASSERT_TRUE(net_startup());
        EXPECT_TRUE(net_startup("ignored.dll"));
        net_shutdown();
        EXPECT_EQ(winsock_table.version, 22);
        EXPECT_TRUE(net_have_ipv6() && winsock_table.AcceptEx && winsock_table.GetAcceptExSockaddrs);
        EXPECT_FALSE(net_list_interfaces().empty());

        net_shutdown();
        EXPECT_FALSE(winsock_table.loaded() || net_have_ipv6());
        EXPECT_TRUE(net_list_interfaces().empty());
    }
}

TEST(Network, TakesALibraryWithOnlyTheRequiredEntries) {
    ASSERT_TRUE(net_startup(test::version_1_library().c_str()));
    EXPECT_EQ(winsock_table.version, 11);
    EXPECT_FALSE(net_have_ipv6() || winsock_table.WSASend || winsock_table.AcceptEx || winsock_table.getaddrinfo);
    net_shutdown();
}

// What the library finds in place of the socket library's start, while a test wants that refused.
FARPROC(WINAPI* real_get_proc_address)(HMODULE, LPCSTR) = nullptr;

int WSAAPI refuse_start(WORD, WSADATA*) {
    return WSAVERNOTSUPPORTED;
}

FARPROC WINAPI with_refused_start(HMODULE module, LPCSTR name) {
    constexpr uintptr_t highest_ordinal = 0xFFFF;
    const bool by_name = reinterpret_cast<uintptr_t>(name) > highest_ordinal;
    if (by_name && std::string_view{name} == "WSAStartup")
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(refuse_start));
    return real_get_proc_address(module, name);
}

TEST(Network, AFailedLoadLeavesTheApplicationsOwnStartAlone) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);

    // Wine's wsock32.dll has WSACleanup but lacks a later required entry.
    for (const char* library : {"missing.dll", "wsock32.dll"}) {
        const test::LeakCheck leaks{&qv_checked_state};
        EXPECT_FALSE(net_startup(library));
        EXPECT_FALSE(net_startup());
        EXPECT_FALSE(net_resolve("localhost").valid());
        net_shutdown();
        net_shutdown();
    }

    // A refused start must not be ended, since that would end the application's.
    real_get_proc_address = reinterpret_cast<decltype(real_get_proc_address)>(
        test::replace_import(nullptr, "GetProcAddress", reinterpret_cast<void*>(with_refused_start)));
    EXPECT_FALSE(net_startup());
    net_shutdown();
    test::replace_import(nullptr, "GetProcAddress", reinterpret_cast<void*>(real_get_proc_address));
    EXPECT_EQ(WSACleanup(), 0);
}

struct Interfaces : test::StartedNetwork {
    // "address netmask broadcast"
    static std::vector<std::string> listing() {
        std::vector<std::string> lines;
        for (const c_net_iface& local : net_list_interfaces()) {
            lines.push_back(local.address_text() + ' ' + to_text(local.netmask) + ' ' + to_text(local.broadcast));
        }
        return lines;
    }

    // The adapter list that the system gives from now on.
    static void use_adapter(const IP_ADAPTER_ADDRESSES& adapter) {
        static IP_ADAPTER_ADDRESSES answer;
        answer = adapter;
        net_forget_interfaces();
        winsock_table.GetAdaptersAddresses = [](ULONG, ULONG, void*, IP_ADAPTER_ADDRESSES* list, ULONG* size) -> ULONG {
            *size = sizeof answer;
            if (list == nullptr) return ERROR_BUFFER_OVERFLOW;
            *list = answer;
            return NO_ERROR;
        };
    }

    static constexpr const char* lan = "192.0.2.1 255.255.255.0 192.0.2.255";
    static constexpr const char* loopback = "127.0.0.1 255.0.0.0 127.255.255.255";
};

TEST_F(Interfaces, ComeFromTheAdapterList) {
    EXPECT_THAT(listing(), IsSupersetOf({lan, loopback, "2001:db8::1  ff02::1"}));
    const c_net_iface* local = net_find_local_iface(net_resolve("192.0.2.1:80"));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->name, "qv0");
    EXPECT_TRUE(local->same_subnet(net_resolve("192.0.2.77")));
    EXPECT_FALSE(local->same_subnet(net_resolve("192.0.3.77")) || local->same_subnet(net_resolve("::1")));
}

TEST_F(Interfaces, FallBackToTheAddressTableAndThenToTheHostName) {
    winsock_table.GetAdaptersAddresses = nullptr;
    EXPECT_THAT(listing(), testing::UnorderedElementsAre(lan, loopback));
    EXPECT_THAT(net_find_local_iface(net_resolve("192.0.2.1"))->name, Not(IsEmpty()));

    net_forget_interfaces();
    winsock_table.GetIpAddrTable = nullptr;
    EXPECT_THAT(listing(), ElementsAre(lan, loopback, "::1  ::1"));

    net_forget_interfaces();
    winsock_table.gethostbyname = [](const char*) -> hostent* { return nullptr; };
    EXPECT_THAT(listing(), ElementsAre(loopback, "::1  ::1"));
}

TEST_F(Interfaces, TakeOnlyUsableAdaptersAndTheirRealNetmasks) {
    SocketAddress address = net_resolve("172.16.0.5").to_sockaddr();
    IP_ADAPTER_UNICAST_ADDRESS unicast{};
    unicast.Flags = IP_ADAPTER_ADDRESS_DNS_ELIGIBLE;
    unicast.Address = {as_sockaddr(address), address.length};
    wchar_t name[] = L"office";
    IP_ADAPTER_ADDRESSES up{};
    up.FirstUnicastAddress = &unicast;
    up.FriendlyName = name;
    up.OperStatus = IfOperStatusUp;
    winsock_table.GetIpAddrTable = [](MIB_IPADDRTABLE* table, ULONG* size, BOOL) -> DWORD {
        *size = sizeof *table;
        if (table == nullptr) return ERROR_INSUFFICIENT_BUFFER;
        *table = {1, {{.dwAddr = inet_addr("172.16.0.5"), .dwMask = inet_addr("255.255.255.240")}}};
        return NO_ERROR;
    };
    use_adapter(up);
    EXPECT_THAT(listing(), Contains("172.16.0.5 255.255.255.240 172.16.0.15"));

    IP_ADAPTER_ADDRESSES down = up;
    down.OperStatus = IfOperStatusDown;
    IP_ADAPTER_ADDRESSES tunnel = up;
    tunnel.IfType = IF_TYPE_TUNNEL;
    for (const IP_ADAPTER_ADDRESSES& unusable : {down, tunnel}) {
        use_adapter(unusable);
        EXPECT_THAT(listing(), Not(Contains(StartsWith("172"))));
    }
    unicast.Flags = 0;
    use_adapter(up);
    EXPECT_THAT(listing(), Not(Contains(StartsWith("172"))));
}

TEST_F(Interfaces, OnlyASuccessfulQueryIsKept) {
    const auto real = winsock_table.GetAdaptersAddresses;
    const auto failing = [](ULONG, ULONG, void*, IP_ADAPTER_ADDRESSES*, ULONG*) -> ULONG { return ERROR_NO_DATA; };
    winsock_table.GetAdaptersAddresses = failing;
    EXPECT_THAT(listing(), IsEmpty());
    winsock_table.GetAdaptersAddresses = real;
    EXPECT_THAT(listing(), Contains(lan));
    winsock_table.GetAdaptersAddresses = failing;
    EXPECT_THAT(listing(), Contains(lan));
}

TEST_F(Interfaces, ALocalHostIsALoopbackNameOrALocalNumber) {
    for (const char* local : {"localhost", "::1", "127.0.0.1:80", "192.0.2.1", "2001:db8::1"}) {
        EXPECT_TRUE(net_is_local_host(local)) << local;
    }
    for (const char* other : {"", "qvtest", "nowhere", "192.0.2.2", "192.0.2.1:80", "127.0.0.2"}) {
        EXPECT_FALSE(net_is_local_host(other)) << other;
    }
}

}  // namespace
}  // namespace qv
