#pragma once

#include <string>

// The user's own temporary folder, ending in "/": $TMPDIR when set, else
// /tmp/gestor-descargas-<uid>, made with mode 0700 and checked to be a folder
// of ours and not a link. The empty text when no safe folder can be had.
std::string UserTempDir();

// The folder at path, made with mode 0700 when missing, as "path/"; the empty
// text when it is a link, not a folder, or not ours.
std::string OwnPrivateFolder(const std::string& path);

// The user's home folder ($HOME, else the password database), without a
// trailing "/"; the empty text when unknown.
std::string HomeDir();
