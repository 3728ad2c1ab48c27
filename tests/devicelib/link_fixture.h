// Every test starts with no board open and a fresh scripted driver.
#ifndef TQ735_TESTS_LINK_FIXTURE_H
#define TQ735_TESTS_LINK_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "scripted_d2xx.h"
#include "tq735usb.h"

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TQ735_CloseDevice();
        Driver().Reset();
    }
    void TearDown() override { TQ735_CloseDevice(); }

    static ScriptedD2xx &Driver() { return ScriptedD2xx::Get(); }

    static std::string LastError()
    {
        const char *text = nullptr;
        TQ735_GetLastError(&text);
        return text;
    }
};

#endif
