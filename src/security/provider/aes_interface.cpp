#include "security/provider/aes_interface.h"

#include <algorithm>
#include <climits>

#include "qvlib.h"
#include "security/builtin/aes.h"
#include "utils/memory.h"

namespace qv {

struct AesSession {
    MemPtr<uint8_t[]> key;
    std::optional<AesKeySchedule> schedule;
};

namespace {

constexpr int32_t done = 1;
constexpr int32_t refused = 0;

int32_t forget_key(AesSession* session) {
    *session = {};
    return done;
}

int32_t set_key(AesSession* session, const uint8_t* key, uint32_t bits) {
    forget_key(session);
    const size_t size = bits / CHAR_BIT;
    session->key = try_alloc_array<uint8_t>(size);
    if (!session->key) return size == 0 ? refused : AesEntries::out_of_memory;
    std::copy_n(key, size, session->key.get());

    if (bits % CHAR_BIT == 0) session->schedule = rijndael_key_schedule({session->key.get(), size});
    return session->schedule ? done : refused;
}

template <auto cipher>
int32_t block_entry(AesSession* session, const uint8_t* in, uint8_t* out) {
    if (!session->schedule) return refused;
    le_put(out, cipher(*session->schedule, le_get<AesBlock>(in)));
    return done;
}

template <auto cipher>
int32_t cbc_entry(AesSession* session, const uint8_t* iv, uint32_t /*unused*/, uint8_t* data, uint32_t length) {
    if (!session->schedule) return refused;
    cipher(*session->schedule, le_get<AesBlock>(iv), {data, length});
    return done;
}

constexpr AesEntries builtin_entries{
    .AESCreateSession = [] { return try_new<AesSession>().release(); },
    .AESDestroySession = [](AesSession* session) { delete session; },
    .AESKeyInit = set_key,
    .AESKeyFini = forget_key,
    .AESEncryptBlock = block_entry<aes_encrypt>,
    .AESEncryptCBC = cbc_entry<aes_cbc_encrypt>,
    .AESDecryptBlock = block_entry<aes_decrypt>,
    .AESDecryptCBC = cbc_entry<aes_cbc_decrypt>,
    .AESInitDLL = [](uint8_t /*fips*/) { return done; },
    .AESFiniDLL = [] {},
    .GetDllVersionNumber = GetDllVersionNumber,
};

}  // namespace

bool AesInterface::bind() {
    if (builtin_entries.AESInitDLL(fips_mode()) != initialised) return false;
    builtin_entries.GetDllVersionNumber();
    entries_ = builtin_entries;
    return true;
}

void AesInterface::unbind() {
    entries_.AESFiniDLL();
    entries_ = {};
}

}  // namespace qv
