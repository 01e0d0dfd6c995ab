// The built-in provider against the examples that its standards publish, reached as a caller reaches any provider.
#include <gtest/gtest.h>

#include <string>

#include "security/provider/providers.h"
#include "security/tls/tls_connection.h"
#include "support/environment.h"

namespace qv::test {
namespace {

// Loads the built-in provider around each test and gives the test bodies its two tables of
// entries.
class BuiltinProvider : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no entry is called after a failed
    // load.
    void SetUp() override { ASSERT_EQ(crypto_library_load(provider_kind::builtin), crypto_result::ok); }
    // Loads are counted across the whole process. One left over from here would keep the
    // interfaces bound and upset the test that expects the last unload to unbind them.
    void TearDown() override { crypto_library_unload(provider_kind::builtin); }

    // Both references are taken when the fixture is constructed, which is before SetUp. The
    // entries behind them are called only in the test bodies, after the load.
    const AesEntries& aes = *aes_builtin_interface.operator->();
    const HashEntries& hash = *hash_builtin_interface.operator->();
};

ByteString bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// Owns one AES session with its key for the length of a scope. A refused key does not throw: the
// caller has to look at result. The entries are held by reference, so the table must outlive this
// object.
class AesSessionOf {
public:
    AesSessionOf(const AesEntries& aes, const ByteString& key) : aes_{aes}, session_{aes.AESCreateSession()} {
        // The key length is passed in bits, so a key of 16 bytes is announced as 128.
        result = aes.AESKeyInit(session_, key.data(), static_cast<uint32_t>(key.size() * 8));
    }
    ~AesSessionOf() {
        // The key is finished before the session that holds it is destroyed. This also runs after
        // a key that AESKeyInit refused.
        aes_.AESKeyFini(session_);
        aes_.AESDestroySession(session_);
    }
    // A copy would finish and destroy the same session a second time.
    AesSessionOf(const AesSessionOf&) = delete;
    AesSessionOf& operator=(const AesSessionOf&) = delete;

    [[nodiscard]] AesSession* get() const { return session_; }
    int32_t result;

private:
    const AesEntries& aes_;
    AesSession* session_;
};

// FIPS 197, appendix C.
TEST_F(BuiltinProvider, AesBlocksMatchTheExamplesOfAllThreeKeyLengths) {
    const ByteString plain = hex("00112233445566778899aabbccddeeff");
    const struct {
        const char* key;
        const char* cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& [key, cipher] : cases) {
        const AesSessionOf session{aes, hex(key)};
        ASSERT_EQ(session.result, 1) << key;
        ByteString out(16);
        EXPECT_EQ(aes.AESEncryptBlock(session.get(), plain.data(), out.data()), 1);
        EXPECT_EQ(out, hex(cipher)) << key;
        // Decryption starts from the cipher text just produced and writes to a buffer of its own,
        // so the plain text can only reappear through the call.
        ByteString back(16);
        EXPECT_EQ(aes.AESDecryptBlock(session.get(), out.data(), back.data()), 1);
        EXPECT_EQ(back, plain) << key;
    }
}

// NIST SP 800-38A, F.2.1 and F.2.2, with eight bytes more than two blocks: those are left alone.
TEST_F(BuiltinProvider, CbcWorksInPlaceOnWholeBlocksAndKeepsTheIv) {
    const AesSessionOf session{aes, hex("2b7e151628aed2a6abf7158809cf4f3c")};
    const ByteString iv = hex("000102030405060708090a0b0c0d0e0f");
    const ByteString tail = hex("0102030405060708");
    ByteString plain = hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51");
    plain.insert(plain.end(), tail.begin(), tail.end());
    ByteString cipher = hex("7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2");
    cipher.insert(cipher.end(), tail.begin(), tail.end());

    ByteString data = plain;
    ByteString iv_copy = iv;
    // 40 bytes are two blocks of 16 and 8 more. The call still answers 1, and the last 8 bytes
    // must come out as they went in.
    EXPECT_EQ(aes.AESEncryptCBC(session.get(), iv_copy.data(), 0, data.data(), 40), 1);
    EXPECT_EQ(data, cipher);
    // Uses the IV buffer that encryption has just had. If that call had moved the IV on, the first
    // block would decrypt wrongly.
    EXPECT_EQ(aes.AESDecryptCBC(session.get(), iv_copy.data(), 0, data.data(), 40), 1);
    EXPECT_EQ(data, plain);
    EXPECT_EQ(iv_copy, iv);
}

TEST_F(BuiltinProvider, AKeyOfAnotherLengthIsRefused) {
    // 8 bytes make 64 bits, which is not an AES key length. The session exists all the same, and
    // its block call must answer 0 instead of working without a key.
    const AesSessionOf session{aes, hex("0001020304050607")};
    EXPECT_EQ(session.result, 0);
    ByteString block(16);
    EXPECT_EQ(aes.AESEncryptBlock(session.get(), block.data(), block.data()), 0);
}

// Hashes a message in pieces of at most the given size and returns the digest. The piece must not
// be 0, or the loop would never advance through a message that has bytes.
ByteString digest_of(const HashEntries& hash, hash_algorithm algorithm, const ByteString& message, size_t piece) {
    HashSession* session = hash.HashCreateSession(algorithm);
    // The session itself tells how long its digest is, so one helper serves algorithms with
    // digests of 16, 20 and 32 bytes.
    ByteString digest(hash.HashHashLen(session));
    EXPECT_EQ(hash.HashBeginHash(session), 1);
    // The last piece is cut to what is left: 80 bytes in pieces of 63 go in as 63 and 17. An empty
    // message makes no block call at all, only the begin and the end.
    for (size_t at = 0; at < message.size(); at += piece) {
        EXPECT_EQ(hash.HashHashBlock(session, message.data() + at, std::min(piece, message.size() - at)), 1);
    }
    EXPECT_EQ(hash.HashEndHash(session, digest.data()), 1);
    hash.HashDestroySession(session);
    return digest;
}

// FIPS 180-1 and 180-2, appendices A and B; RFC 1321, appendix A.5.
TEST_F(BuiltinProvider, DigestsMatchThePublishedExamplesInPiecesOfAnySize) {
    using enum hash_algorithm;
    // 56 bytes fit in one block of 64, but the padding byte and the 8-byte length after them do
    // not, so the digest needs a second block.
    const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string digits = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    const struct {
        hash_algorithm algorithm;
        std::string message;
        const char* digest;
    } cases[] = {
        {sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {sha1, two_blocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {sha1, std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {sha256, two_blocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {sha256, std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {md5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {md5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {md5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {md5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {md5, digits, "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [algorithm, message, digest] : cases) {
        const ByteString bytes = bytes_of(message);
        // One byte more than the message passes it whole, and keeps the piece above 0 for the
        // empty message.
        EXPECT_EQ(to_hex(digest_of(hash, algorithm, bytes, bytes.size() + 1)), to_hex(hex(digest))) << digest;
        EXPECT_EQ(to_hex(digest_of(hash, algorithm, bytes, 1)), to_hex(hex(digest))) << digest;
        // 63 is one less than the block of 64, so the pieces drift across the block boundaries. A
        // million bytes make 15873 pieces of 63 and a last one of a single byte.
        EXPECT_EQ(to_hex(digest_of(hash, algorithm, bytes, 63)), to_hex(hex(digest))) << digest;
    }
}

TEST_F(BuiltinProvider, ASessionServesOneMessageAfterAnother) {
    HashSession* session = hash.HashCreateSession(hash_algorithm::md5);
    ByteString digest(16);
    ASSERT_EQ(hash.HashBeginHash(session), 1);
    ASSERT_EQ(hash.HashHashBlock(session, bytes_of("xyz").data(), 3), 1);
    // Beginning again without ending drops the "xyz" already taken in. The digest expected below
    // is that of "abc" alone.
    ASSERT_EQ(hash.HashBeginHash(session), 1);
    ASSERT_EQ(hash.HashHashBlock(session, bytes_of("abc").data(), 3), 1);
    ASSERT_EQ(hash.HashEndHash(session, digest.data()), 1);
    EXPECT_EQ(digest, hex("900150983cd24fb0d6963f7d28e17f72"));
    hash.HashDestroySession(session);
}

TEST_F(BuiltinProvider, LengthsAreTold) {
    // Code 4 still gets a session, but one with both lengths 0. A block length is told only for
    // code 1; 2 and 3 answer 0 although their digests have a length.
    const struct {
        uint32_t code;
        uint32_t length;
        uint32_t block_length;
    } cases[] = {{1, 20, 64}, {2, 32, 0}, {3, 16, 0}, {4, 0, 0}};
    for (const auto& [code, length, block_length] : cases) {
        HashSession* session = hash.HashCreateSession(hash_algorithm{code});
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(hash.HashHashLen(session), length) << code;
        EXPECT_EQ(hash.HashHashBlockLen(session), block_length) << code;
        hash.HashDestroySession(session);
    }
}

TEST_F(BuiltinProvider, AnUnknownAlgorithmAnswersNothing) {
    HashSession* session = hash.HashCreateSession(hash_algorithm{4});
    // The filling is not zero, so that an end which wrote a digest, or cleared the buffer, would
    // be noticed.
    ByteString digest(32, 0xEE);
    EXPECT_EQ(hash.HashBeginHash(session), 0);
    EXPECT_EQ(hash.HashHashBlock(session, digest.data(), 1), 0);
    EXPECT_EQ(hash.HashEndHash(session, digest.data()), 0);
    EXPECT_EQ(digest, ByteString(32, 0xEE));
    hash.HashDestroySession(session);
}

TEST(CryptoLibrary, KindsWithoutALibraryAreNotFound) {
    for (const uint32_t kind : {0, 4, 5}) {
        EXPECT_EQ(crypto_library_load(provider_kind{kind}), crypto_result::not_found) << kind;
        EXPECT_EQ(crypto_library_file(provider_kind{kind}), nullptr);
    }
    EXPECT_STREQ(crypto_library_file(provider_kind::rsa_tls), "qvrsa10.dll");
    EXPECT_STREQ(crypto_library_file(provider_kind::ecc_tls), "qvecc10.dll");
}

// Two loads need two unloads: after the first unload both interfaces are still bound, after the
// second neither is.
TEST(CryptoLibrary, IsUnboundOnlyByTheLastUnload) {
    ASSERT_EQ(crypto_library_load(provider_kind::builtin), crypto_result::ok);
    ASSERT_EQ(crypto_library_load(provider_kind::builtin), crypto_result::ok);
    EXPECT_TRUE(hash_builtin_interface.bound() && aes_builtin_interface.bound());
    crypto_library_unload(provider_kind::builtin);
    EXPECT_TRUE(hash_builtin_interface.bound() && aes_builtin_interface.bound());
    crypto_library_unload(provider_kind::builtin);
    EXPECT_FALSE(hash_builtin_interface.bound() || aes_builtin_interface.bound());
    // One unload more than there were loads must not upset the count: the load that follows has to
    // bind the interfaces again.
    crypto_library_unload(provider_kind::builtin);
    EXPECT_EQ(crypto_library_load(provider_kind::builtin), crypto_result::ok);
    EXPECT_TRUE(aes_builtin_interface.bound());
    crypto_library_unload(provider_kind::builtin);
}

// A TLS provider that is not there is never called, and its wrappers say so.
TEST(CryptoLibrary, AMissingTlsProviderLeavesEveryWrapperUnbound) {
    EXPECT_EQ(crypto_library_load(provider_kind::rsa_tls), crypto_result::not_found);
    EXPECT_FALSE(tls_rsa_interface.bound());
    // The session can be made without its provider. It reports an init error, and what it is asked
    // to create comes back null.
    const Ref<TlsSession> session = make_ref<TlsSession>(provider_kind::rsa_tls, certificate_kind::rsa);
    EXPECT_TRUE(session->init_error());
    EXPECT_EQ(session->create_error(nullptr), nullptr);
    EXPECT_EQ(session->create_connection(nullptr, nullptr), nullptr);
    // An error on an unbound interface has no text at all, which differs from having an empty one.
    const TlsError error{tls_rsa_interface, nullptr};
    EXPECT_EQ(error.text(), std::nullopt);
}

}  // namespace
}  // namespace qv::test
