// The downloads' request as the tests see it.
#include "zq/agentview/test/avdownloaddouble.h"

#include "zq/download/download.h"

namespace avtest {

std::vector<DownloadRequested> & DownloadRequests () {
    static std::vector<DownloadRequested> s_requests;
    return s_requests;
}

} // namespace avtest

void DownloadRequest (unsigned count, const uint32_t fileIds[], unsigned flags) {
    avtest::DownloadRequests().push_back({ std::vector<uint32_t>(fileIds, fileIds + count), flags });
}
