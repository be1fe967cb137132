// Feeds arbitrary disk pages to the SMART values and IDENTIFY readers: the
// first 512 bytes as a values page, the same bytes as IDENTIFY data, and
// the byte after them choosing a text length and a display format.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qorv_smart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char page[SMART_PAGE_SIZE] = {};
    memcpy(page, data, size < sizeof(page) ? size : sizeof(page));
    uint8_t selector = size > sizeof(page) ? data[sizeof(page)] : 0;

    SMART_VALUES stValues;
    memcpy(&stValues, page, sizeof(stValues));
    SmartAttrTemperatureGet(&stValues);
    SmartAttr190TemperatureGet(&stValues);
    static const char *const kFormats[] = {"msec24hour32", "raw64", "hex64", "raw48", nullptr};
    for (const SMART_ATTRIBUTE &stAttr : stValues.attributes) {
        char szText[SMART_RAW_TEXT_SIZE];
        SmartAttribRawValueParse(szText, sizeof(szText), &stAttr);
        SmartAttribRawValueFormat(szText, sizeof(szText), &stAttr, kFormats[selector % 5]);
        SmartAttribRawValueParse(szText, 1 + selector % 8, &stAttr);
    }

    SmartSectorChecksum(page);
    char szSerial[SMART_SERIAL_TEXT_SIZE], szFirmware[SMART_FIRMWARE_TEXT_SIZE], szAny[80];
    AtaIdentifyStringGet(szSerial, sizeof(szSerial), page + 20, 20);
    AtaIdentifyStringGet(szFirmware, sizeof(szFirmware), page + 46, 8);
    size_t cbField = selector % 70;
    AtaIdentifyStringGet(szAny, 1 + selector % sizeof(szAny), page + (SMART_PAGE_SIZE - 64), cbField);
    return 0;
}
