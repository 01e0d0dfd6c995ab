// Profile files, plain or scrambled. Whatever sections a text yields must be written back in a form that yields them
// again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "utils/profile_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    const std::optional<std::string> text = profile_text_decode(std::string{reinterpret_cast<const char*>(data), size});
    if (!text) return 0;
    const std::vector<ProfileSection> sections = profile_text_parse(*text);
    for (const ProfileSection& section : sections) {
        if (!profile_text_can_hold(section)) std::abort();
    }
    if (profile_text_parse(profile_text_build(sections)) != sections) std::abort();
    return 0;
}
