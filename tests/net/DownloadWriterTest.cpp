/*
 * Checks the writer that takes a download in pieces, hashes it on the way and puts it in place
 * only on Commit. Data goes to a hidden temporary file beside the destination, and Commit renames
 * that file over it; until then the earlier file must stay as it was. The tests feed pieces around
 * the block limits, meddle with the temporary file, and make the disk, the digest, the folder or
 * the connection fail. After each failure they look for the same three things: a clear error, the
 * earlier content, and no temporary file left.
 */
#include "platform/files/DownloadWriter.h"
#include "platform/crypto/Md5.h"
#include "platform/net/HttpClient.h"
#include "support/FileSizeLimit.h"
#include "support/SampleServers.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The smallest block the writer works with. Test sizes are given as multiples of it, plus or minus
// a few bytes, to fall on and around the block limits.
constexpr std::size_t Block = DownloadWriter::MinBlockSize;

// Bytes that differ at every offset, so a lost or repeated piece shows.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    // A xorshift generator: the fixed start makes runs repeatable, and it must not be 0, which the
    // shifts would turn into 0 for ever. The same start also makes a shorter pattern the beginning
    // of a longer one.
    std::uint32_t x = 2463534242u;
    for (auto& byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<char>(x);
    }
    return bytes;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
    // Hidden names are listed too, so a temporary file left behind shows up. The folder is read in
    // no particular order, hence the sort.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The descriptor this process holds open on path: the writer's own, as
// another part of the program could reach it.
int DescriptorOf(const std::string& path)
{
    // The links in /proc/self/fd hold resolved absolute paths, so the path is resolved the same
    // way before comparing.
    const fs::path target = fs::canonical(path);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor may be gone by the time its link is read. The error is taken here instead
        // of thrown, and the empty path that results matches nothing.
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == target)
            return std::stoi(entry.path().filename().string());
    }
    // No open descriptor leads to the path; callers check for a negative result.
    return -1;
}

class DownloadWriterTest : public SandboxedTest {
protected:
    // The accent takes the tests through a file name that is not plain ASCII.
    std::string Dest() const { return sandbox.File("léame.txt"); }
};

TEST_F(DownloadWriterTest, StreamDigestIsTheDigestOfTheWrittenFile)
{
    struct Case {
        std::size_t size;
        std::size_t blockSize;
        std::vector<std::size_t> pieces; // repeated until the size is given
    };
    // The sizes end just before, on and just after a block, with pieces smaller than, equal to and
    // larger than one. With size 0 no Write is made at all, and Commit still has to leave an empty
    // file with the digest of no bytes.
    const std::vector<Case> cases = {
        {0, Block, {1}},
        {1, Block, {1}},
        {Block - 1, Block, {16384}},
        {Block, Block, {16384}},
        {Block + 1, Block, {16384}},
        {Block, Block, {Block}},
        {Block + 1, Block, {Block + 1}},
        {5 * Block + 12345, Block, {1, 7, 102400, 3, 65535, 65537}},
        {3 * DownloadWriter::DefaultBlockSize + 17, DownloadWriter::DefaultBlockSize, {102400, 1, 16384}},
        {3 * Block, 1000, {4096}}, // a small block size is raised to the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, block " << c.blockSize);
        const std::string bytes = Pattern(c.size);
        // Each case writes to the same destination, so from the second on Commit also replaces the
        // file of the case before.
        DownloadWriter writer(Dest(), {c.blockSize, {}, {}});
        std::size_t at = 0;
        for (std::size_t i = 0; at < bytes.size(); ++i) {
            // The pieces are taken in turn and the last is cut to what remains: for Block + 1
            // bytes in pieces of 16384, it is whatever is left after the whole ones.
            const std::size_t piece = std::min(c.pieces[i % c.pieces.size()], bytes.size() - at);
            writer.Write(bytes.data() + at, piece);
            at += piece;
        }
        // Size counts the bytes handed over, whether or not they have filled a block yet.
        EXPECT_EQ(writer.Size(), static_cast<std::int64_t>(c.size));
        EXPECT_FALSE(writer.Closed());
        writer.Commit();
        EXPECT_TRUE(writer.Committed());
        EXPECT_TRUE(writer.Closed());
        EXPECT_TRUE(writer.Sequential());
        // The digest is compared with one read back from disk and with one of the bytes in memory,
        // so an error shared by writer and file would show as well.
        EXPECT_EQ(writer.StreamMd5(), Md5File(Dest()));
        EXPECT_EQ(writer.StreamMd5(), Md5String(bytes));
        const DownloadOutcome outcome = writer.Outcome();
        EXPECT_TRUE(outcome.Committed);
        EXPECT_EQ(outcome.StreamMd5, writer.StreamMd5());
        EXPECT_EQ(outcome.Size, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(sandbox.Read("léame.txt"), bytes);
        EXPECT_EQ(Names(sandbox.Path()), std::vector<std::string>{"léame.txt"});
    }
}

// The digest taken while writing is the file's only when this writer alone
// wrote it, in one pass from its first byte. Any other file gets none, so
// its verification hashes it from disk.
TEST_F(DownloadWriterTest, AFileNotWrittenInOnePassHasNoStreamDigest)
{
    struct Case {
        const char* what;
        std::size_t size;
        std::function<void(const DownloadWriter&)> meddle; // after the writes, before Commit
    };
    // The cases change the file's length or the place where its bytes land, both of which the
    // writer must notice by the time it commits.
    const std::vector<Case> cases = {
        {"appended to by another writer", 2 * Block,
         [](const DownloadWriter& writer) {
             // Opened anew, this descriptor has an offset of its own, so the writer's position is
             // not moved and just the length gives the change away.
             const int fd = ::open(writer.TempPath().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(::write(fd, "ajeno", 5), 5);
             ::close(fd);
         }},
        {"cut short by another writer", 2 * Block,
         [](const DownloadWriter& writer) { fs::resize_file(writer.TempPath(), Block); }},
        {"its last piece written over its first bytes", 2 * Block + 100,
         [](const DownloadWriter& writer) {
             // Moving the offset takes the writer's own descriptor; a second open would have a
             // separate one. The 100 bytes beyond two blocks are still held back here, so Commit
             // writes them at offset 0 and the file ends at 2 * Block bytes instead of 2 * Block +
             // 100.
             const int fd = DescriptorOf(writer.TempPath());
             ASSERT_GE(fd, 0);
             EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Pattern(c.size);
        DownloadWriter writer(Dest(), {Block, {}, {}});
        writer.Write(bytes.data(), bytes.size());
        c.meddle(writer);
        writer.Commit();
        EXPECT_TRUE(writer.Committed());
        // The file is still put in place; what is withheld is the digest, which would describe the
        // bytes received and not the ones on disk.
        EXPECT_FALSE(writer.Sequential());
        EXPECT_TRUE(writer.StreamMd5().empty());
        const DownloadOutcome outcome = writer.Outcome();
        EXPECT_TRUE(outcome.Committed);
        EXPECT_TRUE(outcome.StreamMd5.empty()) << "the stream's digest is not the file's";
        // The size is that of the bytes this writer wrote, not the file's length: in the second
        // case it is 2 * Block although the file was cut to Block.
        EXPECT_EQ(outcome.Size, static_cast<std::int64_t>(c.size));
        // Confirms that the meddling did change the content, so that handing out the stream's
        // digest would have been wrong.
        EXPECT_NE(Md5File(Dest()), Md5String(bytes));
    }
}

TEST_F(DownloadWriterTest, TheTemporaryFileIsNewHiddenBesideTheFileAndOfANormalMode)
{
    sandbox.Write("léame.txt", "anterior");
    // The mode depends on the process's mask, so a known one is set while the constructor creates
    // the file: 0666 without 022 gives 0644. The old mask is put back at once for the rest of the
    // program.
    const mode_t mask = ::umask(022);
    DownloadWriter writer(Dest());
    ::umask(mask);
    EXPECT_EQ(fs::path(writer.TempPath()).parent_path(), sandbox.Path());
    EXPECT_EQ(fs::path(writer.TempPath()).filename().string()[0], '.');
    struct stat info {};
    // lstat does not follow links, so a link to a regular file would not pass for one.
    ASSERT_EQ(::lstat(writer.TempPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(sandbox.Read("léame.txt"), "anterior"); // nothing touched before Commit
    writer.Write("nuevo", 5);
    EXPECT_EQ(sandbox.Read("léame.txt"), "anterior");
    writer.Commit();
    EXPECT_EQ(sandbox.Read("léame.txt"), "nuevo");
    EXPECT_FALSE(fs::exists(writer.TempPath()));
}

TEST_F(DownloadWriterTest, WithoutCommitTheEarlierFileStaysAndNoTemporaryIsLeft)
{
    const std::string earlier = Pattern(3 * Block + 5);
    // Giving up by hand and simply leaving the scope must end the same way, as when an exception
    // passes through the caller.
    const std::vector<std::pair<const char*, bool>> ways = {{"Abort", true}, {"destruction", false}};
    for (const auto& [name, abort] : ways) {
        SCOPED_TRACE(name);
        sandbox.Write("léame.txt", earlier);
        std::string temp;
        {
            // The writer lives in an inner scope so that its destructor has run before the folder
            // is looked at.
            DownloadWriter writer(Dest());
            temp = writer.TempPath();
            // More than two default blocks, so whole blocks are already on their way to disk when
            // the writer gives up.
            const std::string bytes = Pattern(2 * DownloadWriter::DefaultBlockSize + 9);
            writer.Write(bytes.data(), bytes.size());
            EXPECT_TRUE(fs::exists(temp));
            if (abort) {
                writer.Abort();
                EXPECT_FALSE(writer.Committed());
                EXPECT_TRUE(writer.Closed());
                EXPECT_TRUE(writer.StreamMd5().empty());
                EXPECT_THROW(writer.Write("x", 1), EInOutError); // data after the end is refused
                EXPECT_THROW(writer.Commit(), EInOutError);
            }
        }
        EXPECT_FALSE(fs::exists(temp));
        // Compared inside EXPECT_TRUE so that a failure does not print the whole binary content.
        EXPECT_TRUE(sandbox.Read("léame.txt") == earlier) << "the earlier file was replaced";
        EXPECT_EQ(Names(sandbox.Path()), std::vector<std::string>{"léame.txt"});
    }
}

TEST_F(DownloadWriterTest, CommitReplacesTheFileAndALinkInItsPlaceIsNotFollowed)
{
    Sandbox outside;
    outside.Write("ajeno", "de otro");
    // The destination itself is a link here. Renaming replaces the link, whereas opening it for
    // writing would have changed the file it points to.
    fs::create_symlink(outside.File("ajeno"), Dest());
    DownloadWriter writer(Dest());
    writer.Write("nuevo", 5);
    writer.Commit();
    EXPECT_FALSE(fs::is_symlink(Dest()));
    EXPECT_EQ(sandbox.Read("léame.txt"), "nuevo");
    EXPECT_EQ(outside.Read("ajeno"), "de otro");

    // A retry is a new writer: the second attempt replaces the first's file.
    for (const char* bytes : {"primero", "segundo"}) {
        DownloadWriter attempt(Dest());
        attempt.Write(bytes, std::strlen(bytes));
        attempt.Commit();
    }
    EXPECT_EQ(sandbox.Read("léame.txt"), "segundo");
    EXPECT_EQ(Names(sandbox.Path()), std::vector<std::string>{"léame.txt"});
}

TEST_F(DownloadWriterTest, TemporaryNamesAlreadyTakenAreSkippedAndNeverFollowed)
{
    Sandbox outside;
    outside.Write("ajeno", "de otro");
    // Three kinds of taken name: a plain file, a link to a file, and a link to nothing. The last
    // is the hard one, since creating through it without insisting on a new file would make its
    // target outside the folder.
    sandbox.Write(".ocupado", "de otro");
    fs::create_symlink(outside.File("ajeno"), sandbox.Path() / ".enlace");
    fs::create_symlink(outside.File("no-existe"), sandbox.Path() / ".colgante");
    std::vector<std::string> names = {".ocupado", ".enlace", ".colgante", ".libre"};
    std::size_t next = 0;
    DownloadWriter::Options options;
    // Gives the names in turn and then repeats the last, so the index stays in range however often
    // the writer asks.
    options.TempName = [&] { return names[std::min(next++, names.size() - 1)]; };
    {
        DownloadWriter writer(Dest(), options);
        EXPECT_EQ(writer.TempPath(), sandbox.File(".libre"));
        writer.Write("nuevo", 5);
        writer.Commit();
    }
    EXPECT_EQ(sandbox.Read("léame.txt"), "nuevo");
    EXPECT_EQ(sandbox.Read(".ocupado"), "de otro");
    EXPECT_EQ(outside.Read("ajeno"), "de otro");
    // The writer did not create a file through the dangling link.
    EXPECT_FALSE(fs::exists(outside.File("no-existe")));
    EXPECT_TRUE(fs::is_symlink(sandbox.Path() / ".colgante"));

    // Names that are always taken end in a clear error, not in a loop.
    options.TempName = [] { return std::string(".ocupado"); };
    try {
        DownloadWriter writer(Dest(), options);
        ADD_FAILURE() << "created";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(std::string(error.what()), "No se puede crear el fichero " + Dest() + ": El fichero ya existe");
    }

    // Two transfers of the same file at once do not share a temporary file.
    DownloadWriter a(Dest());
    DownloadWriter b(Dest());
    EXPECT_NE(a.TempPath(), b.TempPath());
}

TEST_F(DownloadWriterTest, AFailedWriteIsASpanishErrorAndNeverACommittedFile)
{
    const std::string earlier = "versión anterior";
    struct Case {
        const char* name;
        rlim_t limit;
        std::size_t bytes;
        bool failsInWrite; // else in Commit, writing the last block
    };
    // With a limit of 2 * Block + 100 the third block gets just 100 bytes in, so Write fails. With
    // Block + 10, the first block fits and the remaining 100 bytes wait for Commit, of which 10
    // are taken. With a limit of 0, three bytes do not fill a block and fail in Commit too.
    const std::vector<Case> cases = {
        {"a block in the middle", 2 * Block + 100, 5 * Block, true},
        {"the last block", Block + 10, Block + 100, false},
        {"the first byte", 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.Write("léame.txt", earlier);
        const std::string bytes = Pattern(c.bytes);
        std::string temp;
        {
            DownloadWriter writer(Dest(), {Block, {}, {}});
            temp = writer.TempPath();
            const std::string expected = "No se puede escribir el fichero " + Dest() + ": Fichero demasiado grande";
            // Set once the writer has its temporary file, and lifted with this scope, before the
            // next case writes the earlier file again.
            FileSizeLimit limit(c.limit);
            try {
                writer.Write(bytes.data(), bytes.size());
                // Reached when Write did not throw, which is right for the cases that fail while
                // the last block is written.
                EXPECT_FALSE(c.failsInWrite);
                writer.Commit();
                ADD_FAILURE() << "committed";
            } catch (const EInOutError& error) {
                EXPECT_EQ(std::string(error.what()), expected);
            }
            // Data that still arrives after the error gets the same error.
            try {
                writer.Write("x", 1);
                ADD_FAILURE() << "written after the error";
            } catch (const EInOutError& error) {
                EXPECT_EQ(std::string(error.what()), expected);
            }
            EXPECT_THROW(writer.Commit(), EInOutError);
            EXPECT_FALSE(writer.Committed());
            EXPECT_TRUE(writer.Closed());
            EXPECT_FALSE(writer.Sequential());
            EXPECT_TRUE(writer.StreamMd5().empty());
            EXPECT_FALSE(writer.Outcome().Committed);
            // What the destination would hold: the bytes the device took,
            // a part of a block included, not those that arrived.
            EXPECT_EQ(writer.Outcome().Size, static_cast<std::int64_t>(c.limit));
            // The two sizes differ on purpose: this one is what was handed over, 5 * Block in the
            // first case, while the outcome gives the 2 * Block + 100 that reached the file. The
            // "x" refused above is not counted.
            EXPECT_EQ(writer.Size(), static_cast<std::int64_t>(c.bytes));
        }
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_TRUE(sandbox.Read("léame.txt") == earlier) << "the earlier file was replaced";
    }
}

// A digest that raises at one of its steps, as a cryptographic library that
// refuses it or runs out of memory.
class FailingDigest : public Digest {
public:
    enum class Step { Creation, Update, Final };
    // The members are set before the body runs, so raise_ can already be called when the creation
    // is what fails.
    FailingDigest(Step step, int update, std::function<void()> raise)
        : step_(step), update_(update), raise_(std::move(raise))
    {
        if (step_ == Step::Creation)
            raise_();
    }
    void Update(const void*, std::size_t) override
    {
        // Calls are counted from 0 and one of them raises: with update_ 2 the first two pass, the
        // third fails and later ones pass again.
        if (step_ == Step::Update && updates_++ == update_)
            raise_();
    }
    std::string Final() override
    {
        if (step_ == Step::Final)
            raise_();
        // Thirty-two characters, as long as an MD5 in hexadecimal, so a result that should not be
        // used still looks like a digest.
        return std::string(32, '0');
    }

private:
    Step step_;
    int update_;
    // What to throw is left to the test, so one class covers the library's refusal and a lack of
    // memory.
    std::function<void()> raise_;
    int updates_ = 0;
};

// The digest is taken on a thread of its own: whatever fails there reaches
// the writer as a Spanish error, the ring of blocks keeps moving, and the
// file is never put in place.
TEST_F(DownloadWriterTest, ADigestThatFailsIsASpanishErrorAndNeverACommittedFile)
{
    using Step = FailingDigest::Step;
    const std::string earlier = "versión anterior";
    const std::string refusedText = "No se puede calcular la firma MD5: la biblioteca de cifrado lo ha rechazado";
    // A refusal brings its own Spanish text, which must be kept. bad_alloc has none, so the writer
    // has to give a general message; both must arrive as EMd5Error.
    const std::function<void()> refused = [&] { throw EMd5Error(refusedText); };
    const std::function<void()> outOfMemory = [] { throw std::bad_alloc(); };
    struct Case {
        const char* name;
        Step step;
        int update; // the Update call that fails, from 0
        std::function<void()> raise;
        std::string message; // before the file's name
    };
    // Update calls are numbered from 0, so 2 is the third and 10 the eleventh.
    const std::vector<Case> cases = {
        {"at its creation", Step::Creation, 0, refused, refusedText},
        {"at its creation, out of memory", Step::Creation, 0, outOfMemory, "No se puede calcular la firma MD5"},
        {"at the first block", Step::Update, 0, refused, refusedText},
        {"at a later block, out of memory", Step::Update, 2, outOfMemory, "No se puede calcular la firma MD5"},
        {"at the last block, written by Commit", Step::Update, 10, refused, refusedText},
        {"at its end", Step::Final, 0, refused, refusedText},
    };
    // More blocks than the ring holds: a hashing thread that stopped giving
    // them back would hold the writer for good.
    const std::string bytes = Pattern(10 * Block + 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.Write("léame.txt", earlier);
        const std::string expected = c.message + " (" + Dest() + ")";
        DownloadWriter::Options options;
        // Called anew for each writer. The case is held by reference, which holds because the
        // writer is gone before the loop moves on.
        options.MakeDigest = [&c] { return std::make_unique<FailingDigest>(c.step, c.update, c.raise); };
        try {
            DownloadWriter writer(Dest(), options);
            // Reached when the constructor returned; a digest that fails at its creation has to
            // stop it from doing so.
            EXPECT_NE(c.step, Step::Creation) << "made";
            // Write stands outside the inner try, so a digest error must wait for Commit. One
            // thrown here would land in the outer catch, where the step would not be Creation.
            writer.Write(bytes.data(), bytes.size());
            try {
                writer.Commit();
                ADD_FAILURE() << "committed";
            } catch (const EMd5Error& error) {
                EXPECT_EQ(std::string(error.what()), expected);
            }
            EXPECT_FALSE(writer.Committed());
            EXPECT_TRUE(writer.Closed());
            EXPECT_TRUE(writer.StreamMd5().empty());
            EXPECT_FALSE(writer.Outcome().Committed);
        } catch (const EMd5Error& error) {
            EXPECT_EQ(c.step, Step::Creation);
            EXPECT_EQ(std::string(error.what()), expected);
        }
        // Holds for the constructor that threw as well: a temporary file made before the digest
        // failed must be gone.
        EXPECT_EQ(Names(sandbox.Path()), std::vector<std::string>{"léame.txt"});
        EXPECT_TRUE(sandbox.Read("léame.txt") == earlier) << "the earlier file was replaced";
    }
}

TEST_F(DownloadWriterTest, FoldersThatCannotHoldTheFileGiveSpanishErrors)
{
    sandbox.Write("fichero", "x");
    fs::create_directory(sandbox.Path() / "carpeta");
    struct Case {
        std::string path;
        std::string error;
    };
    // These paths are refused when the writer is made, before any data is fetched: a missing
    // folder, a file used as a folder, a path that ends in no file name, and a folder in the
    // file's place. The message repeats the path as it was given.
    const std::vector<Case> create = {
        {sandbox.File("no-existe/léame.txt"), "No existe el fichero o el directorio"},
        {sandbox.File("fichero/léame.txt"), "No es un directorio"},
        {sandbox.File("carpeta/.."), "el nombre no es válido"},
        {sandbox.File("carpeta"), "Es un directorio"},
    };
    for (const Case& c : create) {
        try {
            DownloadWriter writer(c.path);
            ADD_FAILURE() << c.path;
        } catch (const EFCreateError& error) {
            EXPECT_EQ(std::string(error.what()), "No se puede crear el fichero " + c.path + ": " + c.error);
        }
    }

    // A folder that takes the file's name during the transfer: the rename is
    // refused and the folder stays.
    DownloadWriter writer(sandbox.File("otra"));
    const std::string temp = writer.TempPath();
    writer.Write("nuevo", 5);
    // Made after the writer, whose constructor would have refused an existing folder; this way the
    // rename in Commit is the first to meet it.
    fs::create_directory(sandbox.Path() / "otra");
    sandbox.Write("otra/dentro", "x");
    try {
        writer.Commit();
        ADD_FAILURE() << "committed over a folder";
    } catch (const EInOutError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "No se puede reemplazar el fichero " + sandbox.File("otra") + ": Es un directorio");
    }
    EXPECT_FALSE(writer.Committed());
    EXPECT_EQ(sandbox.Read("otra/dentro"), "x");
    // The writer still exists here, so it was the failed Commit, not the destructor, that removed
    // the temporary file.
    EXPECT_FALSE(fs::exists(temp));
}

// Runs the writer against a real transfer; the base provides the server, and the sandbox takes the
// downloaded files.
class DownloadWriterServerTest : public MakerServerTest {
protected:
    Sandbox sandbox;
};

TEST_F(DownloadWriterServerTest, ACompleteTransferIsCommittedAndACutOneLeavesTheEarlierFile)
{
    const std::string url = server->BaseUrl() + "/descargas/visor/visor_manual.pdf";
    const std::string served = ReadFileBytes(SampleDataDir() + "/www/descargas/visor/visor_manual.pdf");
    // The server will stop after 10 bytes, which is a cut only if the file is longer.
    ASSERT_GT(served.size(), 10u);
    const std::string dest = sandbox.File("manual.pdf");
    sandbox.Write("manual.pdf", "anterior");

    server->SetFaults(R"([{"match": "visor_manual", "action": "truncate", "bytes": 10}])");
    {
        HttpClient http;
        DownloadWriter writer(dest);
        // The client throws when the connection ends early, so Commit is not reached, and leaving
        // the scope drops the 10 bytes that came.
        EXPECT_THROW(http.Get(url, writer.Sink()), ENetError);
    }
    EXPECT_EQ(sandbox.Read("manual.pdf"), "anterior");
    EXPECT_EQ(Names(sandbox.Path()), std::vector<std::string>{"manual.pdf"});

    server->ClearFaults();
    HttpClient http;
    // A new attempt takes a new writer, whose digest starts again from the first byte.
    DownloadWriter writer(dest);
    http.Get(url, writer.Sink());
    writer.Commit();
    EXPECT_TRUE(writer.Sequential());
    // The digest of the received stream has to match the file in the server's own folder, not just
    // the copy on disk.
    EXPECT_EQ(writer.StreamMd5(), Md5String(served));
    EXPECT_EQ(sandbox.Read("manual.pdf"), served);
}

} // namespace
