#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace byteorder_detail {
// The unsigned integer as wide as T, through which T's bytes are moved.
template <class T>
using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                   std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
} // namespace byteorder_detail

// Little-endian load and store of integers and IEEE floats at any address,
// whatever the processor's own byte order.
template <class T> T LoadLittleEndian(const std::uint8_t* bytes)
{
    using Bits = byteorder_detail::Bits<T>;
    static_assert(std::is_arithmetic_v<T> && sizeof(Bits) == sizeof(T));
    Bits bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<Bits>(bits | static_cast<Bits>(static_cast<Bits>(bytes[i]) << (8 * i)));
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <class T> void StoreLittleEndian(std::uint8_t* bytes, T value)
{
    using Bits = byteorder_detail::Bits<T>;
    static_assert(std::is_arithmetic_v<T> && sizeof(Bits) == sizeof(T));
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}
