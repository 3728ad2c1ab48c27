# Fails unless LIBRARY defines exactly the ten D2XX operations and the
# device choice's calls as dynamic symbols.
include(DynamicSymbols)
tq735_dynamic_symbols(${LIBRARY} --defined-only "" names)
set(expected D2XX_ChooseFromSettings D2XX_ChoosePorts D2XX_ChooseUsbConverter D2XX_GetNamedPort
             D2XX_GetOpenProblem D2XX_GetPortProblem D2XX_ListUsbConverters D2XX_UsbTried FT_Close FT_ListDevices FT_Open FT_Purge
             FT_Read FT_SetBaudRate FT_SetDataCharacteristics FT_SetLatencyTimer FT_SetTimeouts FT_Write)
tq735_expect_same_names(exported "${names}" "${expected}")
