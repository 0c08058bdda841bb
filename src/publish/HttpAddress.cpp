/*
 * Decides from the URL's scheme and the password whether an HTTP destination may be used, and puts
 * its login on a curl handle. The two functions are independent: SetBasicLogin does not look at
 * the scheme, so the address has to be checked before it is called.
 */
#include "publish/HttpAddress.h"

#include "platform/AsciiCase.h"

namespace stillwave {

JobResult CheckHttpAddress(const DestinationSettings& settings, std::string_view kind)
{
    const std::string_view url = settings.url;
    const auto startsWith = [url](std::string_view scheme) {
        return url.size() > scheme.size() &&
               EqualsIgnoringAsciiCase(url.substr(0, scheme.size()), scheme);
    };
    if (startsWith("https://"))
        return {JobOutcome::Done, {}};
    if (startsWith("http://")) {
        // Only the password counts here: a user name alone may go over plain http.
        if (settings.password.empty())
            return {JobOutcome::Done, {}};
        return {JobOutcome::Failed, "The " + std::string(kind) +
                                        " address must start with https:// so the password "
                                        "is not sent in the clear: " + settings.SafeUrl()};
    }
    return {JobOutcome::Failed,
            "Not a " + std::string(kind) + " address (https://...): " + settings.SafeUrl()};
}

void SetBasicLogin(CURL* curl, const DestinationSettings& settings)
{
    // Without a user name the handle is left as it is, even if a password is set.
    if (settings.userName.empty())
        return;
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings.userName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
}

}  // namespace stillwave
