// What we use of the C binding of GSS-API (RFC 2744).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

using OM_uint32 = uint32_t;

// Only the library looks into these. Null stands for none, or for the default.
using gss_OID = struct gss_OID_desc*;
using gss_name_t = struct gss_name*;
using gss_ctx_id_t = struct gss_context*;
using gss_cred_id_t = struct gss_credential*;
using gss_channel_bindings_t = struct gss_channel_bindings*;

struct gss_buffer_desc {
    size_t length = 0;
    void* value = nullptr;
};

// Major statuses.
inline constexpr OM_uint32 GSS_S_COMPLETE = 0;
inline constexpr OM_uint32 GSS_S_CONTINUE_NEEDED = 1;

// Request flags.
inline constexpr OM_uint32 GSS_C_MUTUAL_FLAG = 2;
inline constexpr OM_uint32 GSS_C_REPLAY_FLAG = 4;

// Whether a status is a major or a minor one.
inline constexpr int GSS_C_GSS_CODE = 1;
inline constexpr int GSS_C_MECH_CODE = 2;

// Each returns the major status and stores the minor one.
struct GssEntries {
    OM_uint32 (*gss_import_name)(OM_uint32* minor, gss_buffer_desc* text, gss_OID name_type, gss_name_t* name);
    OM_uint32 (*gss_release_name)(OM_uint32* minor, gss_name_t* name);
    OM_uint32 (*gss_init_sec_context)(OM_uint32* minor, gss_cred_id_t credential, gss_ctx_id_t* context,
                                      gss_name_t target, gss_OID mechanism, OM_uint32 flags, OM_uint32 seconds,
                                      gss_channel_bindings_t bindings, gss_buffer_desc* input,
                                      gss_OID* actual_mechanism, gss_buffer_desc* output, OM_uint32* actual_flags,
                                      OM_uint32* actual_seconds);
    OM_uint32 (*gss_delete_sec_context)(OM_uint32* minor, gss_ctx_id_t* context, gss_buffer_desc* output);
    OM_uint32 (*gss_display_status)(OM_uint32* minor, OM_uint32 status, int status_type, gss_OID mechanism,
                                    OM_uint32* message_context, gss_buffer_desc* text);
    OM_uint32 (*gss_release_buffer)(OM_uint32* minor, gss_buffer_desc* buffer);
};

}  // namespace qv
