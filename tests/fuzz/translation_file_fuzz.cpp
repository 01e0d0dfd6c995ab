// The translation file between single-byte charsets, as a user may have edited or damaged it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <tuple>

#include "fuzz/host_files.h"
#include "utils/etc/byte_tables.h"
#include "utils/etc/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    FuzzedDataProvider input{data, size};
    const auto table = charset_table();
    const CharsetInfo& target = table[input.ConsumeIntegralInRange<size_t>(0, table.size() - 1)];
    const CharsetInfo& source = table[input.ConsumeIntegralInRange<size_t>(0, table.size() - 1)];
    fuzz::host_file("tarnel.cvf") = input.ConsumeRemainingBytes<uint8_t>();
    std::ignore = cvf_read_table(target, source);
    return 0;
}
