// The address under which other machines of the school network reach this host.
#pragma once

#include <string>

namespace orvanta {

// The first IPv4 address of an interface that is up and not a loopback, else "127.0.0.1".
std::string LocalIPv4Address();

}  // namespace orvanta
