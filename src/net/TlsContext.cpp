#include "net/TlsContext.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "net/TlsChannel.h"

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

// Adds every certificate of the PEM file to the store; the count added. A private key or any
// other block in the file is skipped unread, so nothing secret is parsed, kept or logged.
int AddCertificates(X509_STORE* store, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;
    int added = 0;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        if (PEM_read(file, &name, &header, &data, &length) != 1)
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
    std::fclose(file);
    ERR_clear_error();  // the end of the file reads as an error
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
    std::lock_guard lock(cache.mutex);
    const auto time = std::chrono::steady_clock::now();
    if (cache.context && time - cache.made < kKeepFor && SameFile(cache, trustedPemPath, now))
        return cache.context;
    std::shared_ptr<TlsContext> made = Make(trustedPemPath, error);
    if (made) {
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
        const int added = AddCertificates(SSL_CTX_get_cert_store(ctx), trustedPemPath);
        if (added <= 0) {
            *error = (added < 0 ? "Unable to read the trusted certificates file: "
                                : "The trusted certificates file holds no certificate: ") +
                     trustedPemPath;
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
