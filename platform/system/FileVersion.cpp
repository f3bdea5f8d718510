/*
 * Finds one named section in an ELF file and decodes its first sixteen bytes as four numbers; it
 * also finds the running program's path through /proc. ReadFileVersion builds an ElfReader, whose
 * Version calls readIdent first, because the word size and byte order set there steer the later
 * decoding. readSections then loads the section headers and their names, and Version walks them
 * until isVersionSection matches. File bytes come in through read, which refuses ranges beyond the
 * file's size, so damaged offsets end in an empty result.
 */
#include "platform/system/FileVersion.h"

#include "platform/UniqueFd.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kSectionName[] = ".gd_version";

// Reads the ELF structures of one file with every offset checked against the
// file's size, in the file's own byte order and word size.
class ElfReader {
public:
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. For anything but a regular
    // file size_ stays 0, so readIdent's first read fails.
    explicit ElfReader(const std::string& fileName) : fd_(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat st {};
        if (fd_.Valid() && ::fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<std::uint64_t>(st.st_size);
    }

    std::optional<std::array<std::uint32_t, 4>> Version();

private:
    // Every section header, and the names they point into.
    struct SectionTable {
        // Raw headers in the file's own layout: entry i starts at i * entrySize, and the vector
        // holds exactly count * entrySize bytes.
        std::vector<unsigned char> entries;
        std::uint64_t count = 0;
        std::uint64_t entrySize = 0;
        std::vector<char> names;
    };

    bool readIdent();
    std::optional<SectionTable> readSections();
    bool isVersionSection(const SectionTable& table, std::uint64_t nameOffset) const;

    bool read(std::uint64_t offset, void* out, std::uint64_t length) const
    {
        // Compared by subtraction because offset + length could wrap. Testing length first keeps
        // size_ - length from going below zero: with a size of 100 and a length of 16, the last
        // offset allowed is 84.
        if (length > size_ || offset > size_ - length)
            return false;
        auto* p = static_cast<unsigned char*>(out);
        while (length > 0) {
            // pread may return fewer bytes than asked, so the loop goes on from there. A result of
            // 0 means the file has shrunk since its size was taken, and counts as failure.
            ssize_t got = ::pread(fd_.Get(), p, length, static_cast<off_t>(offset));
            if (got <= 0)
                return false;
            p += got;
            offset += static_cast<std::uint64_t>(got);
            length -= static_cast<std::uint64_t>(got);
        }
        return true;
    }

    // Builds the value byte by byte, so neither the host's byte order nor the alignment of p
    // matters. Bytes 01 02 give 0x0201 in a little-endian file and 0x0102 in a big-endian one. At
    // most 8 bytes fit.
    std::uint64_t number(const unsigned char* p, int bytes) const
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            int shift = bigEndian_ ? (bytes - 1 - i) * 8 : i * 8;
            value |= static_cast<std::uint64_t>(p[i]) << shift;
        }
        return value;
    }

    struct SectionHeader {
        std::uint64_t name = 0;
        std::uint64_t type = 0;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::uint64_t link = 0;
    };
    // Name and type sit at the same place in both classes. The flags and address after them take 8
    // bytes each in 64-bit files and 4 in 32-bit ones, which moves the offset field from 16 to 24.
    // The caller must supply a whole header.
    SectionHeader section(const unsigned char* p) const
    {
        SectionHeader h;
        h.name = number(p, 4);
        h.type = number(p + 4, 4);
        if (is64_) {
            h.offset = number(p + 24, 8);
            h.size = number(p + 32, 8);
            h.link = number(p + 40, 4);
        } else {
            h.offset = number(p + 16, 4);
            h.size = number(p + 20, 4);
            h.link = number(p + 24, 4);
        }
        return h;
    }

    UniqueFd fd_;
    std::uint64_t size_ = 0;
    // Both flags hold their real values only after readIdent has succeeded.
    bool is64_ = false;
    bool bigEndian_ = false;
};

// The ELF signature, and the word size and byte order the rest is read in.
bool ElfReader::readIdent()
{
    unsigned char ident[EI_NIDENT];
    if (!fd_.Valid() || !read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return false;
    if (ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64)
        return false;
    if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB)
        return false;
    is64_ = ident[EI_CLASS] == ELFCLASS64;
    bigEndian_ = ident[EI_DATA] == ELFDATA2MSB;
    return true;
}

std::optional<ElfReader::SectionTable> ElfReader::readSections()
{
    unsigned char header[sizeof(Elf64_Ehdr)];
    const std::uint64_t headerSize = is64_ ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (!read(0, header, headerSize))
        return std::nullopt;
    std::uint64_t shoff = is64_ ? number(header + 40, 8) : number(header + 32, 4);
    // Entry size, entry count and name table index are three adjacent 16-bit fields in both
    // classes; only their start differs.
    const unsigned char* tail = header + (is64_ ? 58 : 46);
    std::uint64_t shentsize = number(tail, 2);
    std::uint64_t shnum = number(tail + 2, 2);
    std::uint64_t shstrndx = number(tail + 4, 2);
    // Entries larger than the known structure are accepted, since the walk steps by the file's own
    // entry size; smaller ones would let section read past their end.
    const std::uint64_t minEntry = is64_ ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    if (shoff == 0 || shentsize < minEntry)
        return std::nullopt;

    // Section 0 carries the counts that do not fit the header.
    std::vector<unsigned char> entry(shentsize);
    if (!read(shoff, entry.data(), shentsize))
        return std::nullopt;
    SectionHeader first = section(entry.data());
    if (shnum == 0)
        shnum = first.size;
    if (shstrndx == SHN_XINDEX)
        shstrndx = first.link;
    // Dividing instead of multiplying avoids overflow, and it bounds the table by the file's size
    // before memory is reserved for it.
    if (shnum == 0 || shstrndx >= shnum || shnum > size_ / shentsize)
        return std::nullopt;

    SectionTable table;
    table.count = shnum;
    table.entrySize = shentsize;
    table.entries.resize(shnum * shentsize);
    if (!read(shoff, table.entries.data(), table.entries.size()))
        return std::nullopt;
    SectionHeader names = section(table.entries.data() + shstrndx * shentsize);
    // A NOBITS section has no bytes in the file. The size is checked before the resize, so a
    // damaged header cannot ask for a huge buffer.
    if (names.type == SHT_NOBITS || names.size > size_)
        return std::nullopt;
    table.names.resize(names.size);
    if (!read(names.offset, table.names.data(), table.names.size()))
        return std::nullopt;
    return table;
}

// Whether the name at nameOffset, ended inside the names, is the version
// section's.
bool ElfReader::isVersionSection(const SectionTable& table, std::uint64_t nameOffset) const
{
    if (nameOffset >= table.names.size())
        return false;
    const char* name = table.names.data() + nameOffset;
    std::size_t room = table.names.size() - nameOffset;
    // strnlen returns room when no terminator lies inside the names; only after that test may
    // strcmp run.
    return ::strnlen(name, room) != room && std::strcmp(name, kSectionName) == 0;
}

std::optional<std::array<std::uint32_t, 4>> ElfReader::Version()
{
    if (!readIdent())
        return std::nullopt;
    const std::optional<SectionTable> table = readSections();
    if (!table)
        return std::nullopt;

    for (std::uint64_t i = 0; i < table->count; ++i) {
        SectionHeader h = section(table->entries.data() + i * table->entrySize);
        if (!isVersionSection(*table, h.name))
            continue;
        unsigned char raw[16];
        // The first section with the right name decides: if it is too short or has no bytes, the
        // search ends without a version.
        if (h.type == SHT_NOBITS || h.size < sizeof raw || !read(h.offset, raw, sizeof raw))
            return std::nullopt;
        std::array<std::uint32_t, 4> version{};
        for (std::size_t k = 0; k < version.size(); ++k)
            version[k] = static_cast<std::uint32_t>(number(raw + 4 * k, 4));
        return version;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::array<std::uint32_t, 4>> ReadFileVersion(const std::string& fileName)
{
    if (fileName.empty())
        return std::nullopt;
    ElfReader reader(fileName);
    return reader.Version();
}

std::string ProgramFilePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts a long path silently and adds no terminator. A result that fills the
        // buffer may therefore be cut, so 4096 bytes returned lead to another try with 8192.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}
