// A double of the downloads' request: the tests see which files the agent
// view asked for.
#pragma once

#include <cstdint>
#include <vector>

namespace avtest {

struct DownloadRequested {
    std::vector<uint32_t> files;
    unsigned flags;
};
std::vector<DownloadRequested> & DownloadRequests ();

} // namespace avtest
