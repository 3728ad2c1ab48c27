/* TQ735usb: the TQ-735 controller board over an FTDI USB serial converter.
 *
 * Call TQ735_OpenDevice once, then any command function, then
 * TQ735_CloseDevice. Every function but TQ735_GetLastError returns non-zero
 * on success; after a failure TQ735_GetLastError hands out a text that says
 * what went wrong. Texts handed out belong to the library and stay valid
 * until the next command of any thread. */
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

TQ735_API TQ735_BOOL TQ735_CALL TQ735_OpenDevice(void);
TQ735_API TQ735_BOOL TQ735_CALL TQ735_CloseDevice(void);
TQ735_API void TQ735_CALL TQ735_GetLastError(const char **text);
TQ735_API TQ735_BOOL TQ735_CALL TQ735_GetInfo(const char **text);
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
