#pragma once

#include <cstdint>

namespace stillwave {

// The fixed text of a socket error code, or null when the table has none.
const char* SocketErrorTableText(std::int32_t code);

// Records the code of a failed socket call for AsyncSocket::LastError on this thread.
void SetLastSocketError(std::int32_t code);

// Records errno, translated, and returns false so failing calls can end in one line.
bool FailWithErrno(int error);

}  // namespace stillwave
