// Resolver.h: asynchronous host name and address look-ups.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Ids.h"
#include "zolv/platform/Net.h"

namespace zolv {

enum class LookupStatus { Found, NotFound, Failed };

struct LookupResult {
    LookupStatus status = LookupStatus::Failed;
    std::string hostName;                  // the official name (reverse look-ups: the answer)
    std::vector<std::uint32_t> addresses;  // IPv4, host byte order, in the resolver's order
    // Forward look-ups: the IPv4 and IPv6 addresses together in the
    // resolver's order (port 0). A name with IPv6 addresses only is Found
    // with `addresses` empty.
    std::vector<Endpoint> ordered;
};

using LookupHandler = std::function<void(const LookupResult& result)>;

class Resolver {
public:
    virtual ~Resolver() = default;
    // The handler runs later on the loop, exactly once, unless the look-up is
    // cancelled first: a cancelled look-up never completes.
    virtual LookupId ByName(std::string_view name, LookupHandler done) = 0;
    virtual LookupId ByAddress(std::uint32_t address, LookupHandler done) = 0;
    virtual void Cancel(LookupId id) = 0;
    // The machine's own host name; answers at once without the network.
    virtual std::string LocalHostName() const = 0;
};

}  // namespace zolv
