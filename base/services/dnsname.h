// Server host names built from a prefix, a number and a base domain.
#pragma once

constexpr unsigned DNSNAME_FLAG_QUALIFIED = 1; // end the name with "."
constexpr unsigned DNSNAME_FLAG_INDEX_ONE = 2; // write the index suffix for index 1 too

constexpr int DNS_BASE_MAKER = 0;
constexpr int DNS_BASE_PLATFORM = 1;

// Writes prefix + number + ".index" + "." + base name (+ "." when
// qualified) into buffer. The index suffix is cut to three characters and
// left out for index 1 unless DNSNAME_FLAG_INDEX_ONE is given.
void DnsNameBuild (int dnsBase, const wchar_t prefix[], unsigned number, int index, unsigned chars, wchar_t buffer[], unsigned flags);
