#include "security/provider/hash_interface.h"

#include <optional>

#include "qvlib.h"
#include "security/builtin/digest.h"
#include "utils/memory.h"

namespace qv {

struct HashSession {
    std::optional<Digest> digest;  // none for an unknown algorithm
};

namespace {

constexpr int32_t done = 1;
constexpr int32_t refused = 0;

std::optional<Digest> digest_for(hash_algorithm algorithm) {
    switch (algorithm) {
        case hash_algorithm::sha1: return Digest{sha1_algorithm};
        case hash_algorithm::sha256: return Digest{sha256_algorithm};
        case hash_algorithm::md5: return Digest{md5_algorithm};
    }
    return std::nullopt;
}

HashSession* create_session(hash_algorithm algorithm) {
    return try_new<HashSession>(HashSession{digest_for(algorithm)}).release();
}

uint32_t digest_length(HashSession* session) {
    return session->digest ? static_cast<uint32_t>(session->digest->algorithm().length) : 0;
}

uint32_t block_length(HashSession* session) {
    return session->digest && &session->digest->algorithm() == &sha1_algorithm ? Digest::block_size : 0;
}

int32_t begin_message(HashSession* session) {
    if (!session->digest) return refused;
    session->digest = Digest{session->digest->algorithm()};
    return done;
}

int32_t add_to_message(HashSession* session, const uint8_t* data, size_t length) {
    if (!session->digest) return refused;
    session->digest->add({data, length});
    return done;
}

int32_t end_message(HashSession* session, uint8_t* digest) {
    if (!session->digest) return refused;
    session->digest->finish({digest, digest_length(session)});
    return done;
}

constexpr HashEntries builtin_entries{
    .HashCreateSession = create_session,
    .HashDestroySession = [](HashSession* session) { delete session; },
    .HashBeginHash = begin_message,
    .HashEndHash = end_message,
    .HashHashBlock = add_to_message,
    .HashHashLen = digest_length,
    .HashHashBlockLen = block_length,
    .HashInitDLL = [](uint8_t /*fips*/) { return done; },
    .HashFiniDLL = [] {},
    .GetDllVersionNumber = GetDllVersionNumber,
};

}  // namespace

bool HashInterface::bind() {
    if (builtin_entries.HashInitDLL(fips_mode()) != initialised) return false;
    builtin_entries.GetDllVersionNumber();
    entries_ = builtin_entries;
    return true;
}

void HashInterface::unbind() {
    entries_.HashFiniDLL();
    entries_ = {};
}

}  // namespace qv
