#include "client/DownloadSink.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

TDownloadSink::TDownloadSink(std::string path) : path_(std::move(path)) {}

TDownloadSink::~TDownloadSink()
{
    Close();
}

void TDownloadSink::Open()
{
    Close();
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw EFCreateError("No se puede crear el fichero " + path_ + ": " + std::strerror(errno));
    opened_ = true;
    failed_ = false;
}

void TDownloadSink::Write(const char* data, std::size_t size)
{
    if (fd_ < 0 || !WriteAll(fd_, data, size)) {
        failed_ = true;
        throw EInOutError("Error al escribir el fichero " + path_ + ": " + std::strerror(fd_ < 0 ? EBADF : errno));
    }
}

DataSink TDownloadSink::Writer()
{
    return [this](const char* data, std::size_t size) { Write(data, size); };
}

bool TDownloadSink::Close()
{
    if (fd_ >= 0) {
        if (::close(fd_) != 0)
            failed_ = true;
        fd_ = -1;
    }
    return opened_ && !failed_;
}
