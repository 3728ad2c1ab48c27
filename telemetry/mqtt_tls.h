// The files an mqtts:// watch logs in with, read and checked before any
// connection: a setting that cannot be applied ends the watch rather than
// leaving it to talk in the clear or to fail halfway through a handshake.
#ifndef TQ735_TELEMETRY_MQTT_TLS_H
#define TQ735_TELEMETRY_MQTT_TLS_H

#include <string>

#include "mqtt_settings.h"
#include "result.h"

namespace tq735 {

// Fails with why the CA file, the client certificate or its key cannot be
// used, naming the file; passes when all of them can (or none is given).
Result<void> TlsFilesUsable(const MqttSettings &settings);

} // namespace tq735

#endif
