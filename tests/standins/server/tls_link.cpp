#include "tls_link.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "qvtls.h"
#include "support/wire/terms.h"

namespace qv::test {
namespace {

// Only the test server asks a provider for this role.
constexpr uint32_t role_server = 1;

struct Provider {
    decltype(&::InitTlsDLL) InitTlsDLL;
    decltype(&::CreateTlsSession) CreateTlsSession;
    decltype(&::TlsSessionInit) TlsSessionInit;
    decltype(&::TlsSessionSetCertFile) TlsSessionSetCertFile;
    decltype(&::CreateTlsError) CreateTlsError;
    decltype(&::CreateTlsConnection) CreateTlsConnection;
    decltype(&::TlsConnectionReceiveBytes) TlsConnectionReceiveBytes;
    decltype(&::TlsConnectionRead) TlsConnectionRead;
    decltype(&::TlsConnectionWrite) TlsConnectionWrite;

    qv_tls_session* session = nullptr;
};

template <class Entry>
bool bind(HMODULE module, Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return entry != nullptr;
}

size_t send_raw(void* context, const void* bytes, size_t length);
void ignore(void* /*context*/) {}
void* no_lock() {
    return nullptr;
}
void lock_nothing(void* /*lock*/) {}
void sleep_ms(void* /*context*/, uint32_t milliseconds) {
    SleepEx(milliseconds, TRUE);
}

const qv_tls_services services{send_raw, ignore, no_lock, lock_nothing, lock_nothing, lock_nothing, sleep_ms};

std::optional<Provider> load_provider(uint16_t encryption, const std::string& certificate_file) {
    const bool ecc = encryption == Terms::ecc_tls;
    HMODULE module = LoadLibraryA(ecc ? "qvecc10.dll" : "qvrsa10.dll");
    Provider provider{};
    if (module == nullptr || !bind(module, provider.InitTlsDLL, "InitTlsDLL") ||
        !bind(module, provider.CreateTlsSession, "CreateTlsSession") ||
        !bind(module, provider.TlsSessionInit, "TlsSessionInit") ||
        !bind(module, provider.TlsSessionSetCertFile, "TlsSessionSetCertFile") ||
        !bind(module, provider.CreateTlsError, "CreateTlsError") ||
        !bind(module, provider.CreateTlsConnection, "CreateTlsConnection") ||
        !bind(module, provider.TlsConnectionReceiveBytes, "TlsConnectionReceiveBytes") ||
        !bind(module, provider.TlsConnectionRead, "TlsConnectionRead") ||
        !bind(module, provider.TlsConnectionWrite, "TlsConnectionWrite") || provider.InitTlsDLL(0) != 1) {
        std::fprintf(stderr, "No TLS provider: %lu\n", GetLastError());
        return std::nullopt;
    }
    provider.session = provider.CreateTlsSession(ecc ? QV_TLS_CERTIFICATE_ECC : QV_TLS_CERTIFICATE_RSA, role_server);
    if (provider.session == nullptr ||
        provider.TlsSessionInit(provider.session, &services, provider.CreateTlsError(), nullptr) != QV_TLS_OK ||
        provider.TlsSessionSetCertFile(provider.session, certificate_file.c_str()) != QV_TLS_OK) {
        return std::nullopt;
    }
    return provider;
}

// By encryption type; filled before the first client comes.
std::map<uint16_t, Provider> providers;

class TlsLink final : public SocketLink {
public:
    TlsLink(socket_handle socket, std::optional<std::string> record) : SocketLink{socket}, record_{std::move(record)} {}

    bool start(const Provider& provider) {
        connection_ = provider.CreateTlsConnection(this, provider.session, provider.CreateTlsError());
        if (connection_ != nullptr) provider_ = &provider;
        return connection_ != nullptr;
    }

    bool send(const ByteString& packet) override {
        if (provider_ == nullptr) return SocketLink::send(packet);
        return provider_->TlsConnectionWrite(connection_, packet.data(), packet.size()) == QV_TLS_OK;
    }

    bool send_raw(const ByteString& bytes) { return SocketLink::send(bytes); }

protected:
    bool read(uint8_t* buffer, size_t size) override {
        if (provider_ == nullptr) return SocketLink::read(buffer, size);
        while (plain_.size() < size) {
            if (!take_plain() && !take_raw()) return false;
        }
        std::copy_n(plain_.begin(), size, buffer);
        plain_.erase(plain_.begin(), plain_.begin() + static_cast<ptrdiff_t>(size));
        return true;
    }

private:
    bool take_plain() {
        std::array<uint8_t, 16384> chunk;
        size_t length = chunk.size();
        const int32_t result = provider_->TlsConnectionRead(connection_, chunk.data(), &length);
        plain_.insert(plain_.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(length));
        return result == QV_TLS_OK && length != 0;
    }

    bool take_raw() {
        std::array<uint8_t, 16384> raw;
        const size_t length = read_some(raw.data(), raw.size());
        if (length == 0) return false;
        if (record_) {
            std::ofstream{*record_, std::ios::app | std::ios::binary}.write(reinterpret_cast<const char*>(raw.data()),
                                                                            static_cast<std::streamsize>(length));
        }
        return provider_->TlsConnectionReceiveBytes(connection_, raw.data(), length) == QV_TLS_OK;
    }

    const std::optional<std::string> record_;
    const Provider* provider_ = nullptr;
    qv_tls_connection* connection_ = nullptr;
    ByteString plain_;
};

size_t send_raw(void* context, const void* bytes, size_t length) {
    const auto* begin = static_cast<const uint8_t*>(bytes);
    return static_cast<TlsLink*>(context)->send_raw({begin, begin + length}) ? length : QV_TLS_SEND_FAILED;
}

}  // namespace

bool prepare_tls(const Server& server) {
    for (const auto& [encryption, file] : server.settings.certificates) {
        std::optional<Provider> provider = load_provider(encryption, file);
        if (!provider) {
            std::fprintf(stderr, "Cannot serve TLS of type %u with %s\n", encryption, file.c_str());
            return false;
        }
        providers[encryption] = *provider;
    }
    return true;
}

std::unique_ptr<Link> make_client_link(const Server& server, socket_handle socket) {
    if (server.settings.certificates.empty()) return std::make_unique<SocketLink>(socket);
    return std::make_unique<TlsLink>(socket, server.settings.tls_record);
}

bool serves_tls(const Server& server, uint16_t encryption) {
    return server.settings.certificates.contains(encryption);
}

bool start_tls(const Server& /*server*/, Link& link, uint16_t encryption) {
    auto* tls = dynamic_cast<TlsLink*>(&link);
    return tls != nullptr && providers.contains(encryption) && tls->start(providers.at(encryption));
}

}  // namespace qv::test
