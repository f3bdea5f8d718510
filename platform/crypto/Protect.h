#pragma once

#include <string>
#include <string_view>

// Per-user protection of a stored secret (the access password): AES-256-GCM
// with a random 32-byte key kept in the user's config folder
// ($XDG_CONFIG_HOME/gestor-descargas/ or ~/.config/gestor-descargas/, mode
// 0600, made on first use). The protected form is a fixed prefix and Base64.

// The protected form of plain; the empty text when protection is impossible
// (no key can be made or read), so that the caller writes nothing in clear.
// An empty plain text gives the empty text.
std::string ProtectText(std::string_view plain);

// The plain text of a protected form; the empty text for anything that
// cannot be unprotected (not the protected form, another user's or another
// machine's key, tampered).
std::string UnprotectText(std::string_view stored);

// True when text carries the protected form's prefix.
bool IsProtectedText(std::string_view text);

// Path of the key file for the current environment.
std::string ProtectKeyPath();
