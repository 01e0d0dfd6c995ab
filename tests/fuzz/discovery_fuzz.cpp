// The datagrams by which servers answer a search, and the requests of other clients that the same socket may hear.
// What parses is written again, as a server that answers a request does, and the result parsed once more.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "streams/transport/discovery/discovery_packet.h"

namespace {

using namespace qv;

constexpr std::array kinds{discovery_kind::unknown, discovery_kind::request, discovery_kind::reply,
                           discovery_kind::tds_request, discovery_kind::tds_reply};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input{data, size};
    const discovery_kind kind = input.PickValueInArray(kinds);
    const discovery_form form = input.ConsumeBool() ? discovery_form::spx : discovery_form::strm;
    const transport_header header = input.ConsumeBool() ? transport_header::stripped : transport_header::included;
    const std::vector<uint8_t> datagram = input.ConsumeRemainingBytes<uint8_t>();

    c_strm_bcast_pkt packet{kind, std::nullopt, form};
    if (!packet.parse(datagram, header)) return 0;
    const std::vector<uint8_t> written = packet.write();
    c_strm_bcast_pkt again{packet.kind, std::nullopt, packet.form};
    if (again.parse(written) && again.kind != packet.kind) std::abort();
    return 0;
}
