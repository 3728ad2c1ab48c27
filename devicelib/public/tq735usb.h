/* TQ735usb: the TQ-735 controller board over an FTDI USB serial converter.
 *
 * Call TQ735_OpenDevice once, then any command function, then
 * TQ735_CloseDevice. Every function but TQ735_GetLastError returns non-zero
 * on success and 0 on failure. Each command (TQ735_GetInfo and the Set and
 * Get functions) rewrites the last-error text: empty after a success, else
 * an operation text followed by a reason, such as
 *   "IO error: device not ready."       no board is open; nothing is sent
 *   "IO error: device not responding."  no whole, correct reply within the
 *                                       time-outs; the board stays open
 *   "Get fan error: device busy."       the board refused the command
 * A reply too short for the command's values fails as "invalid packet.".
 *
 * Timing: each command ends within 1 s, and no byte of a reply may be
 * more than 200 ms late. No copy of an earlier reply and no late reply
 * answers a later request: the same command sent again right after a reply
 * waits for the line to be quiet for 5 ms, and a command that follows a
 * time-out is sent once the failed request's second has passed, within its
 * own second (so a silent board fails the first command after 200 ms and
 * each one after it at its 1 s bound). A line that echoes what the host
 * sends is found out at TQ735_OpenDevice, and each request's echo is then
 * passed over.
 *
 * Threads: the commands, TQ735_OpenDevice and TQ735_CloseDevice hold one
 * process-wide lock, so requests never interleave on the line. The texts
 * handed out belong to the library, are shared by all threads and stay
 * valid until the next command of any thread: copy them before another
 * thread can start one. */
#ifndef TQ735USB_H
#define TQ735USB_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define TQ735_CALL __stdcall
#else
#define TQ735_CALL
#endif

#if defined(_WIN32)
#if defined(TQ735USB_BUILDING)
#define TQ735_API __declspec(dllexport)
#else
#define TQ735_API __declspec(dllimport)
#endif
#elif defined(TQ735USB_BUILDING)
#define TQ735_API __attribute__((visibility("default")))
#else
#define TQ735_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char TQ735_BOOL;

/* Asks each attached device for its information text and keeps the first
 * whose text begins with "TQ-735" open; the last-error text is then empty.
 * Fails when none does, leaving the text of the last identity query that
 * failed, or the text as it was when no query ran (the devices could not
 * be counted, there were none, or none could be opened and set up). */
TQ735_API TQ735_BOOL TQ735_CALL TQ735_OpenDevice(void);
/* Closes the board. Fails when none is open, a second call in a row
 * included; it never changes the last-error text. */
TQ735_API TQ735_BOOL TQ735_CALL TQ735_CloseDevice(void);
/* Stores the address of the last-error text; a null text is ignored. */
TQ735_API void TQ735_CALL TQ735_GetLastError(const char **text);
/* Stores the address of the board's information text, which always ends
 * within the library's buffer; after a failure it holds what the refused
 * reply carried, often nothing. */
TQ735_API TQ735_BOOL TQ735_CALL TQ735_GetInfo(const char **text);
/* The setting functions send the low byte of each argument. The reading
 * functions store each value as a byte (0 to 255) also when they fail: then
 * it is 0 or a byte of the refused reply. A null output is skipped.
 * Outputs: bits 0 to 5 are OUT1 to OUT6, bit 6 is ENABLE. Thresholds and
 * temperatures are whole degrees Celsius; state bit 0 is the fan, bit 1 the
 * alarm. */
TQ735_API TQ735_BOOL TQ735_CALL TQ735_SetOuts(int32_t outs);
TQ735_API TQ735_BOOL TQ735_CALL TQ735_GetOuts(int32_t *outs);
TQ735_API TQ735_BOOL TQ735_CALL TQ735_SetFan(int32_t t_on, int32_t t_off);
TQ735_API TQ735_BOOL TQ735_CALL TQ735_GetFan(int32_t *t_on, int32_t *t_off);
TQ735_API TQ735_BOOL TQ735_CALL TQ735_SetAlarm(int32_t t_on, int32_t t_off);
TQ735_API TQ735_BOOL TQ735_CALL TQ735_GetAlarm(int32_t *t_on, int32_t *t_off);
TQ735_API TQ735_BOOL TQ735_CALL TQ735_GetTemp(int32_t *th1, int32_t *th2, int32_t *th3,
                                              int32_t *th4, int32_t *state);

#ifdef __cplusplus
}
#endif

#endif
