/*
 * Makes a uniquely named folder under the system's temporary directory, then writes and reads
 * whole files in it as raw bytes until the destructor removes it.
 */
#include "support/Sandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

Sandbox::Sandbox()
{
    // mkdtemp overwrites the six X's in this buffer with the name it made, so path_ can only be
    // set from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "gdtest-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a sandbox folder");
    path_ = pattern;
}

Sandbox::~Sandbox()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

void Sandbox::Write(const std::string& name, const std::string& bytes) const
{
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Sandbox::Read(const std::string& name) const
{
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}
