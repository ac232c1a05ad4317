/*
 * Makes HTTP requests with libcurl, either for the headers alone or with the body written to a
 * file. Both public calls fill an Exchange and pass it to one loop, which checks the address,
 * builds a fresh handle, runs the transfer and repeats for a redirect. libcurl's callbacks record
 * headers, byte counts and failures in that Exchange, and the loop turns recorded failures into
 * NetError once the transfer has ended. A stop request interrupts the wait and leaves as
 * Cancelled.
 */
#include "platform/net/Http.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/RegularFile.h"

namespace vx::net {

namespace {

// libcurl's global set-up has to precede its other calls. Both newEasy() and isAcceptedAddress()
// call this, as either may be the first to use the library, on any thread.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Owns a text that libcurl allocated, which must go back through curl_free. That accepts null, so
// one that was never filled is fine.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

// The sizes are compared first, so the three-iterator std::equal cannot run past the end of `b`.
// The casts matter because tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Expects the host as libcurl's URL parser returns it, with an IPv6 address still in its brackets.
bool isLoopbackHost(std::string_view host) {
    if (equalsIgnoringCase(host, "localhost") || host == "[::1]")
        return true;
    // 127.0.0.0/8 written as four decimal numbers.
    if (!host.starts_with("127."))
        return false;
    int dots = 0;
    for (const char c : host) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    // Three dots make four parts: a short form such as 127.1 has one and is refused, and a name
    // that merely begins with "127." has already failed at its first letter.
    return dots == 3;
}

// Strips blanks at both ends and the line break that libcurl leaves on a header line. Text made
// only of blanks becomes empty.
std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

void checkAddress(const std::string& url) {
    if (!isAcceptedAddress(url))
        throw NetError("Refusing to fetch " + url + ": only https addresses are fetched");
}

// What one exchange collects through libcurl's callbacks.
struct Exchange {
    Response response;
    // Borrowed from get(), which owns and closes it.
    int descriptor = -1; // no body is kept when negative
    TransferProgress* progress = nullptr;
    // Applies only when a body is kept.
    std::int64_t maximumBytes = 0;
    // Bytes of the current response's body; set back to 0 at each hop.
    std::int64_t written = 0;
    // The errno of a failed write, or 0.
    int writeError = 0;
    bool tooLarge = false;
};

// libcurl calls this once for each complete header line. The data is not null-terminated, so its
// length comes from the arguments, and returning any other count would abort the transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& exchange = *static_cast<Exchange*>(context);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or an interim 1xx) starts its own list.
        exchange.response.headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Splits at the first colon, so a value may contain colons itself. "Content-Length: 42"
        // becomes the pair "Content-Length" and "42"; the blank line that ends the headers has no
        // colon and is skipped.
        exchange.response.headers.emplace_back(trimmed(line.substr(0, colon)),
                                               trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

// Writes one piece of the body to the file. Returning less than was offered makes libcurl end the
// transfer; the reason is left in the Exchange for request() to report.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& exchange = *static_cast<Exchange*>(context);
    const std::size_t total = size * count;
    if (exchange.descriptor < 0)
        return total;
    // Tested before writing, so the file never grows past the limit. With a limit of 100 and 90
    // written, a piece of 10 still fits and one of 11 ends the transfer.
    if (exchange.written + static_cast<std::int64_t>(total) > exchange.maximumBytes) {
        exchange.tooLarge = true;
        return 0;
    }
    std::size_t done = 0;
    while (done < total) {
        // write() may take fewer bytes than offered, so the loop goes on from where it stopped; a
        // call interrupted by a signal is simply repeated.
        const ssize_t wrote = ::write(exchange.descriptor, data + done, total - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            exchange.writeError = errno;
            return 0;
        }
        done += static_cast<std::size_t>(wrote);
    }
    exchange.written += static_cast<std::int64_t>(total);
    if (exchange.progress) {
        // Published only after the bytes are in the file, then any thread waiting on the count is
        // woken.
        exchange.progress->received.store(exchange.written);
        exchange.progress->received.notify_all();
    }
    return total;
}

// Runs one exchange to its end, waking at once when `stop` is set.
CURLcode perform(CURL* easy, const std::stop_token& stop) {
    // The multi interface is used for a single transfer because its wait can be woken from another
    // thread.
    Multi multi(curl_multi_init());
    if (!multi)
        throw NetError("Could not start a transfer.");
    curl_multi_add_handle(multi.get(), easy);
    // Takes the easy handle out on every way out, exceptions included. Declared after `multi`, it
    // runs before the multi handle is cleaned up.
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi.get(), easy};
    // Declared last so that it is destroyed first: its destructor waits for a callback running on
    // another thread, so the wakeup cannot reach a freed handle. If stop was already requested,
    // the callback runs right here.
    std::stop_callback wake(stop, [handle = multi.get()] { curl_multi_wakeup(handle); });
    int running = 1;
    while (true) {
        const CURLMcode code = curl_multi_perform(multi.get(), &running);
        if (code != CURLM_OK)
            throw NetError(std::string("The transfer failed: ") + curl_multi_strerror(code));
        // Tested before the stop request, so a transfer that has just finished counts as finished.
        if (running == 0)
            break;
        if (stop.stop_requested())
            throw Cancelled();
        // Returns on network activity, on a wakeup or after a second at most. A wakeup sent just
        // before the call is not lost: it makes this poll return at once.
        curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        if (stop.stop_requested())
            throw Cancelled();
    }
    int pending = 0;
    // The codes checked above concern the multi handle; the outcome of the transfer itself arrives
    // only in this message.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &pending)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            return message->data.result;
    }
    return CURLE_OK;
}

// Sets the options common to all requests. libcurl copies the address but keeps the pointers to
// `exchange` and `errorText`, so both must outlive the handle.
Easy newEasy(const std::string& url, Exchange& exchange, char* errorText) {
    initialiseOnce();
    Easy easy(curl_easy_init());
    if (!easy)
        throw NetError("Could not start a transfer.");
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects stay off here because request() has to check each new address first.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host's name, in addition to the check of its chain
    // above.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Vellumark");
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    return easy;
}

// Follows redirects by hand so that every address is checked before it is asked.
// `prepare` sets the request's own options on each new handle and `beginHop` readies
// the body for the next response.
template <typename Prepare, typename BeginHop>
Response request(const std::string& url, Exchange& exchange, const std::stop_token& stop,
                 Prepare prepare, BeginHop beginHop) {
    std::string address = url;
    // The first request is hop 0, so a limit of 5 would allow six requests.
    for (int hop = 0; hop <= maximumRedirects; ++hop) {
        checkAddress(address);
        beginHop();
        exchange.response = {};
        // Declared before the handle so that it is destroyed after it.
        char errorText[CURL_ERROR_SIZE] = {};
        Easy easy = newEasy(address, exchange, errorText);
        prepare(easy.get());
        const CURLcode code = perform(easy.get(), stop);
        // Both failures recorded by onBody() reach `code` as a general write error, so they are
        // looked at first to give the real cause.
        if (exchange.tooLarge)
            throw NetError("Could not fetch " + address + ": the file is larger than " +
                           std::to_string(exchange.maximumBytes) + " bytes");
        if (exchange.writeError != 0)
            throw NetError("Could not fetch " + address +
                           ": writing the file failed: " + std::strerror(exchange.writeError));
        if (code != CURLE_OK)
            throw NetError("Could not fetch " + address + ": " +
                           (errorText[0] != '\0' ? std::string(errorText)
                                                 : std::string(curl_easy_strerror(code))));
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        exchange.response.status = static_cast<int>(status);
        // Stays -1 when the server does not state a length.
        curl_off_t length = -1;
        curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        exchange.response.contentLength = length;
        char* next = nullptr;
        // libcurl gives the full address here, even when the server sent a relative one. The text
        // belongs to the handle, so it is copied into `address` before the handle goes at the end
        // of the pass.
        curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &next);
        // Any status that is not a redirect is returned and not thrown, 404 and 500 included, as
        // is a 304 without a new location. Callers must look at `status`.
        if (status < 300 || status > 399 || next == nullptr)
            return exchange.response;
        address = next;
    }
    throw NetError("Could not fetch " + url + ": more than " + std::to_string(maximumRedirects) +
                   " redirects");
}

} // namespace

// Returns a copy of the first match; field names are compared without regard to case.
std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& [field, value] : headers) {
        if (equalsIgnoringCase(field, name))
            return value;
    }
    return std::nullopt;
}

// Uses libcurl's own parser, so the decision rests on the same reading of the address as the
// transfer. With no flags set, an address without a scheme does not parse and is refused.
bool isAcceptedAddress(std::string_view url) {
    initialiseOnce();
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed ||
        curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return false;
    CurlText scheme;
    CurlText host;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK)
        return false;
    const std::string_view schemeText(scheme.text);
    if (schemeText == "https")
        return true;
    // Plain http is accepted only for this machine.
    return schemeText == "http" && isLoopbackHost(host.text);
}

// The default stop token can never be set, so the time limit is what ends a stalled probe. It is
// set on each new handle and so applies to each hop separately.
Response head(const std::string& url) {
    Exchange exchange;
    return request(
        url, exchange, std::stop_token(),
        [](CURL* easy) {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                             static_cast<long>(std::chrono::milliseconds(probeTimeout).count()));
        },
        [] {});
}

// Opens the file before anything is fetched, emptying an existing one and refusing a symbolic link
// as the last part of the path. The body of an error response is written like any other, so the
// file is what was asked for only if `status` says so.
Response get(const std::string& url, const std::filesystem::path& file, TransferProgress& progress,
             std::stop_token stop, std::int64_t maximumBytes) {
    FileDescriptor descriptor(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (descriptor.get() < 0)
        throw NetError("Could not write " + file.string() + ": " + std::strerror(errno));
    Exchange exchange;
    exchange.descriptor = descriptor.get();
    exchange.progress = &progress;
    exchange.maximumBytes = maximumBytes;
    constexpr auto idleSeconds = static_cast<long>(idleTimeout.count());
    Response response = request(
        url, exchange, stop,
        [](CURL* easy) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, idleSeconds);
            // Gives up when less than one byte a second arrives for the idle time. There is no
            // limit on the total, so a large file may take as long as it keeps moving.
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, idleSeconds);
        },
        [&] {
            // A redirect's own body is not the file.
            if (::ftruncate(exchange.descriptor, 0) != 0 ||
                ::lseek(exchange.descriptor, 0, SEEK_SET) != 0)
                throw NetError("Could not write " + file.string() + ": " + std::strerror(errno));
            // Starting again from 0 lets the size limit and the progress count cover the final
            // body alone.
            exchange.written = 0;
            progress.received.store(0);
            progress.received.notify_all();
        });
    // fsync needs the descriptor open, so it comes first. The result of closing is checked too,
    // because a write error may show only then.
    if (::fsync(descriptor.get()) != 0 || !descriptor.close())
        throw NetError("Could not write " + file.string() + ": " + std::strerror(errno));
    return response;
}

} // namespace vx::net
