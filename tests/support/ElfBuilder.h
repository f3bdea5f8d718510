#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds small ELF files by hand, with switches for damaged headers, to test
// readers of the program file's version section.
struct ElfBuilder {
    struct Section {
        std::string name;
        std::string data;
        std::uint32_t type = 1; // SHT_PROGBITS
    };

    bool is64 = true;
    bool bigEndian = false;
    std::vector<Section> sections;

    // Damage, applied as the file is written.
    std::optional<std::uint64_t> shoff;
    std::optional<std::uint16_t> shnum;
    std::optional<std::uint16_t> shstrndx;
    std::optional<std::uint16_t> shentsize;
    bool extendedCount = false; // shnum 0, the count in section 0
    std::optional<std::uint32_t> lastNameOffset;
    std::optional<std::uint64_t> lastDataOffset;
    std::optional<std::uint64_t> lastSize;
    std::optional<std::uint64_t> stringTableSize;

    // The four numbers as the section holds them, in the file's byte order.
    std::string Version(const std::array<std::uint32_t, 4>& numbers) const;
    std::string Bytes() const;
};
