/*
 * Assembles a small ELF image in one string: a zeroed file header, the sections' data, the name
 * table, then the section header table. The file header's table fields are filled in last, once
 * the offsets are known. Multi-byte numbers go through one helper that honours the chosen byte
 * order. The damage switches replace only values written in headers, so the data and names they
 * describe stay where they were.
 */
#include "support/ElfBuilder.h"

namespace {

// Grows the string with NULs when the field ends past it, so callers may write beyond the end.
// With 2 bytes, 0x0102 is stored as 01 02 when big and as 02 01 otherwise.
void put(std::string& out, std::size_t at, std::uint64_t value, int bytes, bool big)
{
    if (out.size() < at + bytes)
        out.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; ++i) {
        int shift = big ? (bytes - 1 - i) * 8 : i * 8;
        out[at + i] = static_cast<char>((value >> shift) & 0xFF);
    }
}

} // namespace

std::string ElfBuilder::Version(const std::array<std::uint32_t, 4>& numbers) const
{
    std::string data;
    for (std::size_t i = 0; i < 4; ++i)
        put(data, 4 * i, numbers[i], 4, bigEndian);
    return data;
}

std::string ElfBuilder::Bytes() const
{
    const std::size_t ehsize = is64 ? 64 : 52;
    const std::size_t entsize = is64 ? 64 : 40;
    std::string out(ehsize, '\0');
    out[0] = 0x7f;
    out[1] = 'E';
    out[2] = 'L';
    out[3] = 'F';
    out[4] = is64 ? 2 : 1;
    out[5] = bigEndian ? 2 : 1;
    out[6] = 1;

    // Section data, then the name table ("", names..., ".shstrtab").
    std::vector<std::uint64_t> offsets;
    for (const Section& s : sections) {
        offsets.push_back(out.size());
        out += s.data;
    }
    std::string names(1, '\0');
    std::vector<std::uint32_t> nameOffsets;
    for (const Section& s : sections) {
        // Offsets count from the table's leading NUL: names ".ab" and ".c" get 1 and 5.
        nameOffsets.push_back(static_cast<std::uint32_t>(names.size()));
        names += s.name;
        names += '\0';
    }
    const auto tableNameOffset = static_cast<std::uint32_t>(names.size());
    names += ".shstrtab";
    names += '\0';
    const std::uint64_t namesOffset = out.size();
    out += names;

    const std::uint64_t tableOffset = out.size();
    const std::size_t count = sections.size() + 2; // null, sections, names
    auto header = [&](std::size_t index, std::uint32_t name, std::uint32_t type, std::uint64_t offset,
                      std::uint64_t size, std::uint32_t link) {
        std::size_t at = tableOffset + index * entsize;
        // Writing the entry's last byte first stretches the file to a whole entry. The fields
        // below end at byte 44 of 64, or 28 of 40, so the final entry would otherwise be cut
        // short.
        put(out, at + entsize - 1, 0, 1, bigEndian);
        put(out, at, name, 4, bigEndian);
        put(out, at + 4, type, 4, bigEndian);
        if (is64) {
            put(out, at + 24, offset, 8, bigEndian);
            put(out, at + 32, size, 8, bigEndian);
            put(out, at + 40, link, 4, bigEndian);
        } else {
            put(out, at + 16, offset, 4, bigEndian);
            put(out, at + 20, size, 4, bigEndian);
            put(out, at + 24, link, 4, bigEndian);
        }
    };
    // With extendedCount the null entry's size carries the real count, and the header's shnum is
    // written as 0 unless shnum itself is set.
    header(0, 0, 0, 0, extendedCount ? count : 0, 0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        bool last = i + 1 == sections.size();
        header(i + 1, last && lastNameOffset ? *lastNameOffset : nameOffsets[i], sections[i].type,
               last && lastDataOffset ? *lastDataOffset : offsets[i],
               last && lastSize ? *lastSize : sections[i].data.size(), 0);
    }
    header(count - 1, tableNameOffset, 3, namesOffset, stringTableSize ? *stringTableSize : names.size(), 0);

    const std::size_t shoffAt = is64 ? 40 : 32;
    put(out, shoffAt, shoff ? *shoff : tableOffset, is64 ? 8 : 4, bigEndian);
    const std::size_t tail = is64 ? 58 : 46;
    put(out, tail, shentsize ? *shentsize : entsize, 2, bigEndian);
    put(out, tail + 2, shnum ? *shnum : (extendedCount ? 0 : count), 2, bigEndian);
    // The name table is the last entry: one section gives a count of 3 and index 2.
    put(out, tail + 4, shstrndx ? *shstrndx : count - 1, 2, bigEndian);
    return out;
}
