/* libftd2xx's own calls beside the D2XX operations: which devices discovery
 * tries, choosing them, and why a port gives no board, by the rules FT_Open
 * follows. Not in the converter vendor's driver. */
#ifndef TQ735_D2XX_CHOICE_H
#define TQ735_D2XX_CHOICE_H

#include "ftd2xx.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    char serial[128];      /* empty when the converter has none */
    char description[128]; /* the product string */
} D2XX_USB_CONVERTER;

/* 1 when D2XX_USB lets discovery try USB converters, 0 when it is "off". */
FT_API int FT_CALL D2XX_UsbTried(void);

/* The USB converters discovery tries, in the order of FT_Open's indices:
 * the first `capacity` of them in `converters`, how many there are in
 * `count`. */
FT_API FT_STATUS FT_CALL D2XX_ListUsbConverters(D2XX_USB_CONVERTER *converters, uint32_t capacity,
                                                uint32_t *count);

/* The port at `index` of D2XX_PORTS, NUL-terminated in the `size` bytes of
 * `name`: FT_DEVICE_NOT_FOUND past the last, FT_INSUFFICIENT_RESOURCES when
 * it does not fit. */
FT_API FT_STATUS FT_CALL D2XX_GetNamedPort(uint32_t index, char *name, uint32_t size);

/* Why the port `name`, as D2XX_PORTS names it, gives no board: it is opened
 * as FT_Open opens it and closed again. The text ("does not exist",
 * "connection refused" ...) goes NUL-terminated, cut to fit, into the
 * `size` bytes of `problem`; it is empty when the port opens. */
FT_API FT_STATUS FT_CALL D2XX_GetPortProblem(const char *name, char *problem, uint32_t size);

/* Why the port `name` gave no board when it was last opened, by FT_Open
 * in discovery or by D2XX_GetPortProblem, without opening it again: the
 * text goes as D2XX_GetPortProblem puts it, empty when that open succeeded.
 * FT_DEVICE_NOT_FOUND, `problem` left as it is, when no open of the port is
 * known (none yet, or too many other ports opened since). */
FT_API FT_STATUS FT_CALL D2XX_GetOpenProblem(const char *name, char *problem, uint32_t size);

/* The choice of the devices holds for this process alone, in place of
 * D2XX_USB and D2XX_PORTS: the environment is left as it is. */

/* From now on the `count` ports in `names` alone and no USB converter, as
 * D2XX_USB=off and D2XX_PORTS set to their list choose. FT_INVALID_PARAMETER,
 * changing nothing, when one of them cannot be written in a list (empty,
 * or a path with a colon). */
FT_API FT_STATUS FT_CALL D2XX_ChoosePorts(const char *const *names, uint32_t count);

/* From now on the USB converter with this serial number alone. */
FT_API FT_STATUS FT_CALL D2XX_ChooseUsbConverter(const char *serial);

/* From now on what D2XX_USB and D2XX_PORTS say again, as before the first
 * choice. */
FT_API FT_STATUS FT_CALL D2XX_ChooseFromSettings(void);

#ifdef __cplusplus
}
#endif

#endif
