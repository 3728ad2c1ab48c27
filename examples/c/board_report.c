/* Opens the TQ-735 board, prints everything it reports, switches its
 * outputs (OUT1 and ENABLE, or the bits given as the first argument) and
 * closes it again. */
#include <stdio.h>
#include <stdlib.h>

#include <tq735usb.h>

/* Prints the library's text for the failed step at once, before another command can overwrite it,
   and returns 0 so each caller can end with its value. */
static int report_failure(const char *what)
{
    const char *error;
    TQ735_GetLastError(&error);
    fprintf(stderr, "%s failed: %s\n", what, error);
    return 0;
}

/* Reads info, temperatures, fan and alarm thresholds and the outputs, in that order, and stops at
   the first failure; the outputs are switched only if every read succeeded. */
static int report_and_switch(int32_t outs)
{
    const char *info;
    int32_t th1, th2, th3, th4, state, fan_on, fan_off, alarm_on, alarm_off, outs_before;

    if (!TQ735_GetInfo(&info))
        return report_failure("GetInfo");
    printf("board: %s\n", info);
    if (!TQ735_GetTemp(&th1, &th2, &th3, &th4, &state))
        return report_failure("GetTemp");
    /* Bit 0 of state is shown as the fan and bit 1 as the alarm; state 3 prints "fan on, alarm
       on". */
    printf("temperatures: %d %d %d %d C, fan %s, alarm %s\n", (int)th1, (int)th2, (int)th3,
           (int)th4, (state & 1) ? "on" : "off", (state & 2) ? "on" : "off");
    if (!TQ735_GetFan(&fan_on, &fan_off))
        return report_failure("GetFan");
    printf("fan: on at %d C, off at %d C\n", (int)fan_on, (int)fan_off);
    if (!TQ735_GetAlarm(&alarm_on, &alarm_off))
        return report_failure("GetAlarm");
    printf("alarm: on at %d C, off at %d C\n", (int)alarm_on, (int)alarm_off);
    if (!TQ735_GetOuts(&outs_before))
        return report_failure("GetOuts");
    printf("outputs: 0x%02x\n", (unsigned)outs_before);

    if (!TQ735_SetOuts(outs))
        return report_failure("SetOuts");
    /* Only the low byte is printed: an argument of 0x141 prints 0x41, though SetOuts got the whole
       value. */
    printf("outputs set to 0x%02x\n", (unsigned)(outs & 0xff));
    return 1;
}

int main(int argc, char **argv)
{
    /* OUT1 is bit 0, ENABLE bit 6. */
    int32_t outs = argc > 1 ? (int32_t)strtol(argv[1], NULL, 0) : 0x41;
    int ok;

    if (!TQ735_OpenDevice()) {
        fprintf(stderr, "no TQ-735 board answered\n");
        return 1;
    }
    ok = report_and_switch(outs);
    /* Closed on both paths, after any failure text has already been printed. */
    TQ735_CloseDevice();
    return ok ? 0 : 1;
}
