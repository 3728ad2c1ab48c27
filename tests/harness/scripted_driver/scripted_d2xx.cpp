/*
 * Implements the D2XX calls over one process-wide ScriptedD2xx. Each call first raises DriverDepth
 * through a DriverScope and appends a DriverCall to the log. Converter then maps the handle back
 * to a converter, moves bytes whose time has come from incoming to rx, and applies any scripted
 * failure. FT_Read is the only place where time moves on. FT_Write hands each block to on_write,
 * which for AddBoard decodes the request and schedules the reply through Arrive. Tests Reset the
 * double, add converters, drive the library, then inspect calls, CallsNamed and Writes.
 */
#include "scripted_d2xx.h"

#include <algorithm>

#include "wake_codec.h"

// Nonzero while a driver call runs on this thread, so the heap test can tell the double's
// allocations apart from the library's.
thread_local int DriverDepth = 0;

namespace {

struct DriverScope {
    DriverScope() { ++DriverDepth; }
    ~DriverScope() { --DriverDepth; }
};

// Handles are made from the converter's index so that they mean nothing to
// anyone who dereferences them.
FT_HANDLE HandleOf(int index)
{
    // Index 2 gives 0x1020; IndexOf reverses this.
    return reinterpret_cast<FT_HANDLE>(static_cast<uintptr_t>(0x1000 + index * 0x10));
}

int IndexOf(FT_HANDLE handle)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    const auto &converters = ScriptedD2xx::Get().converters;
    // Rejects values below the first handle or between steps, such as 0x1025, and any index past
    // the converters added. A handle kept across Reset therefore gives -1.
    if (value < 0x1000 || (value - 0x1000) % 0x10 != 0)
        return -1;
    const auto index = static_cast<size_t>((value - 0x1000) / 0x10);
    return index < converters.size() ? static_cast<int>(index) : -1;
}

void Record(const std::string &name, int device, std::vector<uint64_t> args, Bytes bytes = {})
{
    // device is -1 when the handle did not map to a converter.
    ScriptedD2xx::Get().calls.push_back({name, device, std::move(args), std::move(bytes)});
}

// Moves the bytes whose time has come into the receive queue.
void TakeArrived(ScriptedConverter &converter)
{
    const uint64_t now = ScriptedD2xx::Get().now_ms;
    // Arrive keeps incoming in time order, so the loop can stop at the first byte still on its
    // way.
    while (!converter.incoming.empty() && converter.incoming.front().first <= now) {
        converter.rx.push_back(converter.incoming.front().second);
        converter.incoming.pop_front();
    }
}

// The converter behind an open handle, or null when the call must fail.
ScriptedConverter *Converter(FT_HANDLE handle, const std::string &name, FT_STATUS *status)
{
    const int index = IndexOf(handle);
    // A bad or closed handle takes precedence over a scripted failure and gives FT_INVALID_HANDLE.
    if (index < 0 || !ScriptedD2xx::Get().converters[index].is_open) {
        *status = FT_INVALID_HANDLE;
        return nullptr;
    }
    auto &converter = ScriptedD2xx::Get().converters[index];
    // Arrived bytes move to rx even when the scripted failure below ends the call.
    TakeArrived(converter);
    const auto failing = converter.failing.find(name);
    if (failing != converter.failing.end()) {
        *status = failing->second;
        return nullptr;
    }
    *status = FT_OK;
    return &converter;
}

} // namespace

ScriptedD2xx &ScriptedD2xx::Get()
{
    static ScriptedD2xx driver;
    return driver;
}

void ScriptedD2xx::Reset()
{
    list_status = FT_OK;
    converters.clear();
    // With room for eight, up to eight converters can be added after Reset before a reallocation
    // would move them, so references returned by AddConverter and AddBoard stay valid. now_ms is
    // kept, because time is never set back.
    converters.reserve(8);
    calls.clear();
}

ScriptedConverter &ScriptedD2xx::AddConverter()
{
    converters.emplace_back();
    return converters.back();
}

std::vector<DriverCall> ScriptedD2xx::CallsNamed(const std::string &name) const
{
    std::vector<DriverCall> named;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(named),
                 [&](const DriverCall &call) { return call.name == name; });
    return named;
}

std::vector<Bytes> ScriptedD2xx::Writes(int device) const
{
    std::vector<Bytes> writes;
    // Returns blocks in call order, including writes that failed or came up short, since FT_Write
    // records each call before it checks anything.
    for (const auto &call : calls)
        if (call.name == "FT_Write" && call.device == device)
            writes.push_back(call.bytes);
    return writes;
}

void Arrive(ScriptedConverter &converter, uint64_t after_ms, const Bytes &bytes,
            uint64_t spacing_ms)
{
    auto &incoming = converter.incoming;
    // The first byte arrives after_ms from now, and each following byte spacing_ms later.
    uint64_t at = ScriptedD2xx::Get().now_ms + after_ms;
    for (uint8_t byte : bytes) {
        // After every byte that arrives at the same time or earlier.
        const auto earlier = std::find_if(incoming.rbegin(), incoming.rend(),
                                          [at](const auto &queued) { return queued.first <= at; });
        incoming.emplace(earlier.base(), at, byte);
        at += spacing_ms;
    }
}

Bytes Frame(uint8_t command, const Bytes &data, uint8_t address)
{
    uint8_t out[kWakeMaxFrame];
    const size_t length =
        WakeEncodeFrame(address, command, static_cast<uint8_t>(data.size()), data.data(), out);
    return Bytes(out, out + length);
}

Bytes InfoData(const std::string &info)
{
    Bytes data(info.begin(), info.end());
    // The text is sent with a terminating zero byte.
    data.push_back(0);
    return data;
}

ScriptedConverter &AddBoard(BoardAnswer answer)
{
    auto &converter = ScriptedD2xx::Get().AddConverter();
    // Reads reply_delay_ms and reply_spacing_ms from the converter at each write, so changing them
    // after AddBoard still takes effect.
    converter.on_write = [answer](ScriptedConverter &self, const Bytes &frame) {
        // Requests carry no address: FEND, command, count, data, CRC.
        if (frame.size() < 4)
            return;
        WakeDecoder decoder;
        uint8_t data[255];
        WakeDecoderStart(&decoder, data, sizeof data);
        // Decoding starts at index 1, past the leading byte, and each frame completed within the
        // block gets its own reply.
        for (size_t i = 1; i < frame.size(); ++i)
            if (WakeDecodeByte(&decoder, frame[i]) == kWakeFrameDone) {
                Arrive(self, self.reply_delay_ms,
                       answer(decoder.command, Bytes(data, data + decoder.count)),
                       self.reply_spacing_ms);
            }
    };
    return converter;
}

ScriptedConverter &AddBoardWithInfo(const std::string &info)
{
    return AddBoard([info](uint8_t command, const Bytes &) {
        // Command 3 gets the info frame; every other command is echoed back with the single data
        // byte 0.
        return command == 3 ? Frame(3, InfoData(info)) : Frame(command, {0});
    });
}

extern "C" {

FT_STATUS FT_ListDevices(void *count, void *arg2, uint32_t flags)
{
    DriverScope scope;
    auto &driver = ScriptedD2xx::Get();
    Record("FT_ListDevices", -1, {reinterpret_cast<uintptr_t>(arg2), flags});
    // The count is written only on success, so a scripted list_status leaves the caller's value
    // untouched.
    if (driver.list_status == FT_OK)
        *static_cast<uint32_t *>(count) = static_cast<uint32_t>(driver.converters.size());
    return driver.list_status;
}

FT_STATUS FT_Open(int index, FT_HANDLE *handle)
{
    DriverScope scope;
    auto &driver = ScriptedD2xx::Get();
    Record("FT_Open", index, {static_cast<uint64_t>(index)});
    // The checks run in this order: unknown index, scripted open_status, then a second open of an
    // open converter, which fails with FT_DEVICE_NOT_OPENED. The handle is written only on
    // success.
    if (index < 0 || static_cast<size_t>(index) >= driver.converters.size())
        return FT_DEVICE_NOT_FOUND;
    auto &converter = driver.converters[index];
    if (converter.open_status != FT_OK)
        return converter.open_status;
    if (converter.is_open)
        return FT_DEVICE_NOT_OPENED;
    converter.is_open = true;
    *handle = HandleOf(index);
    return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE handle)
{
    DriverScope scope;
    Record("FT_Close", IndexOf(handle), {});
    FT_STATUS status;
    // The index is taken apart from Converter, so the release below happens even when Converter
    // reports a failure.
    const int index = IndexOf(handle);
    Converter(handle, "FT_Close", &status);
    // A failing close still lets go of the converter, as a vanished one would.
    if (index >= 0)
        ScriptedD2xx::Get().converters[index].is_open = false;
    return status;
}

FT_STATUS FT_Read(FT_HANDLE handle, void *buffer, uint32_t to_read, uint32_t *returned)
{
    DriverScope scope;
    Record("FT_Read", IndexOf(handle), {to_read});
    FT_STATUS status;
    auto *converter = Converter(handle, "FT_Read", &status);
    *returned = 0;
    if (converter == nullptr)
        return status;
    // The read waits for what arrives within its time-out.
    auto &now = ScriptedD2xx::Get().now_ms;
    // The time-out counts from the start of the call, not from each byte.
    const uint64_t gives_up = now + converter->read_timeout;
    auto *out = static_cast<uint8_t *>(buffer);
    while (*returned < to_read) {
        // When rx is empty, the clock jumps to the next byte's arrival if that falls within the
        // time-out. Otherwise it jumps to the time-out, and the read returns what it has with
        // FT_OK. For example, with read_timeout 100 at now 0, bytes due at 30 and 200, and to_read
        // 2, one byte is read at 30, then now becomes 100 and *returned is 1.
        if (converter->rx.empty()) {
            if (converter->incoming.empty() || converter->incoming.front().first > gives_up) {
                now = gives_up;
                break;
            }
            // max keeps the clock from going back when the next byte was due earlier.
            now = std::max(now, converter->incoming.front().first);
            TakeArrived(*converter);
        }
        out[(*returned)++] = converter->rx.front();
        converter->rx.pop_front();
    }
    return FT_OK;
}

FT_STATUS FT_Write(FT_HANDLE handle, void *buffer, uint32_t to_write, uint32_t *written)
{
    DriverScope scope;
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    Record("FT_Write", IndexOf(handle), {to_write}, Bytes(bytes, bytes + to_write));
    FT_STATUS status;
    auto *converter = Converter(handle, "FT_Write", &status);
    *written = 0;
    if (converter == nullptr)
        return status;
    // A short write reports the scripted count and skips on_write, so no reply is queued.
    if (converter->short_write >= 0) {
        *written = static_cast<uint32_t>(converter->short_write);
        return FT_OK;
    }
    *written = to_write;
    // on_write gets its own copy of the block and may queue bytes on the same converter.
    if (converter->on_write)
        converter->on_write(*converter, Bytes(bytes, bytes + to_write));
    return FT_OK;
}

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baud)
{
    DriverScope scope;
    Record("FT_SetBaudRate", IndexOf(handle), {baud});
    FT_STATUS status;
    // The call is only recorded and checked, and nothing in the converter changes;
    // FT_SetDataCharacteristics and FT_SetLatencyTimer work the same way.
    Converter(handle, "FT_SetBaudRate", &status);
    return status;
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length, uint8_t stop_bits,
                                    uint8_t parity)
{
    DriverScope scope;
    Record("FT_SetDataCharacteristics", IndexOf(handle), {word_length, stop_bits, parity});
    FT_STATUS status;
    Converter(handle, "FT_SetDataCharacteristics", &status);
    return status;
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t read_ms, uint32_t write_ms)
{
    DriverScope scope;
    Record("FT_SetTimeouts", IndexOf(handle), {read_ms, write_ms});
    FT_STATUS status;
    if (auto *converter = Converter(handle, "FT_SetTimeouts", &status)) {
        // read_timeout sets how long FT_Read lets the clock run while it waits.
        converter->read_timeout = read_ms;
        converter->write_timeout = write_ms;
    }
    return status;
}

FT_STATUS FT_Purge(FT_HANDLE handle, uint32_t mask)
{
    DriverScope scope;
    Record("FT_Purge", IndexOf(handle), {mask});
    FT_STATUS status;
    auto *converter = Converter(handle, "FT_Purge", &status);
    // Only rx is cleared: bytes already moved there by Converter are dropped, while bytes still in
    // incoming stay.
    if (converter != nullptr && (mask & FT_PURGE_RX))
        converter->rx.clear();
    return status;
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t ms)
{
    DriverScope scope;
    Record("FT_SetLatencyTimer", IndexOf(handle), {ms});
    FT_STATUS status;
    Converter(handle, "FT_SetLatencyTimer", &status);
    return status;
}

} // extern "C"
