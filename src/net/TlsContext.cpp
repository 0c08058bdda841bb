#include "net/TlsContext.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string_view>

#include "net/TlsChannel.h"
#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

namespace stillwave {
namespace {

int KeepNewSession(SSL* ssl, SSL_SESSION* session)
{
    auto* channel = static_cast<TlsChannel*>(SSL_get_app_data(ssl));
    if (channel == nullptr)
        return 0;
    channel->KeepSession(session);
    return 1;  // the channel holds the reference now
}

// A certificates file is small: a bundle of every public authority is about 200 KB.
constexpr off_t kMaxPemBytes = 8 * 1024 * 1024;

// Reads the user's certificates file whole into `bytes`. Only a regular file is read (through a
// link to one, too), opened without blocking, so a FIFO or a device in its place can never stall
// the connection that asked; otherwise false with `error` naming the file.
bool ReadPemFile(const std::string& path, std::string& bytes, std::string& error)
{
    const auto unreadable = [&error, &path](int reason) {
        error = "Unable to read the trusted certificates file: " + path + " (" +
                SystemErrorText(reason) + ")";
        return false;
    };
    FileDescriptor file(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0)
        return unreadable(errno);
    if (!S_ISREG(info.st_mode)) {
        error = "The trusted certificates file is not a regular file: " + path;
        return false;
    }
    if (info.st_size > kMaxPemBytes) {
        error = "The trusted certificates file is larger than 8 MB: " + path;
        return false;
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return unreadable(errno);
        if (got == 0)
            break;  // cut short since the fstat: the certificates read so far count
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

// Adds every certificate of the PEM text to the store; the count added. A private key or any
// other block is skipped unread, so nothing secret is parsed, kept or logged.
int AddCertificates(X509_STORE* store, const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr)
        return 0;
    int added = 0;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        if (PEM_read_bio(bio, &name, &header, &data, &length) != 1)
            break;
        if (std::string_view(name) == PEM_STRING_X509 ||
            std::string_view(name) == PEM_STRING_X509_OLD ||
            std::string_view(name) == PEM_STRING_X509_TRUSTED) {
            const unsigned char* cursor = data;
            X509* certificate = std::string_view(name) == PEM_STRING_X509_TRUSTED
                                    ? d2i_X509_AUX(nullptr, &cursor, length)
                                    : d2i_X509(nullptr, &cursor, length);
            if (certificate != nullptr) {
                X509_STORE_add_cert(store, certificate);
                X509_free(certificate);
                ++added;
            }
        }
        OPENSSL_cleanse(data, static_cast<std::size_t>(length));
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    BIO_free(bio);
    ERR_clear_error();  // the end of the text reads as an error
    return added;
}

// Reading the system's trust store costs tens of milliseconds of CPU, more than the handshake, so
// the last context made is handed out again while the user's file is unchanged. It is made anew
// after a while all the same, for a trust store the system has updated.
struct ContextCache {
    std::mutex mutex;
    std::string path;
    struct timespec modified {};
    off_t size = -1;
    std::chrono::steady_clock::time_point made;
    std::shared_ptr<TlsContext> context;
};

bool SameFile(const ContextCache& cache, const std::string& path, const struct stat& now)
{
    if (cache.path != path)
        return false;
    if (path.empty())
        return true;
    return cache.size == now.st_size && cache.modified.tv_sec == now.st_mtim.tv_sec &&
           cache.modified.tv_nsec == now.st_mtim.tv_nsec;
}

}  // namespace

std::shared_ptr<TlsContext> TlsContext::Create(const std::string& trustedPemPath,
                                               std::string* error)
{
    constexpr auto kKeepFor = std::chrono::minutes(10);
    static ContextCache cache;
    struct stat now {};
    if (!trustedPemPath.empty() && ::stat(trustedPemPath.c_str(), &now) != 0)
        now.st_size = -1;
    const auto time = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.context && time - cache.made < kKeepFor && SameFile(cache, trustedPemPath, now))
            return cache.context;
    }
    // Made without the lock, so no connection waits while another one reads the files.
    std::shared_ptr<TlsContext> made = Make(trustedPemPath, error);
    if (made) {
        std::lock_guard lock(cache.mutex);
        cache.path = trustedPemPath;
        cache.modified = now.st_mtim;
        cache.size = now.st_size;
        cache.made = time;
        cache.context = made;
    }
    return made;
}

std::shared_ptr<TlsContext> TlsContext::Make(const std::string& trustedPemPath,
                                             std::string* error)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr) {
        *error = "The secure connection support could not be started";
        return nullptr;
    }
    std::shared_ptr<TlsContext> context(new TlsContext(ctx));
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(ctx);
    // Sessions are kept by each connection for the next one to resume, not in a shared cache.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, &KeepNewSession);
    if (!trustedPemPath.empty()) {
        std::string pem;
        const bool read = ReadPemFile(trustedPemPath, pem, *error);
        const int added = read ? AddCertificates(SSL_CTX_get_cert_store(ctx), pem) : 0;
        OPENSSL_cleanse(pem.data(), pem.size());  // the file may hold a private key as well
        if (!read)
            return nullptr;
        if (added == 0) {
            *error = "The trusted certificates file holds no certificate: " + trustedPemPath;
            return nullptr;
        }
    }
    ERR_clear_error();
    return context;
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(ctx_);
}

}  // namespace stillwave
