#ifndef TQ735_D2XX_NETWORK_RESOLVER_ANSWER_H
#define TQ735_D2XX_NETWORK_RESOLVER_ANSWER_H

// The resolver's answer as a lookup, the same over POSIX's getaddrinfo and
// Winsock's, whose address lists have the same fields.

#include <cstring>
#include <string>

#include "socket_calls.h"

namespace d2xx::sockets {

// The endpoints of the list `found` for `host`, in its order, each address
// that fits an Endpoint; the list is freed with `free_list`. Without one the
// problem is "no address".
template <typename AddressList, typename FreeList>
Lookup LookupOfAnswer(const std::string &host, AddressList *found, FreeList free_list)
{
    Lookup lookup;
    for (const AddressList *entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > Endpoint::kMaxLength)
            continue;
        Endpoint endpoint;
        endpoint.family = entry->ai_family;
        endpoint.length = static_cast<uint32_t>(entry->ai_addrlen);
        std::memcpy(endpoint.address, entry->ai_addr, entry->ai_addrlen);
        lookup.endpoints.push_back(endpoint);
    }
    free_list(found);
    if (lookup.endpoints.empty())
        lookup.problem = "cannot find " + host + ": no address";
    return lookup;
}

} // namespace d2xx::sockets

#endif
