#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Keys typed into a program run under Qt's VNC platform plugin
// (QT_QPA_PLATFORM=vnc:port=N), so a test can drive the real program from
// outside as a user at its screen would, and see its screen: a minimal RFB
// 3.3 client that sends key events and reads the screen in raw pixels.
class VncInput {
public:
    // Connects to 127.0.0.1:port; false when nobody answers the handshake.
    bool Connect(int port);
    ~VncInput();

    // The whole screen now, one 0x00RRGGBB value per pixel, row by row;
    // empty when the program did not send it within a few seconds (its
    // window thread busy) or the connection failed.
    std::vector<std::uint32_t> Screen();
    // Pixels of the screen whose red, green and blue are all below 64: a
    // large block of them is a text written in full blocks.
    static std::size_t DarkPixels(const std::vector<std::uint32_t>& screen);

    // X key symbols.
    static constexpr std::uint32_t kReturn = 0xff0d;
    static constexpr std::uint32_t kAltLeft = 0xffe9;

    void Press(std::uint32_t keysym);
    // Alt plus a letter: the mnemonic of a button ("&Conectar" is Alt+C).
    void Mnemonic(char letter);

private:
    void Key(std::uint32_t keysym, bool down);
    bool ReadAll(void* data, std::size_t size);
    bool Send(const void* data, std::size_t size) const;

    int fd_ = -1;
    int width_ = 0;
    int height_ = 0;
    bool rawPixels_ = false;
};
