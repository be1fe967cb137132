// Fuzz target for the text parsers and splitters of the string helpers:
// trimming, field splitting, key=value pairs, first-occurrence replacement,
// ASCII lower-casing and the colon escaping. Each result is checked against
// a plain std::string model, and every caller buffer is a heap block of the
// exact size allowed, so a write one byte too far is caught.
//
// Input: up to three texts separated by NUL bytes: the text, a second text
// (delimiters, or the text to replace), a third (the replacement).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_str.h"
#include "qlib_szlist.h"

namespace
{

// Aborting on a failed check makes the fuzzing engine keep the input as a crash, and the message
// says which check failed.
void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "str_parse: %s\n", what);
        abort();
    }
}

// A heap copy of exactly the text and its NUL (plus cbExtra bytes).
char *Dup(const std::string &s, size_t cbExtra = 0)
{
    char *p = static_cast<char *>(malloc(s.size() + 1 + cbExtra));
    // The copy includes the terminator. The cbExtra bytes after it are left unset and only give an
    // in-place writer room to grow.
    memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

bool IsBlank(char c)
{
    // The model's blanks are exactly tab, line feed, carriage return and space. Vertical tab and
    // form feed count as text.
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Blanks are trimmed from both ends first, and then one enclosing pair of double quotes is
// removed. Blanks inside the quotes stay, so " \" a \" \n" gives " a ".
std::string ModelTrim(const std::string &s)
{
    size_t start = 0, end = s.size();
    while (start < end && IsBlank(s[start])) {
        ++start;
    }
    while (end > start && IsBlank(s[end - 1])) {
        --end;
    }
    // Requiring at least two characters keeps a lone quote from counting as both the opening and
    // the closing one, so "\"" is returned unchanged.
    if (end - start >= 2 && s[start] == '"' && s[end - 1] == '"') {
        ++start;
        --end;
    }
    return s.substr(start, end - start);
}

// Each delimiter character ends a field. With "a,,b," and ",", keeping empties gives
// {"a","","b",""} and dropping them gives {"a","b"}. Empty text gives {""} or {}. An empty
// delimiter set leaves the whole text as one field.
std::vector<std::string> ModelSplit(const std::string &s, const std::string &delims, bool bKeepEmpty)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : s) {
        if (delims.find(c) != std::string::npos) {
            if (bKeepEmpty || !field.empty()) {
                fields.push_back(field);
            }
            field.clear();
        } else {
            field += c;
        }
    }
    if (bKeepEmpty || !field.empty()) {
        fields.push_back(field);
    }
    return fields;
}

std::vector<std::string> Items(PQLIBSZLIST psl)
{
    std::vector<std::string> items;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        items.emplace_back(QLIBCSzListGet(psl, static_cast<int>(i)));
    }
    return items;
}

void FuzzTrim(const std::string &text)
{
    std::string expected = ModelTrim(text);
    char *szSrc = Dup(text);
    // A trimmed result is never longer than its source, so the source's own size is the exact
    // limit, and a write past it lands outside the block.
    char *szDst = static_cast<char *>(malloc(text.size() + 1));
    Check(QLIBCStrTrimSpace(szSrc, szDst) == static_cast<int>(expected.size()), "trim length");
    Check(expected == szDst, "trim into a buffer");
    // This in-place call works on szSrc after the buffer call. Trimming twice can strip a second
    // quote pair ("\"\"a\"\"" becomes "\"a\"" and then "a"), so this only matches if the buffer
    // form left the source unchanged.
    Check(QLIBCStrTrimSpace(szSrc, nullptr) == static_cast<int>(expected.size()), "trim in place length");
    Check(expected == szSrc, "trim in place");
    free(szSrc);
    free(szDst);
}

void FuzzSplit(const std::string &text, const std::string &delims)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    // StrSep is held against the model that keeps empty fields, and StrTok against the one that
    // drops them.
    std::vector<std::string> sep = ModelSplit(text, delims, true);
    Check(QLIBCStrSep(text.c_str(), delims.c_str(), &psl) == static_cast<int>(sep.size()), "sep count");
    Check(Items(psl) == sep, "sep fields");
    // The list is reused, so it is reset before each call so that Items sees only that call's
    // fields.
    QLIBCSzListReset(psl);
    std::vector<std::string> tok = ModelSplit(text, delims, false);
    Check(QLIBCStrTok(text.c_str(), delims.c_str(), &psl) == static_cast<int>(tok.size()), "tok count");
    Check(Items(psl) == tok, "tok fields");
    QLIBCSzListReset(psl);

    // The pair splits at the first '='. It is refused when there is no '=', or when the key trims
    // to nothing, as in " =x" or "\"\"=x". On acceptance an empty value is allowed, so "a=" gives
    // {"a",""}.
    size_t iEqual = text.find('=');
    int ret = QLIBCStrSepPair(text.c_str(), &psl);
    if (iEqual == std::string::npos || ModelTrim(text.substr(0, iEqual)).empty()) {
        Check(ret == -1 && psl->nItem == 0, "pair refused");
    } else {
        Check(ret == 0, "pair accepted");
        Check(Items(psl) ==
                  std::vector<std::string>{ModelTrim(text.substr(0, iEqual)), ModelTrim(text.substr(iEqual + 1))},
              "pair fields");
    }
    QLIBCSzListFree(psl);

    // TokNext cuts a writable copy in place and advances p. The walk must yield the
    // dropped-empties fields in order and leave p null once they run out.
    char *szWalk = Dup(text);
    char *p = szWalk;
    size_t nFields = 0;
    for (char *szField = QLIBCStrTokNext(&p, delims.c_str()); szField; szField = QLIBCStrTokNext(&p, delims.c_str())) {
        Check(nFields < tok.size() && tok[nFields] == szField, "tok-next field");
        ++nFields;
    }
    Check(nFields == tok.size() && p == nullptr, "tok-next end");
    free(szWalk);
}

void FuzzReplace(const std::string &text, const std::string &old, const std::string &repl)
{
    // Only the first occurrence is replaced. An empty old text is found at 0, so "ab" with old ""
    // and repl "x" becomes "xab".
    size_t iOld = text.find(old);
    std::string expected = text;
    if (iOld != std::string::npos) {
        expected.replace(iOld, old.size(), repl);
    }
    // Exactly the size the result needs, whether or not the text occurs.
    int64_t cbNeed =
        static_cast<int64_t>(text.size()) - static_cast<int64_t>(old.size()) + static_cast<int64_t>(repl.size()) + 1;
    // The raw count can go to zero or below. For example, text "a", old "abc" and repl "" give 1 -
    // 3 + 0 + 1 = -1, so at least one byte is kept for malloc.
    size_t cbDst = cbNeed > 0 ? static_cast<size_t>(cbNeed) : 1;
    // For text "ab", old "a" and repl "xyz", cbNeed is 5 and the source block gets 2 spare bytes,
    // so the in-place call below has exactly the room its result needs.
    char *szSrc = Dup(text, cbDst > text.size() + 1 ? cbDst - text.size() - 1 : 0);
    char *szDst = static_cast<char *>(malloc(cbDst));
    int ret = QLIBCStrReplace(szSrc, old.c_str(), repl.c_str(), szDst, cbDst);
    // The call returns 1 when a replacement was made and 0 when old does not occur. The buffer is
    // compared only in the first case.
    Check(ret == (iOld == std::string::npos ? 0 : 1), "replace result");
    if (ret == 1) {
        Check(expected == szDst, "replace into a buffer");
    }
    // The short size comes from old and repl alone, so -1 is demanded even when old does not
    // occur. The check is skipped when that size would be 0.
    if (cbNeed > 1) {
        Check(QLIBCStrReplace(szSrc, old.c_str(), repl.c_str(), szDst, static_cast<size_t>(cbNeed) - 1) == -1,
              "replace into a buffer one byte short");
    }
    // In place, the block must hold both the original text and the result. szSrc was allocated to
    // exactly the larger of the two.
    size_t cbInPlace = std::max(cbDst, text.size() + 1);
    ret = QLIBCStrReplace(szSrc, old.c_str(), repl.c_str(), nullptr, cbInPlace);
    Check(ret == (iOld == std::string::npos ? 0 : 1) && expected == szSrc, "replace in place");
    free(szSrc);
    free(szDst);
}

void FuzzLowerAndColon(const std::string &text)
{
    std::string lower = text;
    // Only ASCII A to Z are lowered; bytes from 0x80 upward pass through unchanged.
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    char *szSrc = Dup(text);
    char *szDst = static_cast<char *>(malloc(text.size() + 1));
    Check(QLIBCStrCaseLower(szSrc, 0, szDst, text.size() + 1) == szDst && lower == szDst, "lower");
    free(szDst);

    std::string escaped;
    // ':' becomes ";," and ';' becomes ";;", so every ';' in encoded text starts a pair. For
    // example, "a:;b" encodes to "a;,;;b".
    for (char c : text) {
        escaped += c == ':' ? std::string(";,") : c == ';' ? std::string(";;") : std::string(1, c);
    }
    char *szEnc = static_cast<char *>(malloc(escaped.size() + 1));
    Check(QLIBCStrEncodeColon(szSrc, szEnc, escaped.size() + 1) == static_cast<int>(escaped.size()), "encode");
    Check(escaped == szEnc, "encoded text");
    // One byte less than the escaped text plus its NUL must fail with -1 rather than truncate.
    Check(QLIBCStrEncodeColon(szSrc, szEnc, escaped.size()) == -1, "encode one byte short");
    char *szDec = static_cast<char *>(malloc(escaped.size() + 1));
    Check(QLIBCStrDecodeColon(szEnc, szDec, escaped.size() + 1) == static_cast<int>(text.size()), "decode");
    Check(text == szDec, "round trip");
    free(szDec);
    free(szEnc);

    // Decoding any text at its minimum size: the source's length.
    size_t cbMin = text.size() > 0 ? text.size() : 1;
    char *szAny = static_cast<char *>(malloc(cbMin));
    int cbDecoded = QLIBCStrDecodeColon(szSrc, szAny, cbMin);
    // Text without ';' decodes to its own length, which leaves no room for the NUL in text.size()
    // bytes, so there only -1 passes. Any success must fit the length and NUL within cbMin.
    Check(cbDecoded == -1 || static_cast<size_t>(cbDecoded) < cbMin, "decode fits");
    free(szAny);
    free(szSrc);
}

} // namespace

// The input splits at its first two NUL bytes, and the third part takes the rest. For example,
// "ab\0,;\0xy" gives text "ab", second ",;" and third "xy". With no NUL there is only the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 2) {
        size_t iNul = input.find('\0', start);
        if (iNul == std::string::npos) {
            break;
        }
        parts.push_back(input.substr(start, iNul - start));
        start = iNul + 1;
    }
    parts.push_back(input.substr(start));
    // A NUL inside the last part ends its text, as it would in C.
    parts.back() = parts.back().c_str();
    const std::string &text = parts[0];
    // Without a second part, "," serves both as the delimiter set and as the text that FuzzReplace
    // looks for.
    const std::string second = parts.size() > 1 ? parts[1] : ",";
    const std::string third = parts.size() > 2 ? parts[2] : "";

    // Each check makes its own heap copies of the text, so the order of these calls does not
    // change what any of them sees.
    FuzzTrim(text);
    FuzzSplit(text, second);
    FuzzReplace(text, second, third);
    FuzzLowerAndColon(text);
    return 0;
}
