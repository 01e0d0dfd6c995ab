// How servers are kept in a directory: each has one entry, named after it, in a container below the base DN.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/date_time.h"

namespace qv {

namespace ldap_attribute {
inline constexpr const char* object_class = "objectClass";
inline constexpr const char* common_name = "cn";
inline constexpr const char* description = "description";
inline constexpr const char* locality = "l";
inline constexpr const char* organizational_unit = "ou";
inline constexpr const char* presentation_address = "presentationAddress";
inline constexpr const char* created = "createTimestamp";
inline constexpr const char* modified = "modifyTimestamp";
}  // namespace ldap_attribute

// An entry has the first class, or in Active Directory the second.
inline constexpr const char* ldap_server_class = "applicationProcess";
inline constexpr const char* active_directory_server_class = "applicationEntity";

[[nodiscard]] std::string ldap_server_description();

[[nodiscard]] std::string ldap_container_dn(const std::optional<std::string>& base_dn);
[[nodiscard]] std::string ldap_container_filter();

// Whatever characters the name has, these mean that name alone. The filter without a name matches every server.
[[nodiscard]] std::string ldap_server_dn(std::string_view name, std::string_view container_dn);
[[nodiscard]] std::string ldap_server_filter(std::optional<std::string_view> name);

// Nothing unless the DN begins with a well-formed common name.
[[nodiscard]] std::optional<std::string> ldap_server_name_of(std::string_view dn);

// A time stamp begins with the UTC time as YYYYMMDDHHMMSS.
inline constexpr size_t ldap_stamp_length = 14;

// The stamp by which an entry's age is told: its last change, else its making. A stamp too short to hold the time
// counts as absent.
[[nodiscard]] std::optional<std::string_view> ldap_staleness_stamp(std::span<const std::string> modified,
                                                                   std::span<const std::string> created);

// Whether a stamp of at least that length is as old as the time-out, or of an earlier day. Never with a time-out of 0.
[[nodiscard]] bool ldap_stamp_is_stale(std::string_view stamp, uint32_t timeout_seconds, const DateTime& utc_now);

}  // namespace qv
