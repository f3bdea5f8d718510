#pragma once

#include "platform/crypto/Base64.h"

#include <string>
#include <string_view>

// True when signatureBase64 (64 raw bytes in Base64) is a valid Ed25519
// signature of message under publicKeyBase64 (32 raw bytes in Base64). A
// malformed key or signature never verifies.
bool VerifyEd25519(std::string_view publicKeyBase64, std::string_view signatureBase64, std::string_view message);

// The same over the bytes of a file; a file that cannot be read never
// verifies.
bool VerifyEd25519File(std::string_view publicKeyBase64, std::string_view signatureBase64, const std::string& path);
