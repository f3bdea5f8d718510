#pragma once

#include "platform/crypto/Base64.h"

#include <string>
#include <string_view>

// True when signatureBase64 (64 raw bytes in Base64) is a valid Ed25519
// signature of message under publicKeyBase64 (32 raw bytes in Base64). A
// malformed key or signature never verifies.
bool VerifyEd25519(std::string_view publicKeyBase64, std::string_view signatureBase64, std::string_view message);

// The same over the bytes of the open file fd, read from its start (its
// offset is left alone): the bytes checked are those of the file the caller
// holds, whatever its path names by now. A descriptor that is not a readable
// regular file never verifies.
bool VerifyEd25519File(std::string_view publicKeyBase64, std::string_view signatureBase64, int fd);
