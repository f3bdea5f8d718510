#include "VncInput.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

VncInput::~VncInput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// NOLINTNEXTLINE(readability-make-member-function-const): reads the connection
bool VncInput::ReadAll(void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd_, p, size, 0);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool VncInput::Connect(int port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // Version 3.3: the server picks the security type, which is None for Qt.
    char version[12];
    std::uint32_t security = 0;
    if (!ReadAll(version, sizeof version) || std::memcmp(version, "RFB 003.", 8) != 0)
        return false;
    if (::send(fd_, "RFB 003.003\n", 12, MSG_NOSIGNAL) != 12 || !ReadAll(&security, 4) || ntohl(security) != 1)
        return false;
    // ClientInit (shared), then ServerInit: size, pixel format, name.
    const char shared = 1;
    unsigned char init[24];
    if (::send(fd_, &shared, 1, MSG_NOSIGNAL) != 1 || !ReadAll(init, sizeof init))
        return false;
    std::uint32_t nameLength = 0;
    std::memcpy(&nameLength, init + 20, 4);
    std::vector<char> name(ntohl(nameLength));
    return ReadAll(name.data(), name.size());
}

// NOLINTNEXTLINE(readability-make-member-function-const): types on the remote screen
void VncInput::Key(std::uint32_t keysym, bool down)
{
    unsigned char message[8] = {4, static_cast<unsigned char>(down ? 1 : 0), 0, 0};
    const std::uint32_t key = htonl(keysym);
    std::memcpy(message + 4, &key, 4);
    [[maybe_unused]] ssize_t sent = ::send(fd_, message, sizeof message, MSG_NOSIGNAL);
}

void VncInput::Press(std::uint32_t keysym)
{
    Key(keysym, true);
    Key(keysym, false);
}

void VncInput::Mnemonic(char letter)
{
    Key(kAltLeft, true);
    Press(static_cast<unsigned char>(letter));
    Key(kAltLeft, false);
}
