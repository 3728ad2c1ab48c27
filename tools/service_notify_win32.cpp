#include "service_notify.h"

// No service manager on Windows listens for these.
namespace tq735 {

ServiceNotifier::ServiceNotifier() = default;
ServiceNotifier::~ServiceNotifier() = default;
std::string ServiceNotifier::Ready(std::chrono::steady_clock::duration)
{
    return {};
}
void ServiceNotifier::Polling() {}
void ServiceNotifier::Stopping() {}
void ServiceNotifier::Send(const char *) {}

} // namespace tq735
