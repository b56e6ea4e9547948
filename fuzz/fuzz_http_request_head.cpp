// libFuzzer entry for the local service's request-head reader: any bytes give an answer without
// crashing, and a head it accepts keeps its promises.
#include "http/http_request_head.h"
#include "service_limits.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "http_request_head: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    HttpRequestHead head;
    qsizetype consumed = 0;
    // The head and the consumed count are judged only after Complete; any other result is an
    // acceptable answer.
    const HeadParse result = parseRequestHead(bytes, ServiceLimits::kMaxHeadBytes, head, consumed);
    if (result != HeadParse::Complete) {
        return 0;
    }
    // The range is tested first because left() returns the whole array for a length beyond its
    // end. "GET / HTTP/1.1" with its blank line must give 18, even when body bytes follow.
    if (consumed <= 0 || consumed > bytes.size() || !bytes.left(consumed).endsWith("\r\n\r\n")) {
        fail("consumed length does not end at the blank line");
    }
    if (head.method.isEmpty() || !(head.target.startsWith('/') || head.target == "*")) {
        fail("accepted a request line without method or path");
    }
    if (head.contentLength && *head.contentLength < 0) {
        fail("negative content length");
    }
    // A colon in a name or a line break in a value would mean the head was split in the wrong
    // place.
    for (const auto& [name, value] : head.headers) {
        if (name.isEmpty() || name.contains(':') || value.contains('\n') || value.contains('\r')) {
            fail("a header kept a separator");
        }
    }
    // The answers are dropped; both calls just have to cope with any accepted head.
    head.keepAlive();
    head.expectsContinue();
    return 0;
}
