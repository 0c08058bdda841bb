/*
 * Uploads pictures over SFTP through libcurl and decides whether the server's host key is
 * accepted. The constructor parses the URL once; an empty hostField_ then marks an unusable
 * address, which the connecting methods test first. Each request starts in Begin, which clears the
 * host key state of the one before; OnHostKey fills that state during Perform, and Result and
 * RefusedHostKey read it afterwards. Put uploads under a temporary name and has the server rename
 * it in the same request.
 */
#include "publish/SftpDestination.h"

#include "publish/DestinationUrl.h"

namespace stillwave {
namespace {

// The part of a URL libcurl reads, decoded; none when the URL does not parse.
std::optional<std::string> UrlPart(const std::string& url, CURLUPart part, unsigned flags = 0)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return std::nullopt;
    std::optional<std::string> result;
    char* value = nullptr;
    // curl_url_get allocates the text, so it is copied into the result before curl_free. When
    // either call fails, value is still null, which curl_free accepts.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, part, &value, flags) == CURLUE_OK)
        result = value;
    curl_free(value);
    curl_url_cleanup(parsed);
    return result;
}

// A path as an SFTP quote command takes it: in double quotes, with '"' and '\' escaped.
std::string QuotedPath(const std::string& path)
{
    // The path a"b comes out as "a\"b". Without the quotes a space would end the path, and an
    // unescaped quote would end it early.
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

JobResult Failed(std::string reason)
{
    return {JobOutcome::Failed, std::move(reason)};
}

}  // namespace

SftpDestination::SftpDestination(DestinationSettings settings, const CurlOptions& options)
    : settings_(std::move(settings)), knownHosts_(options.knownHostsPath),
      transfer_(options, "sftp")
{
    // The return value is not needed here: after a failure hostField_ stays empty, and the other
    // methods go by that.
    ParseUrl();
}

bool SftpDestination::ParseUrl()
{
    const auto scheme = UrlPart(settings_.url, CURLUPART_SCHEME);
    const auto host = UrlPart(settings_.url, CURLUPART_HOST);
    // With CURLU_DEFAULT_PORT a URL that names no port still yields one, "22" for sftp, so the
    // host field has a port either way.
    const auto port = UrlPart(settings_.url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || *scheme != "sftp" || !host || host->empty() || !port)
        return false;
    // Both fields are set only after every check has passed, so a refused URL leaves both empty.
    // The URL parser accepts only a numeric port, so std::stol gets digits.
    baseUrl_ = WithTrailingSlash(settings_.url);
    hostField_ = KnownHosts::HostField(*host, std::stol(*port));
    return true;
}

std::string SftpDestination::Describe() const
{
    return "SFTP " + settings_.SafeUrl();
}

CURL* SftpDestination::Begin(const std::string& url, HostKeyUse use)
{
    CURL* curl = transfer_.Begin(url);
    if (!curl)
        return nullptr;
    // Reset before each request: a key left from an earlier connection would otherwise make Result
    // or RefusedHostKey blame the host key for an unrelated failure.
    hostKeyUse_ = use;
    offeredKey_.reset();
    keyCheck_ = {};
    curl_easy_setopt(curl, CURLOPT_SSH_HOSTKEYFUNCTION, &SftpDestination::OnHostKey);
    curl_easy_setopt(curl, CURLOPT_SSH_HOSTKEYDATA, this);
    if (!settings_.userName.empty())
        curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.userName.c_str());
    if (!settings_.keyFile.empty()) {
        // libssh2 works the public key out of the private one.
        curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
        curl_easy_setopt(curl, CURLOPT_SSH_PRIVATE_KEYFILE, settings_.keyFile.c_str());
        if (!settings_.password.empty())
            curl_easy_setopt(curl, CURLOPT_KEYPASSWD, settings_.password.c_str());
    } else {
        // Keyboard-interactive is allowed too, because some servers take a password only that way.
        curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES,
                         static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
        curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.password.c_str());
    }
    return curl;
}

// libcurl calls this during the SSH handshake, before any login, with the pointer Begin set as
// CURLOPT_SSH_HOSTKEYDATA. The key is copied by its length, since it is binary and may hold zero
// bytes. Whatever is not OK here ends the connection, so no password reaches a server whose key is
// not known.
int SftpDestination::OnHostKey(void* self, int, const char* key, size_t length)
{
    auto* destination = static_cast<SftpDestination*>(self);
    destination->offeredKey_ = HostKey{std::string(key, length)};
    if (destination->hostKeyUse_ == HostKeyUse::Fetch)
        return CURLKHMATCH_MISMATCH;  // seen what was wanted; no login
    destination->keyCheck_ =
        destination->knownHosts_.Find(destination->hostField_, *destination->offeredKey_);
    return destination->keyCheck_.match == KnownHosts::Match::Known ? CURLKHMATCH_OK
                                                                    : CURLKHMATCH_MISMATCH;
}

JobResult SftpDestination::Result(const CurlReply& reply) const
{
    // A refusal by OnHostKey comes back as this code. The stored check then tells an unknown key
    // from a changed one; everything else gets the general text of ResultOf.
    if (reply.code == CURLE_PEER_FAILED_VERIFICATION && offeredKey_) {
        const HostKey& key = *offeredKey_;
        if (keyCheck_.match == KnownHosts::Match::Unknown)
            return Failed("The host key of " + hostField_ + " is not known: " + key.Type() + " " +
                          key.Fingerprint() +
                          ". Trust it only if the server's own fingerprint is the same");
        if (keyCheck_.match == KnownHosts::Match::Changed)
            return Failed("The host key of " + hostField_ + " has changed from " +
                          keyCheck_.knownFingerprint + " to " + key.Type() + " " +
                          key.Fingerprint() + "; the connection was refused");
    }
    return ResultOf(reply);
}

JobResult SftpDestination::Open()
{
    // This also wipes an Abandon that came just before it; UploadQueue::Stop repeats Abandon while
    // it waits, so a later one still takes effect.
    transfer_.ClearAbandon();
    if (hostField_.empty())
        return Failed("Not an SFTP address (sftp://host:port/folder): " + settings_.SafeUrl());
    // A look at the folder logs in and checks the host key, so a Test shows those at once.
    CURL* curl = Begin(baseUrl_, HostKeyUse::Check);
    if (!curl)
        return Failed("Out of memory");
    // Leaves out the folder listing; the login and the host key check still take place.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CurlReply reply = transfer_.Perform();
    // A folder that is not there yet is made by the first put.
    if (reply.code == CURLE_REMOTE_FILE_NOT_FOUND)
        return {JobOutcome::Done, {}};
    return Result(reply);
}

JobResult SftpDestination::Put(std::string_view remoteName, std::string_view bytes)
{
    if (hostField_.empty())
        return Failed("Not an SFTP address (sftp://host:port/folder): " + settings_.SafeUrl());
    if (const JobResult name = CheckNameToPut(remoteName); name.outcome != JobOutcome::Done)
        return name;
    const std::string temporaryUrl = baseUrl_ + EscapeUrlPath(TemporaryNameFor(remoteName));
    // Quote commands take a plain server path, not a URL, so the escapes are decoded again:
    // "/pics/cam%201.jpg" becomes "/pics/cam 1.jpg".
    const auto temporaryPath = UrlPart(temporaryUrl, CURLUPART_PATH, CURLU_URLDECODE);
    const auto finalPath =
        UrlPart(baseUrl_ + EscapeUrlPath(remoteName), CURLUPART_PATH, CURLU_URLDECODE);
    if (!temporaryPath || !finalPath)
        return Failed("Not a usable remote name: " + std::string(remoteName));

    CURL* curl = Begin(temporaryUrl, HostKeyUse::Check);
    if (!curl)
        return Failed("Out of memory");
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    curl_easy_setopt(curl, CURLOPT_NEW_FILE_PERMS, 0644L);
    curl_easy_setopt(curl, CURLOPT_NEW_DIRECTORY_PERMS, 0755L);
    transfer_.SetUpload(bytes);
    // SFTP version 3, which OpenSSH speaks, renames only onto a free name, so the old picture
    // goes first ("*": no picture there yet is fine). Readers may miss the name for that
    // moment, but never see part of a picture.
    curl_slist* after = nullptr;
    after = curl_slist_append(after, ("*rm " + QuotedPath(*finalPath)).c_str());
    after = curl_slist_append(
        after, ("rename " + QuotedPath(*temporaryPath) + " " + QuotedPath(*finalPath)).c_str());
    // libcurl keeps the pointer and does not copy the list, so it must live until Perform returns.
    // The commands run in order, and only after a complete upload, so a broken transfer leaves the
    // old picture in place.
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, after);
    const CurlReply reply = transfer_.Perform();
    curl_slist_free_all(after);
    // A failing "*rm" is ignored, so this code means the rename failed. The cleanup is a request
    // of its own, but reply still holds the upload's failure, which is what the caller gets.
    if (reply.code == CURLE_QUOTE_ERROR)
        RemoveQuietly(*temporaryPath);
    return Result(reply);
}

void SftpDestination::RemoveQuietly(const std::string& path)
{
    // The picture arrived but the rename was refused: no temporary is left behind.
    CURL* curl = Begin(baseUrl_, HostKeyUse::Check);
    if (!curl)
        return;
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_slist* commands = curl_slist_append(nullptr, ("*rm " + QuotedPath(path)).c_str());
    curl_easy_setopt(curl, CURLOPT_QUOTE, commands);
    // The reply is dropped on purpose: a failed cleanup must not hide why the put failed.
    transfer_.Perform();
    curl_slist_free_all(commands);
}

void SftpDestination::Close()
{
    transfer_.Disconnect();
}

// UploadQueue::Stop calls this while its send thread may be inside Open or Put, so it touches
// nothing but transfer_.
void SftpDestination::Abandon()
{
    transfer_.Abandon();
}

std::optional<HostKey> SftpDestination::FetchHostKey(std::string* reason)
{
    CURL* curl = hostField_.empty() ? nullptr : Begin(baseUrl_, HostKeyUse::Fetch);
    if (!curl) {
        if (reason)
            *reason = "Not an SFTP address (sftp://host:port/folder): " + settings_.SafeUrl();
        return std::nullopt;
    }
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CurlReply reply = transfer_.Perform();
    // The fetch refuses every key on purpose; that connection is of no further use.
    transfer_.Disconnect();
    // Perform is expected to fail here, since OnHostKey refuses the key; whether a key was seen
    // decides the outcome, not the reply code.
    if (!offeredKey_ && reason)
        *reason = FailureText(reply);
    return offeredKey_;
}

bool SftpDestination::TrustHostKey(const HostKey& key, std::string* reason)
{
    // Tested first so that no key is stored under an empty host name.
    if (hostField_.empty()) {
        if (reason)
            *reason = "Not an SFTP address (sftp://host:port/folder): " + settings_.SafeUrl();
        return false;
    }
    return knownHosts_.Trust(hostField_, key, reason);
}

KnownHosts::Check SftpDestination::CheckHostKey(const HostKey& key) const
{
    return knownHosts_.Find(hostField_, key);
}

std::optional<HostKey> SftpDestination::RefusedHostKey() const
{
    // A fetch refuses each key it sees, so its refusal says nothing about trust. With a known key
    // the request failed, if at all, for another reason, and there is nothing to offer the user.
    if (hostKeyUse_ != HostKeyUse::Check || !offeredKey_ ||
        keyCheck_.match == KnownHosts::Match::Known)
        return std::nullopt;
    return offeredKey_;
}

}  // namespace stillwave
