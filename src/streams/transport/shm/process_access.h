#pragma once

namespace qv {

// Lets every account wait for this process, query it and duplicate its handles, which is how a server that runs under
// another account reaches a connection's sections and events. Granting it again changes nothing.
bool grant_access_to_own_process();

}  // namespace qv
