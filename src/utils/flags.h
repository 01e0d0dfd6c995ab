// Sets of named bits. Each enumerator of E is a mask: Flags{cursor_flag::open, cursor_flag::at_end}.
#pragma once

#include <atomic>
#include <concepts>
#include <type_traits>

namespace qv {

template <class E>
[[nodiscard]] constexpr std::underlying_type_t<E> to_underlying(E value) {
    return static_cast<std::underlying_type_t<E>>(value);
}

template <class E>
class Flags {
public:
    using Bits = std::underlying_type_t<E>;

    constexpr Flags() = default;
    template <std::same_as<E>... More>
    constexpr Flags(E first, More... more)
        : bits_{static_cast<Bits>((to_underlying(first) | ... | to_underlying(more)))} {}

    // For words from the wire or from a caller; bits without a name are kept.
    [[nodiscard]] static constexpr Flags from_bits(Bits bits) { return Flags{static_cast<E>(bits)}; }
    [[nodiscard]] constexpr Bits bits() const { return bits_; }

    [[nodiscard]] constexpr bool has(Flags all) const { return (bits_ & all.bits_) == all.bits_; }
    [[nodiscard]] constexpr bool has_any(Flags some) const { return (bits_ & some.bits_) != 0; }
    [[nodiscard]] constexpr bool empty() const { return bits_ == 0; }
    [[nodiscard]] constexpr Flags without(Flags others) const { return from_bits(bits_ & ~others.bits_); }

    constexpr void set(Flags flags, bool on = true) { *this = on ? *this | flags : without(flags); }
    constexpr void clear(Flags flags) { *this = without(flags); }

    friend constexpr Flags operator|(Flags left, Flags right) { return from_bits(left.bits_ | right.bits_); }
    friend constexpr Flags operator&(Flags left, Flags right) { return from_bits(left.bits_ & right.bits_); }
    friend constexpr bool operator==(Flags, Flags) = default;

private:
    Bits bits_ = 0;
};

// A flag word that several threads change. Each change returns the flags as they were before it.
template <class E>
class AtomicFlags {
public:
    [[nodiscard]] Flags<E> load() const { return Flags<E>::from_bits(bits_.load()); }
    [[nodiscard]] bool has(Flags<E> all) const { return load().has(all); }

    Flags<E> set(Flags<E> flags) { return Flags<E>::from_bits(bits_.fetch_or(flags.bits())); }
    Flags<E> clear(Flags<E> flags) { return Flags<E>::from_bits(bits_.fetch_and(static_cast<Bits>(~flags.bits()))); }
    Flags<E> exchange(Flags<E> flags) { return Flags<E>::from_bits(bits_.exchange(flags.bits())); }

    // Sets the flags only when none at all is set, and says whether it did.
    [[nodiscard]] bool set_if_empty(Flags<E> flags) {
        Bits none = 0;
        return bits_.compare_exchange_strong(none, flags.bits());
    }

private:
    using Bits = typename Flags<E>::Bits;
    std::atomic<Bits> bits_{0};
};

}  // namespace qv
