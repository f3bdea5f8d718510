/*
 * Turns a text into an encrypted, printable form and back, using AES-256-GCM and a key file in the
 * user's config folder. Both directions get the key through loadKey, which may create the file
 * only when encrypting. The bytes inside the Base64 are nonce, ciphertext and tag in that order,
 * and the two functions must agree on this layout. A failure of the key, the random source or the
 * cipher comes out as the empty text. The key is read from disk on each call and nothing is
 * cached.
 */
#include "platform/crypto/Protect.h"

#include "platform/SysUtils.h"
#include "platform/TempDir.h"
#include "platform/UniqueFd.h"
#include "platform/crypto/Base64.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Besides marking the form, the prefix is authenticated as additional data, so changing it makes
// texts stored under the old one unreadable.
constexpr std::string_view kPrefix = "GDPROT1:";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

// The key, wiped from memory when it goes.
struct Key {
    std::array<unsigned char, kKeySize> bytes{};
    bool valid = false;
    // A plain memset on memory about to die may be optimised away; OPENSSL_cleanse is not.
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// The result is empty when there is no base folder, and otherwise ends in a slash, which createKey
// and the callers rely on. XDG_CONFIG_HOME=/cfg gives /cfg/gestor-descargas/.
std::string keyFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // Relative values are to be ignored.
    if (xdg && xdg[0] == '/')
        base = xdg;
    else if (std::string home = HomeDir(); !home.empty())
        base = home + "/.config";
    else
        return {};
    if (base.back() != '/')
        base += '/';
    return base + "gestor-descargas/";
}

bool readKey(const std::string& path, Key& key)
{
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.Valid())
        return false;
    const int fd = file.Get();
    struct stat st {};
    // The checks go through the descriptor, not the path, so the file judged is the file read. A
    // key of any size other than 32 bytes is refused.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              st.st_size == static_cast<off_t>(kKeySize);
    // 077 covers the group and other bits: mode 0644 leaves 044 and is narrowed to 0600, and a key
    // that cannot be narrowed is not used.
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    if (ok)
        ok = ::read(fd, key.bytes.data(), kKeySize) == static_cast<ssize_t>(kKeySize);
    key.valid = ok;
    return ok;
}

// Makes a new key file, whole or not at all: written beside it, then linked
// into place, so a concurrent first use never sees half a key.
bool createKey(const std::string& folder, const std::string& path, Key& key)
{
    // Only the parents are made here, with the trailing slash cut off first; the folder itself
    // needs the 0700 that mkdir gives it below.
    if (!ForceDirectories(ExtractFilePath(folder.substr(0, folder.size() - 1))))
        return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // After EEXIST anything may stand there. lstat does not follow links, so a link in the
    // folder's place is refused, as is another user's folder.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;

    if (RAND_bytes(key.bytes.data(), static_cast<int>(kKeySize)) != 1)
        return false;
    std::string temp = folder + ".key.XXXXXX";
    // mkostemp writes the real name over the X's in temp, which link and unlink then use. It sits
    // in the key's own folder because a hard link cannot cross file systems.
    UniqueFd file(::mkostemp(temp.data(), O_CLOEXEC));
    if (!file.Valid())
        return false;
    const int fd = file.Get();
    // The data is synced before the link, so the final name does not appear ahead of its contents.
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.bytes.data(), kKeySize) == static_cast<ssize_t>(kKeySize) &&
              ::fsync(fd) == 0;
    // Close stands first in the expression so that it runs even when an earlier step failed.
    ok = file.Close() == 0 && ok;
    // link fails when the path exists, where rename would replace it, so a key already there is
    // not overwritten.
    bool linked = ok && ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    if (linked) {
        key.valid = true;
        return true;
    }
    // Someone else made it first: theirs is the key.
    return readKey(path, key);
}

bool loadKey(bool create, Key& key)
{
    std::string folder = keyFolder();
    if (folder.empty())
        return false;
    std::string path = folder + "protect.key";
    if (readKey(path, key))
        return true;
    // Only a missing key is made anew: a damaged or foreign one stays, so
    // nothing is ever protected with a key that replaced another.
    struct stat st {};
    // lstat counts a dangling link as present, and errno is looked at only once lstat has failed.
    if (!create || ::lstat(path.c_str(), &st) == 0 || errno != ENOENT)
        return false;
    return createKey(folder, path, key);
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* prefixBytes()
{
    return reinterpret_cast<const unsigned char*>(kPrefix.data());
}

} // namespace

std::string ProtectKeyPath()
{
    std::string folder = keyFolder();
    return folder.empty() ? std::string() : folder + "protect.key";
}

bool IsProtectedText(std::string_view text)
{
    // substr stops at the end of text, so one shorter than the prefix simply compares unequal.
    return text.substr(0, kPrefix.size()) == kPrefix;
}

std::string ProtectText(std::string_view plain)
{
    if (plain.empty())
        return {};
    Key key;
    if (!loadKey(true, key))
        return {};

    // A plain text of 5 bytes takes 12 + 5 + 16 = 33 bytes here, which become 44 Base64 characters
    // after the 8 of the prefix.
    std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
    unsigned char* nonce = out.data();
    unsigned char* cipher = nonce + kNonceSize;
    unsigned char* tag = cipher + plain.size();
    // GCM breaks down when a nonce repeats under one key, so each call draws a new one; the same
    // text protected twice differs.
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1)
        return {};

    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
    // The null output marks the prefix as additional data, which must go in before the text. The
    // tag can be fetched only after the final step.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, prefixBytes(), static_cast<int>(kPrefix.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), cipher + len, &finalLen) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
    if (!ok)
        return {};
    return std::string(kPrefix) + Base64Encode(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

std::string UnprotectText(std::string_view stored)
{
    if (!IsProtectedText(stored))
        return {};
    std::string bytes;
    if (!Base64Decode(stored.substr(kPrefix.size()), bytes) || bytes.size() < kNonceSize + kTagSize)
        return {};
    Key key;
    // No key is created here: a new one could not open a text made with another.
    if (!loadKey(false, key))
        return {};

    // This cannot wrap, since at least 28 bytes were required above.
    const std::size_t cipherSize = bytes.size() - kNonceSize - kTagSize;
    auto* nonce = reinterpret_cast<unsigned char*>(bytes.data());
    unsigned char* cipher = nonce + kNonceSize;
    unsigned char* tag = cipher + cipherSize;
    std::string plain(cipherSize, '\0');

    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    int finalLen = 0;
    // The tag has to be set before the final step, which compares it; until that succeeds, plain
    // holds unverified bytes.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, prefixBytes(), static_cast<int>(kPrefix.size())) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher,
                                static_cast<int>(cipherSize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &finalLen) == 1;
    if (!ok) {
        // GCM yields plain text before the tag is checked, so what was decrypted is wiped rather
        // than returned.
        OPENSSL_cleanse(plain.data(), plain.size());
        return {};
    }
    return plain;
}
