#pragma once

#include <cstdint>
#include <string>

// Keys typed into a program run under Qt's VNC platform plugin
// (QT_QPA_PLATFORM=vnc:port=N), so a test can drive the real program from
// outside as a user at its screen would: a minimal RFB 3.3 client that sends
// key events only.
class VncInput {
public:
    // Connects to 127.0.0.1:port; false when nobody answers the handshake.
    bool Connect(int port);
    ~VncInput();

    // X key symbols.
    static constexpr std::uint32_t kReturn = 0xff0d;
    static constexpr std::uint32_t kAltLeft = 0xffe9;

    void Press(std::uint32_t keysym);
    // Alt plus a letter: the mnemonic of a button ("&Conectar" is Alt+C).
    void Mnemonic(char letter);

private:
    void Key(std::uint32_t keysym, bool down);
    bool ReadAll(void* data, std::size_t size);

    int fd_ = -1;
};
