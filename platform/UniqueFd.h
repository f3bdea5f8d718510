#pragma once

#include <unistd.h>

#include <utility>

// Owns one file descriptor and closes it when dropped, so no exit path leaks
// it. Close() is for the paths where a failing close matters (a written
// file's last error can come only then).
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1)
    {
        Close();
        fd_ = fd;
    }
    // Closes now; the result of close(2), 0 when nothing was open.
    int Close() { return fd_ >= 0 ? ::close(Release()) : 0; }

private:
    int fd_ = -1;
};
