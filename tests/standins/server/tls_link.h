// The test server's side of TLS, through the same providers that the client loads.
#pragma once

#include <memory>

#include "server.h"
#include "support/wire/sockets.h"

namespace qv::test {

// Reads the certificates of the settings. False when one cannot be used.
bool prepare_tls(const Server& server);

// The link of an accepted client, which can change to TLS when the server has certificates.
std::unique_ptr<Link> make_client_link(const Server& server, socket_handle socket);

// Whether the server has certificates for that type of encryption.
bool serves_tls(const Server& server, uint16_t encryption);

// After the AppConnect reply: from now on every byte of the link passes through TLS. False when that cannot be.
bool start_tls(const Server& server, Link& link, uint16_t encryption);

}  // namespace qv::test
