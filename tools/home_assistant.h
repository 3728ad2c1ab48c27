// Home Assistant's MQTT discovery: the retained configurations that make a
// board appear by itself, its values read from the topics a watch publishes.
#ifndef TQ735_TOOLS_HOME_ASSISTANT_H
#define TQ735_TOOLS_HOME_ASSISTANT_H

#include <string>
#include <vector>

namespace tq735 {

struct DiscoveryConfig {
    std::string topic;   // homeassistant/COMPONENT/NODE/OBJECT/config
    std::string payload; // one JSON object
};

// The node id of the board behind a prefix: "tq735_" and the prefix with
// '/' and '.' as '_'. It makes every unique id.
std::string DiscoveryNodeId(const std::string &prefix);

// TH1..TH4 as sensors, the fan and the alarm as binary sensors, the outputs
// as switches and the four thresholds as numbers, all of one device named
// after the prefix, with the board's information text as its model.
std::vector<DiscoveryConfig> DiscoveryConfigs(const std::string &prefix, const std::string &info);

} // namespace tq735

#endif
