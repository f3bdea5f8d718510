#pragma once

#include "platform/Exception.h"

#include <string>
#include <utility>

// Failures of the network layer. Their messages name the server's host at
// most: never the path, the query or an account.
GD_DECLARE_EXCEPTION(ENetError, Exception)
// No byte arrived within the read time-out, or the connect time-out ran out.
GD_DECLARE_EXCEPTION(ENetTimeout, ENetError)
// The client was disconnected (or aborted) while the transfer was at work.
GD_DECLARE_EXCEPTION(ENetClosed, ENetError)
// A second request started while one is at work on the same client.
GD_DECLARE_EXCEPTION(ENetBusy, ENetError)
// The FTP server refused the user name or the password.
GD_DECLARE_EXCEPTION(EFtpLoginError, ENetError)
// The FTP server has no such folder (or refused to enter it).
GD_DECLARE_EXCEPTION(EFtpFolderError, ENetError)
// The FTP server has no such file.
GD_DECLARE_EXCEPTION(EFtpFileError, ENetError)

// An answer of the HTTP server with an error status (or an unfollowed redirect).
class EHttpError : public ENetError {
public:
    EHttpError(std::string message, long responseCode) : ENetError(std::move(message)), responseCode_(responseCode) {}
    const char* ClassName() const noexcept override { return "EHttpError"; }
    long ResponseCode() const noexcept { return responseCode_; }

private:
    long responseCode_;
};
