/* The D2XX operations that the device library uses, as our libftd2xx
 * exports them (and as the converter vendor's driver library offers them
 * on Windows). */
#ifndef TQ735_FTD2XX_H
#define TQ735_FTD2XX_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define FT_CALL __stdcall
#else
#define FT_CALL
#endif

#if defined(FTD2XX_BUILDING) && !defined(_WIN32)
#define FT_API __attribute__((visibility("default")))
#else
#define FT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void *FT_HANDLE;
typedef uint32_t FT_STATUS;

enum {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7
};

#define FT_LIST_NUMBER_ONLY 0x80000000u

#define FT_BITS_7 7
#define FT_BITS_8 8
#define FT_STOP_BITS_1 0
#define FT_STOP_BITS_2 2
#define FT_PARITY_NONE 0
#define FT_PARITY_ODD 1
#define FT_PARITY_EVEN 2
#define FT_PARITY_MARK 3
#define FT_PARITY_SPACE 4

#define FT_PURGE_RX 1u
#define FT_PURGE_TX 2u

FT_API FT_STATUS FT_CALL FT_ListDevices(void *arg1, void *arg2, uint32_t flags);
FT_API FT_STATUS FT_CALL FT_Open(int index, FT_HANDLE *handle);
FT_API FT_STATUS FT_CALL FT_Close(FT_HANDLE handle);
FT_API FT_STATUS FT_CALL FT_Read(FT_HANDLE handle, void *buffer, uint32_t to_read,
                                 uint32_t *returned);
FT_API FT_STATUS FT_CALL FT_Write(FT_HANDLE handle, void *buffer, uint32_t to_write,
                                  uint32_t *written);
FT_API FT_STATUS FT_CALL FT_SetBaudRate(FT_HANDLE handle, uint32_t baud);
FT_API FT_STATUS FT_CALL FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length,
                                                   uint8_t stop_bits, uint8_t parity);
/* A time-out of 0 waits until all bytes moved; both are 0 after FT_Open.
 * FT_Read and FT_Write give FT_OK with fewer bytes when a time-out runs out. */
FT_API FT_STATUS FT_CALL FT_SetTimeouts(FT_HANDLE handle, uint32_t read_ms, uint32_t write_ms);
FT_API FT_STATUS FT_CALL FT_Purge(FT_HANDLE handle, uint32_t mask);
FT_API FT_STATUS FT_CALL FT_SetLatencyTimer(FT_HANDLE handle, uint8_t ms);

#ifdef __cplusplus
}
#endif

#endif
