#include "streams/transport/shm/names.h"

#include <algorithm>

#include "streams/utils/inter_process.h"
#include "streams/utils/shared_section.h"
#include "utils/flags.h"

namespace qv {
namespace {

constexpr const char* default_server_section = "Tarnel_Default";
constexpr const char* default_server_mutex = "Tarnel_Default_MUTEX";

constexpr size_t longest_name_with_full_prefix = 40;

struct Prefixes {
    std::string_view full;
    std::string_view brief;
};

// In the order of shm_object.
constexpr Prefixes prefixes[] = {
    {"Tarnel_SharedMemPort_", "TW_E"},
    {"Tarnel_SharedMemPortMutex_", "TW_M"},
    {"Tarnel_SharedMemReg_", "TW_R"},
};

std::optional<std::string> read_default_server() {
    const SectionView view{c_strm_shm_mem::Open(default_server_section).get()};
    const Bytes bytes = view.bytes();
    const auto terminator = std::ranges::find(bytes, 0);
    if (terminator == bytes.end()) return std::nullopt;
    return std::string{bytes.begin(), terminator};
}

}  // namespace

std::string shm_object_name(std::string_view server_name, shm_object kind) {
    const Prefixes& prefix = prefixes[to_underlying(kind)];
    std::string name{server_name.size() <= longest_name_with_full_prefix ? prefix.full : prefix.brief};
    return name.append(server_name);
}

std::optional<std::string> strm_get_default_shm_server() {
    const UniqueHandle mutex = c_strm_inter_mutex::Open(default_server_mutex);
    if (!mutex) return std::nullopt;

    // A server that died holding the mutex may have left half a name, but the mutex is ours all the same.
    const wait_result taken = wait_for(mutex.get(), wait_forever);
    std::optional<std::string> name = taken == wait_result::signalled ? read_default_server() : std::nullopt;
    if (taken != wait_result::failed) c_strm_inter_mutex::Release(mutex.get());
    return name;
}

}  // namespace qv
