// Feeds arbitrary text to the Base64 decoder and to the stored-password
// reader: neither may write past its buffer, and whatever they accept must
// survive a round trip through the matching encoder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_crypt.h"

namespace
{

void Require(bool blCondition)
{
    if (!blCondition) {
        __builtin_trap();
    }
}

void CheckDecoder(const std::string &text, int cbRoom)
{
    std::vector<unsigned char> out(static_cast<size_t>(cbRoom) + 1, 0xA5);
    int cbOut = cbRoom;
    int result = QORVEncodingBase64Decode(text.data(), static_cast<int>(text.size()), out.data(), &cbOut);
    Require(cbOut >= 0 && cbOut <= cbRoom);
    Require(out[static_cast<size_t>(cbRoom)] == 0xA5);
    if (result != 1) {
        return;
    }
    // Accepted text decodes again, once re-encoded, to the same bytes.
    std::string again(4 * ((static_cast<size_t>(cbOut) + 2) / 3) + 1, '\0');
    Require(QORVEncodingBase64Encode(out.data(), static_cast<size_t>(cbOut), again.data(), again.size(), 0) == 1);
    std::vector<unsigned char> back(static_cast<size_t>(cbOut) + 1);
    int cbBack = cbOut + 1;
    Require(QORVEncodingBase64Decode(again.c_str(), static_cast<int>(strlen(again.c_str())), back.data(), &cbBack) ==
            1);
    Require(cbBack == cbOut && memcmp(back.data(), out.data(), static_cast<size_t>(cbOut)) == 0);
}

void CheckStoredPassword(const std::string &text)
{
    std::string stored(text.c_str()); // the reader takes a NUL-terminated text
    size_t cbPlain = 3 * ((stored.size() + 3) / 4) + 1;
    std::vector<char> plain(cbPlain + 1, 'g');
    if (!QLIBCryptSzDecrypt(stored.c_str(), plain.data(), static_cast<int>(cbPlain))) {
        return;
    }
    Require(plain[cbPlain] == 'g');
    size_t cbText = strnlen(plain.data(), cbPlain);
    Require(cbText < cbPlain);
    std::vector<char> reEncrypted(4 * ((cbText + 2) / 3) + 1);
    Require(QLIBCryptSzEncrypt(plain.data(), reEncrypted.data(), static_cast<int>(reEncrypted.size())) != nullptr);
    std::vector<char> again(cbPlain);
    Require(QLIBCryptSzDecrypt(reEncrypted.data(), again.data(), static_cast<int>(again.size())) != nullptr);
    Require(strcmp(again.data(), plain.data()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 16384) {
        return 0;
    }
    // The first byte picks the decoder's capacity, so short buffers are tried too.
    int cbRoom = data[0] % 64 == 0 ? static_cast<int>(size) : data[0] % 64;
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    CheckDecoder(text, cbRoom);
    CheckStoredPassword(text);

    std::string scrambled(text.size(), '\0');
    Require(QLIBCBdbDbtEncode(text.data(), text.size(), scrambled.data()) == 0);
    Require(QLIBCBdbDbtEncode(scrambled.data(), scrambled.size(), scrambled.data()) == 0);
    Require(scrambled == text);
    return 0;
}
