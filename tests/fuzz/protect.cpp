// The protected-settings reader: any stored text (and any bytes behind the
// protected form's prefix) read back, and any secret protected and read back
// to itself, with a key of this process's own.

#include "FuzzSupport.h"

#include "base/LibUtils.h"
#include "platform/crypto/Protect.h"

GD_FUZZ_INIT
{
    // The key goes into our scratch folder, never into the user's settings.
    ::setenv("XDG_CONFIG_HOME", fuzz::ScratchDir().c_str(), 1);
    FUZZ_CHECK(!ProtectText("clave").empty());
    return 0;
}

GD_FUZZ_ENTRY
{
    if (size == 0)
        return 0;
    const std::string rest(fuzz::AsText(data + 1, size - 1));
    switch (data[0] % 3) {
    case 0:
        (void)IsProtectedText(rest);
        (void)UnprotectText(rest);
        break;
    case 1: {
        // Past the prefix and the Base64: the nonce, cipher text and tag.
        const std::string stored = "GDPROT1:" + Base64Encode(rest);
        FUZZ_CHECK(IsProtectedText(stored));
        FUZZ_CHECK(UnprotectText(stored).empty()); // no forged tag passes
        break;
    }
    default: {
        if (rest.empty())
            break; // nothing to protect: nothing stored
        const std::string stored = ProtectText(rest);
        FUZZ_CHECK(IsProtectedText(stored));
        FUZZ_CHECK(UnprotectText(stored) == rest);
        // One changed character of the nonce and it reads as nothing.
        std::string tampered = stored;
        const std::size_t at = 8 + static_cast<std::size_t>(data[0]) % 16;
        tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
        FUZZ_CHECK(UnprotectText(tampered).empty());
        break;
    }
    }
    return 0;
}
