#include "platform/files/DownloadWriter.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/crypto/Md5.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Blocks in flight between the writer and the hashing thread: the writer
// waits only when the hasher is this far behind.
constexpr std::size_t RingBlocks = 4;
constexpr int TempNameTries = 100;

// A hidden name, so a file manager does not show the half-written file.
std::string RandomTempName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break;
    }
    std::string name = ".descarga-";
    for (unsigned char byte : bytes)
        name += letters[byte % (sizeof letters - 1)];
    return name + ".part";
}

} // namespace

// The hashing thread and the ring of blocks it shares with the writer. The
// writer fills block produced % RingBlocks, writes it to the file and hands
// it over; the thread digests blocks in order and gives them back.
struct DownloadWriter::Hasher {
    Hasher(std::size_t blockSize, std::unique_ptr<Digest> made) : digest(std::move(made))
    {
        for (std::size_t i = 0; i < RingBlocks; ++i)
            blocks.push_back(std::make_unique<char[]>(blockSize));
        sizes.assign(RingBlocks, 0);
        thread = std::thread([this] { Run(); });
    }
    ~Hasher() { Stop(true); }

    char* Block(std::uint64_t n) const { return blocks[n % RingBlocks].get(); }

    // Hands over the block being filled; returns the next one to fill,
    // waiting for the thread to free it.
    char* Hand(std::size_t size)
    {
        std::unique_lock lock(mutex);
        sizes[produced % RingBlocks] = size;
        ++produced;
        filledReady.notify_one();
        freed.wait(lock, [this] { return produced - consumed < RingBlocks; });
        return Block(produced);
    }

    // Ends the thread: after the blocks handed over so far, or at once.
    void Stop(bool discard)
    {
        {
            std::lock_guard lock(mutex);
            closing = true;
            discarding = discarding || discard;
        }
        filledReady.notify_one();
        if (thread.joinable())
            thread.join();
    }

    // Nothing may leave this thread: a digest that fails is kept for Commit,
    // and the blocks still go back so the writer never waits for good.
    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            filledReady.wait(lock, [this] { return consumed < produced || closing; });
            if (discarding || consumed == produced)
                break;
            const char* block = Block(consumed);
            const std::size_t size = sizes[consumed % RingBlocks];
            lock.unlock();
            Step([&] { digest->Update(block, size); });
            lock.lock();
            ++consumed;
            freed.notify_one();
        }
        if (!discarding)
            Step([&] { result = digest->Final(); });
    }

    template <class F> void Step(const F& step) noexcept
    {
        if (failure)
            return;
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<std::size_t> sizes;
    std::mutex mutex;
    std::condition_variable filledReady;
    std::condition_variable freed;
    std::uint64_t produced = 0;
    std::uint64_t consumed = 0;
    bool closing = false;
    bool discarding = false;
    std::unique_ptr<Digest> digest;
    std::string result;
    std::exception_ptr failure; // read once the thread has ended
    std::thread thread;
};

DownloadWriter::DownloadWriter(std::string path) : DownloadWriter(std::move(path), Options{}) {}

DownloadWriter::DownloadWriter(std::string path, const Options& options)
    : path_(std::move(path)), blockSize_(std::max(options.BlockSize, MinBlockSize))
{
    const std::string folder = ExtractFilePath(path_);
    const std::string name = ExtractFileName(path_);
    if (name.empty() || name == "." || name == "..")
        throw EFCreateError("No se puede crear el fichero " + path_ + ": el nombre no es válido");
    folder_.Reset(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.Valid())
        throw EFCreateError("No se puede crear el fichero " + path_ + ": " + ErrorText(errno));
    // A folder in the file's place would refuse the rename only after the
    // whole transfer.
    struct stat existing {};
    if (::fstatat(folder_.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode))
        throw EFCreateError("No se puede crear el fichero " + path_ + ": " + ErrorText(EISDIR));

    // Created new under a name nobody else holds: an existing file or link
    // there is never opened, truncated or followed.
    int error = EEXIST;
    for (int attempt = 0; attempt < TempNameTries && !fd_.Valid() && error == EEXIST; ++attempt) {
        tempName_ = options.TempName ? options.TempName() : RandomTempName();
        fd_.Reset(
            ::openat(folder_.Get(), tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        error = errno;
    }
    if (!fd_.Valid())
        throw EFCreateError("No se puede crear el fichero " + path_ + ": " + ErrorText(error));
    tempPath_ = folder + tempName_;
    std::unique_ptr<Digest> digest;
    try {
        digest = options.MakeDigest ? options.MakeDigest() : std::make_unique<Md5Context>();
    } catch (...) {
        Discard();
        DigestFailed(std::current_exception());
    }
    try {
        hasher_ = std::make_unique<Hasher>(blockSize_, std::move(digest));
    } catch (const std::exception&) {
        Discard();
        throw EFCreateError("No se puede crear el fichero " + path_ + ": " + ErrorText(ENOMEM));
    }
    block_ = hasher_->Block(0);
}

DownloadWriter::~DownloadWriter()
{
    Abort();
}

void DownloadWriter::Fail(const std::string& what, int code)
{
    failure_ = what + " " + path_ + ": " + ErrorText(code);
    throw EInOutError(failure_);
}

void DownloadWriter::DigestFailed(const std::exception_ptr& failure)
{
    // Only the project's own errors carry a text a user can read.
    std::string text = "No se puede calcular la firma MD5";
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& error) {
        text = error.Message();
    } catch (...) {
    }
    throw EMd5Error(text + " (" + path_ + ")");
}

void DownloadWriter::Write(const char* data, std::size_t size)
{
    if (!failure_.empty())
        throw EInOutError(failure_);
    if (closed_)
        throw EInOutError("No se puede escribir el fichero " + path_ + ": ya está cerrado");
    received_ += static_cast<std::int64_t>(size);
    while (size > 0) {
        const std::size_t part = std::min(size, blockSize_ - filled_);
        std::memcpy(block_ + filled_, data, part);
        filled_ += part;
        data += part;
        size -= part;
        if (filled_ == blockSize_)
            Flush();
    }
}

DataSink DownloadWriter::Sink()
{
    return [this](const char* data, std::size_t size) { Write(data, size); };
}

void DownloadWriter::Flush()
{
    if (filled_ == 0)
        return;
    std::size_t taken = 0;
    const bool whole = WriteAll(fd_.Get(), block_, filled_, &taken);
    // A device that fills up takes part of a block before it refuses.
    written_ += static_cast<std::int64_t>(taken);
    if (!whole)
        Fail("No se puede escribir el fichero", errno);
    block_ = hasher_->Hand(filled_);
    filled_ = 0;
}

void DownloadWriter::Commit()
{
    if (committed_)
        return;
    try {
        if (!failure_.empty())
            throw EInOutError(failure_);
        if (closed_)
            throw EInOutError("No se puede escribir el fichero " + path_ + ": ya está cerrado");
        Flush();
        hasher_->Stop(false);
        if (hasher_->failure)
            DigestFailed(hasher_->failure);
        // Nothing but this writer wrote the file, and only at its end: the
        // stream's digest is the file's.
        struct stat info {};
        sequential_ = ::fstat(fd_.Get(), &info) == 0 && info.st_size == written_ &&
                      ::lseek(fd_.Get(), 0, SEEK_CUR) == static_cast<off_t>(written_) && written_ == received_;
        if (fd_.Close() != 0)
            Fail("No se puede escribir el fichero", errno);
        if (::renameat(folder_.Get(), tempName_.c_str(), folder_.Get(), ExtractFileName(path_).c_str()) != 0)
            Fail("No se puede reemplazar el fichero", errno);
    } catch (...) {
        Discard();
        throw;
    }
    if (sequential_)
        streamMd5_ = hasher_->result;
    committed_ = closed_ = true;
    folder_.Close();
}

void DownloadWriter::Abort() noexcept
{
    if (!committed_)
        Discard();
}

void DownloadWriter::Discard() noexcept
{
    if (hasher_)
        hasher_->Stop(true);
    fd_.Close();
    if (folder_.Valid() && !closed_)
        ::unlinkat(folder_.Get(), tempName_.c_str(), 0);
    folder_.Close();
    closed_ = true;
    sequential_ = false;
}
