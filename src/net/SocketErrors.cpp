#include "net/SocketErrors.h"

#include <cerrno>
#include <netdb.h>

#include "net/AsyncSocket.h"

namespace stillwave {
namespace {

thread_local std::int32_t tLastError = 0;

struct ErrorEntry {
    std::int32_t code;
    const char* text;
};

// The classic socket error texts, spelled as the event log has always shown them, except that
// none names another system's socket library.
constexpr ErrorEntry kErrorTexts[] = {
    {6, "Specified event object handle is invalid"},
    {8, "Insufficient memory available"},
    {87, "One or mor parameters are invalid"},
    {995, "Overlapped I/O operation has been aborted"},
    {996, "Overlapped I/O event object not in signaled state"},
    {997, "Overlapped I/O operations will complete later"},
    {10004, "Interrupted function call"},
    {10013, "Access Denied"},
    {10014, "Bad Address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Resource temporarily unavailable (Would block)"},
    {10036, "Operation is now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination addres required"},
    {10040, "Message is too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Cannot assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "Insufficient buffer space is available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Cannot send after socket shutdown"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10064, "Host is down"},
    {10065, "Host is unreachable"},
    {10067, "Too many processes"},
    {10091, "Network subsystem is unavailable"},
    {10092, "Socket library version not supported"},
    {10093, "Socket library not started"},
    {10101, "Graceful shutdown in progress"},
    {10107, "System call failure"},
    {10109, "Class type not found"},
    {11001, "Host not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable error has occured"},
    {11004, "Valid name, no data record of requested type"},
    {socket_error::TlsFailed, "The secure connection failed"},
};

struct ErrnoEntry {
    int error;
    std::int32_t code;
};

constexpr ErrnoEntry kErrnoCodes[] = {
    {EINTR, 10004},         {EACCES, 10013},          {EPERM, 10013},
    {EFAULT, 10014},        {EINVAL, 10022},          {EMFILE, 10024},
    {ENFILE, 10024},        {EAGAIN, 10035},          {EINPROGRESS, 10036},
    {EALREADY, 10037},      {ENOTSOCK, 10038},        {EBADF, 10038},
    {EDESTADDRREQ, 10039},  {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},   {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},    {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
    {ENETUNREACH, 10051},   {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},    {ENOBUFS, 10055},         {EISCONN, 10056},
    {ENOTCONN, 10057},      {ESHUTDOWN, 10058},       {EPIPE, 10058},
    {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061},    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},  {ENOMEM, 8},
};

}  // namespace

std::int32_t socket_error::FromErrno(int error)
{
    if (error == 0)
        return 0;
    if (error == EWOULDBLOCK)
        return WouldBlock;
    for (const auto& entry : kErrnoCodes) {
        if (entry.error == error)
            return entry.code;
    }
    return 10107;
}

std::int32_t socket_error::FromAddrInfo(int error)
{
    switch (error) {
    case 0:
        return 0;
    case EAI_NONAME:
        return HostNotFound;
    case EAI_AGAIN:
        return 11002;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return 11004;
    case EAI_MEMORY:
        return 8;
    case EAI_SYSTEM:
        return FromErrno(errno);
    default:
        return 11003;
    }
}

const char* SocketErrorTableText(std::int32_t code)
{
    for (const auto& entry : kErrorTexts) {
        if (entry.code == code)
            return entry.text;
    }
    return nullptr;
}

void SetLastSocketError(std::int32_t code)
{
    tLastError = code;
}

bool FailWithErrno(int error)
{
    tLastError = socket_error::FromErrno(error);
    return false;
}

std::string AsyncSocket::ErrorText(std::int32_t code)
{
    if (code == 0)
        code = tLastError;
    const char* text = SocketErrorTableText(code);
    return text ? text : "Unknown socket error";
}

std::int32_t AsyncSocket::LastError()
{
    return tLastError;
}

}  // namespace stillwave
