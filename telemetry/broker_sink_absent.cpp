#include "broker_sink.h"

namespace tq735 {

// Built without libmosquitto: the command line offers no broker to ask for.
std::unique_ptr<PollSink> BrokerSink(const MqttSettings &)
{
    return nullptr;
}

} // namespace tq735
