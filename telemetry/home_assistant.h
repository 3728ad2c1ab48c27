// Home Assistant's MQTT discovery: the retained configurations that make a
// board appear by itself, its values read from the topics a watch publishes.
#ifndef TQ735_TELEMETRY_HOME_ASSISTANT_H
#define TQ735_TELEMETRY_HOME_ASSISTANT_H

#include <string>
#include <vector>

namespace tq735 {

struct DiscoveryConfig {
    std::string topic;   // homeassistant/COMPONENT/NODE/OBJECT/config
    std::string payload; // one JSON object
};

// The node id of the board behind a prefix: "tq735_" and the prefix with
// '/' as '_' and '-', '.', '_' escaped as "--", "-d", "-u", so that distinct
// prefixes never share one. It makes every unique id.
std::string DiscoveryNodeId(const std::string &prefix);

// TH1..TH4 as sensors, the fan and the alarm as binary sensors, all of one
// device named after the prefix; with commands, the outputs as switches and
// the four thresholds as numbers too, else empty configs that withdraw
// them. The device names the board's model and this program's version, and
// carries the board's information text.
std::vector<DiscoveryConfig> DiscoveryConfigs(const std::string &prefix, const std::string &info,
                                              bool commands);

} // namespace tq735

#endif
