#include "security/tls/tls_error.h"

#include <array>

#include "utils/message_ids.h"
#include "utils/message_source.h"

namespace qv {
namespace {

constexpr size_t text_size = 1024;

static_assert(msg::tls_provider_text == msg{QV_TLS_MESSAGE_TEXT} && msg::tls_provider_code == msg{QV_TLS_MESSAGE_CODE});

}  // namespace

TlsError::TlsError(const TlsInterface& provider, const MessageSource* messages)
    : provider_{provider}, messages_{messages}, handle_{provider.bound() ? provider->CreateTlsError() : nullptr} {}

TlsError::~TlsError() {
    if (provider_.bound() && handle_ != nullptr) provider_->DestroyTlsError(handle_);
}

std::optional<std::string> TlsError::text() const {
    if (!provider_.bound() || handle_ == nullptr) return std::nullopt;
    uint32_t argument_is_text = 0;
    const uint32_t number = provider_->GetTlsErrorId(handle_, &argument_is_text);
    if (number == 0 || messages_ == nullptr) return "";

    const MsgArg argument = argument_is_text != 0 ? MsgArg{provider_->GetTlsErrorArg(handle_)}
                                                  : MsgArg{provider_->GetTlsErrorCode(handle_)};
    std::array<char, text_size> buffer;
    return std::string{buffer.data(), msg_get(*messages_, msg{number}, buffer, argument)};
}

}  // namespace qv
