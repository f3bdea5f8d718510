/*
 * Forwards a download's bytes to a DownloadWriter that exists only once Open has made it; Write
 * and Commit throw without one, while Abort, Outcome and Size accept its absence.
 */
#include "client/DownloadSink.h"

#include "platform/Exception.h"

#include <utility>

TDownloadSink::TDownloadSink(std::string path) : path_(std::move(path)) {}

TDownloadSink::~TDownloadSink() = default;

void TDownloadSink::Open()
{
    // The old writer is destroyed before a new one is built on the same path, and stays gone if
    // that construction throws.
    writer_.reset();
    discarded_ = false;
    writer_ = std::make_unique<DownloadWriter>(path_);
}

void TDownloadSink::Write(const char* data, std::size_t size)
{
    if (!writer_)
        throw EInOutError("No se puede escribir el fichero " + path_ + ": no está abierto");
    writer_->Write(data, size);
}

DataSink TDownloadSink::Writer()
{
    // The callable holds a bare this, so the sink must outlive it.
    return [this](const char* data, std::size_t size) { Write(data, size); };
}

void TDownloadSink::Commit()
{
    if (!writer_)
        throw EInOutError("No se puede escribir el fichero " + path_ + ": no está abierto");
    writer_->Commit();
}

void TDownloadSink::Abort()
{
    if (writer_)
        writer_->Abort();
}

void TDownloadSink::Discard()
{
    Abort();
    discarded_ = true;
}

DownloadOutcome TDownloadSink::Outcome() const
{
    // No file made, or a reply that was no file: nothing reached the disk.
    if (!writer_ || discarded_)
        return {};
    return writer_->Outcome();
}

std::int64_t TDownloadSink::Size() const
{
    return writer_ && !discarded_ ? writer_->Size() : 0;
}
