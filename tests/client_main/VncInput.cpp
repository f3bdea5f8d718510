/*
 * Speaks the client side of RFB over a loopback socket. Connect must succeed first: it runs the
 * handshake and stores the screen size that Screen later uses for its request, its buffer and its
 * bounds check. Keys are sent without waiting for an answer, while Screen asks for an update and
 * reads messages until one arrives. Everything comes through one byte stream, so each message has
 * to be read to its last byte, even when its content is of no use.
 */
#include "VncInput.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

// The descriptor is -1 if no connection was made. After a handshake that failed midway it is still
// open and is closed here.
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
        // A stream may deliver fewer bytes than asked, hence the loop. Zero means the other end
        // closed, a negative value an error or a time-out. A size of 0 succeeds without touching
        // the socket.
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
    // SOCK_CLOEXEC keeps programs started later by the test from inheriting the connection.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        // Without this the destructor would close the same number again, by then perhaps another
        // file's, and Screen would take the connection for open.
        fd_ = -1;
        return false;
    }
    // Version 3.3: the server picks the security type, which is None for Qt.
    char version[12];
    std::uint32_t security = 0;
    // Eight bytes are compared, so any minor version passes: a server that offers "RFB 003.008" is
    // accepted and then held to 3.3 by the answer.
    if (!ReadAll(version, sizeof version) || std::memcmp(version, "RFB 003.", 8) != 0)
        return false;
    // MSG_NOSIGNAL turns a closed connection into a failed send; otherwise SIGPIPE could end the
    // whole test program.
    if (::send(fd_, "RFB 003.003\n", 12, MSG_NOSIGNAL) != 12 || !ReadAll(&security, 4) || ntohl(security) != 1)
        return false;
    // ClientInit (shared), then ServerInit: size, pixel format, name.
    const char shared = 1;
    // Width and height take 2 bytes each and the pixel format 16, so the name's length starts at
    // byte 20. The name is read only to leave the stream at the next message.
    unsigned char init[24];
    if (::send(fd_, &shared, 1, MSG_NOSIGNAL) != 1 || !ReadAll(init, sizeof init))
        return false;
    std::uint16_t size[2];
    std::memcpy(size, init, 4);
    width_ = ntohs(size[0]);
    height_ = ntohs(size[1]);
    std::uint32_t nameLength = 0;
    std::memcpy(&nameLength, init + 20, 4);
    std::vector<char> name(ntohl(nameLength));
    return ReadAll(name.data(), name.size());
}

// NOLINTNEXTLINE(readability-make-member-function-const): types on the remote screen
void VncInput::Key(std::uint32_t keysym, bool down)
{
    // Key event: type 4, the down flag, two bytes of padding, then the key with its high byte
    // first. Return pressed is 4 1 0 0 0 0 ff 0d.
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

// Alt must stay down while the letter is pressed and released, or the window would see a plain
// letter. The cast keeps a letter above 0x7f from turning into a huge key number through its sign.
void VncInput::Mnemonic(char letter)
{
    Key(kAltLeft, true);
    Press(static_cast<unsigned char>(letter));
    Key(kAltLeft, false);
}

bool VncInput::Send(const void* data, std::size_t size) const
{
    return ::send(fd_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

std::vector<std::uint32_t> VncInput::Screen()
{
    std::vector<std::uint32_t> screen;
    if (fd_ < 0)
        return screen;
    // Needed once per connection, before the first request, since the server keeps the format and
    // encoding. The 5 seconds set here limit each single recv, not the whole screen.
    if (!rawPixels_) {
        // 32 bits a pixel, little-endian, true colour 0x00RRGGBB; raw encoding only.
        const unsigned char format[20] = {0, 0, 0, 0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
        // Type 2, a byte of padding, a count of 1, and encoding number 0, which is raw.
        const unsigned char encodings[8] = {2, 0, 0, 1, 0, 0, 0, 0};
        if (!Send(format, sizeof format) || !Send(encodings, sizeof encodings))
            return screen;
        // A program whose window thread is busy answers nothing: give up then.
        const timeval wait{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        rawPixels_ = true;
    }
    const std::uint16_t w = htons(static_cast<std::uint16_t>(width_));
    const std::uint16_t h = htons(static_cast<std::uint16_t>(height_));
    // The second byte, 0, asks for the full content. With 1 the server would send changes only,
    // and the rest would stay 0, that is black, in the result.
    unsigned char request[10] = {3, 0, 0, 0, 0, 0};
    std::memcpy(request + 6, &w, 2);
    std::memcpy(request + 8, &h, 2);
    if (!Send(request, sizeof request))
        return screen;
    screen.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    // Bells and cut texts may come before the update and are skipped. Any other type ends the
    // read, because its length is not known here.
    for (;;) {
        unsigned char type = 0;
        if (!ReadAll(&type, 1))
            return {};
        if (type == 2) // bell
            continue;
        if (type == 3) { // cut text
            // Three bytes of padding, then the length of the text at offset 3.
            unsigned char head[7];
            if (!ReadAll(head, sizeof head))
                return {};
            std::uint32_t length = 0;
            std::memcpy(&length, head + 3, 4);
            std::vector<char> text(ntohl(length));
            if (!ReadAll(text.data(), text.size()))
                return {};
            continue;
        }
        if (type != 0)
            return {};
        unsigned char head[3];
        if (!ReadAll(head, sizeof head))
            return {};
        const int rects = (head[1] << 8) | head[2];
        for (int r = 0; r < rects; ++r) {
            unsigned char rect[12];
            if (!ReadAll(rect, sizeof rect))
                return {};
            const int x = (rect[0] << 8) | rect[1];
            const int y = (rect[2] << 8) | rect[3];
            const int rw = (rect[4] << 8) | rect[5];
            const int rh = (rect[6] << 8) | rect[7];
            if (rect[8] != 0 || rect[9] != 0 || rect[10] != 0 || rect[11] != 0 || x + rw > width_ || y + rh > height_)
                return {}; // only raw pixels were asked for, within the screen
            std::vector<std::uint32_t> row(static_cast<std::size_t>(rw));
            for (int line = 0; line < rh; ++line) {
                if (!ReadAll(row.data(), row.size() * 4))
                    return {};
                std::memcpy(&screen[static_cast<std::size_t>(y + line) * static_cast<std::size_t>(width_) +
                                    static_cast<std::size_t>(x)],
                            row.data(), row.size() * 4);
            }
        }
        return screen;
    }
}

std::size_t VncInput::DarkPixels(const std::vector<std::uint32_t>& screen)
{
    std::size_t dark = 0;
    // All three colours must be low: 0x00203010 (32, 48, 16) counts, while pure blue 0x000000ff
    // does not. The top byte is ignored.
    for (const std::uint32_t pixel : screen)
        if (((pixel >> 16) & 0xff) < 64 && ((pixel >> 8) & 0xff) < 64 && (pixel & 0xff) < 64)
            ++dark;
    return dark;
}
