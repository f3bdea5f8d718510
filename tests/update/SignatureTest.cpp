/*
 * Exercises strict Base64 decoding and Ed25519 verification, over strings held in memory and over
 * an open file. The decoding cases run from a parameter table. The signature tests share a fixture
 * whose keys sign a small shell script, so each expected result rests on a signature made during
 * the run. The file tests write their bytes into the sandbox first, sign the same bytes, then hand
 * the verifier a descriptor.
 */
#include "support/Sandbox.h"
#include "support/SigningKey.h"

#include "platform/UniqueFd.h"
#include "platform/crypto/Signature.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One row of the decoding table. The bytes field is compared only when valid is true, so refused
// rows leave it empty.
struct DecodeCase {
    const char* text;
    bool valid;
    std::string bytes;
};

// GoogleTest finds this overload by argument lookup and uses it when it names a parameter in its
// output. Without it the struct would be dumped as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

class Base64DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeTest, AcceptsOnlyCanonicalText)
{
    const DecodeCase& c = GetParam();
    std::string bytes;
    EXPECT_EQ(Base64Decode(c.text, bytes), c.valid) << c.text;
    if (c.valid) {
        EXPECT_EQ(bytes, c.bytes);
    }
}

// In "Zg==" the g is 32, or 100000, and its last four bits are dropped as zeros. In "Zh==" the h
// is 33, so a dropped bit is 1 and the text is refused, although the byte left would be "f" in
// both. "AP/+" covers the last two symbols of the alphabet and gives the bytes 00 ff fe. Its
// expected string needs the explicit length 3, or it would end at the leading NUL.
INSTANTIATE_TEST_SUITE_P(Texts, Base64DecodeTest,
                         ::testing::Values(DecodeCase{"", true, ""}, DecodeCase{"Zg==", true, "f"},
                                           DecodeCase{"Zm8=", true, "fo"}, DecodeCase{"Zm9v", true, "foo"},
                                           DecodeCase{"Zm9vYg==", true, "foob"},
                                           DecodeCase{"AP/+", true, std::string("\0\xff\xfe", 3)},
                                           DecodeCase{"Zg=", false, {}},       // length not a multiple of 4
                                           DecodeCase{"Zg", false, {}},        // padding missing
                                           DecodeCase{"Zh==", false, {}},      // dropped bits not zero
                                           DecodeCase{"Zm9=", false, {}},      // dropped bits not zero
                                           DecodeCase{"Z===", false, {}},      // too much padding
                                           DecodeCase{"Zg==Zg==", false, {}},  // padding inside the text
                                           DecodeCase{"Zm=v", false, {}},      // data after padding
                                           DecodeCase{"Zm9v\n", false, {}},    // line break
                                           DecodeCase{" Zm9v", false, {}},     // blank
                                           DecodeCase{"Zm-v", false, {}},      // URL alphabet
                                           DecodeCase{"Zm9\x80", false, {}})); // high byte

// GoogleTest builds a new fixture for each test, so no test depends on keys or files left by
// another. The two keys must differ, since the refusal cases pair one with signatures of the
// other.
class Ed25519Test : public SandboxedTest {
protected:
    SigningKey key;
    SigningKey otherKey;
    const std::string installer = "#!/bin/sh\necho installed\n";
};

TEST_F(Ed25519Test, SignatureOfTheBytesVerifies)
{
    EXPECT_TRUE(VerifyEd25519(key.PublicKeyBase64(), key.Sign(installer), installer));
    // An empty message is valid input and has a signature of its own, unlike an empty signature or
    // key, which the next test expects to be refused.
    EXPECT_TRUE(VerifyEd25519(key.PublicKeyBase64(), key.Sign(""), ""));
}

TEST_F(Ed25519Test, RefusesEveryWrongOrMalformedInput)
{
    const std::string publicKey = key.PublicKeyBase64();
    const std::string signature = key.Sign(installer);
    std::string flipped;
    ASSERT_TRUE(Base64Decode(signature, flipped));
    // The signature is altered as raw bytes and then encoded again, so the text stays well-formed
    // Base64 and the refusal has to come from the verification itself.
    flipped[10] ^= 0x01;
    std::string rawKey;
    ASSERT_TRUE(Base64Decode(publicKey, rawKey));

    // The rows are filled by position: label, key, signature, message. Inside this struct key is a
    // string, not the fixture's signing key.
    struct Case {
        const char* what;
        std::string key, signature, message;
    };
    const Case cases[] = {
        {"other bytes", publicKey, signature, installer + " "},
        {"truncated message", publicKey, signature, installer.substr(1)},
        {"other key", otherKey.PublicKeyBase64(), signature, installer},
        {"signature of the other key", publicKey, otherKey.Sign(installer), installer},
        {"one bit flipped", publicKey, ToBase64(flipped), installer},
        {"signature too short", publicKey, ToBase64(flipped.substr(0, 63)), installer},
        {"signature too long", publicKey, ToBase64(flipped + "x"), installer},
        {"key too short", ToBase64(rawKey.substr(0, 31)), signature, installer},
        {"empty key", "", signature, installer},
        {"empty signature", publicKey, "", installer},
        {"signature not Base64", publicKey, "no es una firma", installer},
        {"signature with a line break", publicKey, signature + "\n", installer},
        {"key with a blank", " " + publicKey, signature, installer},
        {"all-zero signature", publicKey, ToBase64(std::string(64, '\0')), installer},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(VerifyEd25519(c.key, c.signature, c.message)) << c.what;
}

TEST_F(Ed25519Test, FileCheckReadsTheWholeFile)
{
    // The check goes through a descriptor the caller opened.
    const auto verifies = [&](const std::string& signature, const std::string& path) {
        // The file is opened anew on each call, so a rewritten file is seen with its new contents.
        // For a missing path open returns -1, and the verifier is called with that and must answer
        // false.
        const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        return VerifyEd25519File(key.PublicKeyBase64(), signature, file.Get());
    };
    // Three MiB with a distinct last byte: 'z' when signed, 'y' in the second round. A check that
    // stopped after a first block would see nothing but 'a' both times and accept the changed
    // file.
    std::string big(std::size_t{3} * 1024 * 1024, 'a');
    big.back() = 'z';
    sandbox.Write("setup.sh", big);
    const std::string signature = key.Sign(big);
    EXPECT_TRUE(verifies(signature, sandbox.File("setup.sh")));

    big.back() = 'y';
    sandbox.Write("setup.sh", big);
    EXPECT_FALSE(verifies(signature, sandbox.File("setup.sh")));
    EXPECT_FALSE(verifies(signature, sandbox.File("missing.sh")));
    // A folder in place of the file never verifies.
    EXPECT_FALSE(verifies(key.Sign(""), sandbox.Path().string()));
}

TEST_F(Ed25519Test, FileCheckStartsAtTheFirstByteWhereverTheOffsetIs)
{
    sandbox.Write("setup.sh", installer);
    const UniqueFd file(::open(sandbox.File("setup.sh").c_str(), O_RDONLY | O_CLOEXEC));
    // Reading on from offset 5 would skip "#!/bi" and verify other bytes than those signed. The
    // offset must still be 5 afterwards, so the check may not leave the caller's position moved.
    ASSERT_EQ(::lseek(file.Get(), 5, SEEK_SET), 5);
    EXPECT_TRUE(VerifyEd25519File(key.PublicKeyBase64(), key.Sign(installer), file.Get()));
    EXPECT_EQ(::lseek(file.Get(), 0, SEEK_CUR), 5);
}

} // namespace
