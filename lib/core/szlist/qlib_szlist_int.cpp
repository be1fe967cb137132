// The string-list internals: growth, text storage, hole removal, and the
// byte-wise and case-insensitive orders with their searches.
#include "qlib_szlist_int.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "qlib_utf8.h"

namespace
{

// Bytes the items take once copied into a fresh block.
uint64_t CompactCost(const QLIBSZLIST *psl)
{
    uint64_t cost = 4ULL * psl->nItem;
    bool bFirstText = true;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        if (SzListIsHole(psl, i)) {
            continue;
        }
        size_t cb = strlen(SzListItem(psl, i));
        cost += cb + 1 + ((bFirstText && cb == 0) ? 1 : 0);
        bFirstText = false;
    }
    return cost;
}

// A text upper-cased into UTF-16 for the collator. The buffers are kept
// between texts, so a search or sort allocates only for its longest text.
struct CaseForm {
    std::vector<UChar> units;
    UChar *pUpper = nullptr; // heap buffer grown by QLIBCUnicodeUTF16StrUpper
    int capUpper = 0;
    int32_t cUpper = 0;

    CaseForm() = default;
    CaseForm(const CaseForm &) = delete;
    CaseForm &operator=(const CaseForm &) = delete;
    ~CaseForm() { free(pUpper); }
};

enum FormResult { FORM_UTF8 = 0, FORM_NOT_UTF8 = 1, FORM_FAILED = -1 };

FormResult MakeCaseForm(const char *sz, CaseForm &form)
{
    size_t cb = strlen(sz);
    if (cb >= INT32_MAX / 2) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return FORM_FAILED;
    }
    form.units.resize(cb + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t cUnits = 0;
    u_strFromUTF8(form.units.data(), static_cast<int32_t>(cb + 1), &cUnits, sz, static_cast<int32_t>(cb), &status);
    if (status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND) {
        return FORM_NOT_UTF8;
    }
    if (U_FAILURE(status)) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return FORM_FAILED;
    }
    if (form.capUpper < cUnits + 1) {
        auto *p = static_cast<UChar *>(realloc(form.pUpper, sizeof(UChar) * (static_cast<size_t>(cUnits) + 1)));
        if (!p) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return FORM_FAILED;
        }
        form.pUpper = p;
        form.capUpper = cUnits + 1;
    }
    int32_t cUpper = QLIBCUnicodeUTF16StrUpper(form.units.data(), &form.pUpper, form.capUpper);
    if (cUpper < 0) {
        return FORM_FAILED;
    }
    // A grown buffer holds exactly the result and its NUL.
    form.capUpper = std::max(form.capUpper, cUpper + 1);
    form.cUpper = cUpper;
    return FORM_UTF8;
}

int Sign(int n)
{
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

inline unsigned FoldAscii(unsigned c)
{
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// The collator's order of upper-cased printable ASCII texts where it is
// plain: no ASCII character takes part in a contraction or expands, each
// has a weight of its own at the first level (none is ignorable, numbers
// are not compared as numbers), so two such texts compare as their first
// differing character does, a text before its longer continuation. The
// ranks are taken from the collator itself; where any of this does not
// hold (tailorings of some locales do contract or reorder letters, or
// ignore punctuation) the fast order is not used. Upper-casing ASCII is
// plain too, unless the locale maps 'i' elsewhere.
class AsciiOrder
{
  public:
    // The rank (1-based) of each character usable here, 0 for the others.
    const uint8_t *Ranks(UCollator *pCollator, const char *szLocale)
    {
        if (pCollator != pCollator_) {
            pCollator_ = pCollator;
            blOrderUsable_ = BuildRanks(pCollator);
        }
        if (!szLocale) {
            szLocale = "";
        }
        if (locale_ != szLocale || !blLocaleChecked_) {
            locale_ = szLocale;
            blLocaleChecked_ = true;
            blUpperPlain_ = UpperIsPlain(szLocale);
            blUpperContextFree_ = UpperIsContextFree(szLocale);
        }
        return blOrderUsable_ && blUpperPlain_ ? rgRank_ : nullptr;
    }

    // Upper-casing in the locale looks at no neighbour, and the only
    // contractions (or contexts) of the collator that hold an ASCII
    // character pair it with one other character that is not ASCII (the
    // root order has "L·" and a few internal ones). Then text that two
    // strings share before their first difference collates alike in both,
    // and a difference between two usable ASCII characters decides wherever
    // it stands, unless a contraction can start there (Starts) or end there
    // (Ends). Valid after Ranks() gave the ranks.
    bool AsciiDecidesAnywhere() const { return blContractionsPaired_ && blUpperContextFree_; }
    // The ASCII character c starts a contraction with the character after it.
    bool Starts(unsigned c) const { return rgStarter_[c]; }
    // A contraction joins code point cp with the ASCII character after it.
    bool Ends(UChar32 cp) const
    {
        return std::find(before_.begin(), before_.end(), cp) != before_.end() ||
               std::find(before_.begin(), before_.end(), u_toupper(cp)) != before_.end();
    }

  private:
    static bool Usable(int c) { return c >= 0x20 && c < 0x7F && !(c >= 'a' && c <= 'z'); }

    static UCollationResult Coll(const UCollator *p, std::initializer_list<UChar> a, std::initializer_list<UChar> b)
    {
        return ucol_strcoll(p, a.begin(), static_cast<int32_t>(a.size()), b.begin(), static_cast<int32_t>(b.size()));
    }

    bool BuildRanks(UCollator *pCollator)
    {
        memset(rgRank_, 0, sizeof(rgRank_));
        UErrorCode status = U_ZERO_ERROR;
        if (ucol_getAttribute(pCollator, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF || U_FAILURE(status)) {
            return false;
        }
        // Contractions and expansions that an ASCII text could meet.
        USet *pContractions = uset_openEmpty();
        USet *pExpansions = uset_openEmpty();
        ucol_getContractionsAndExpansions(pCollator, pContractions, pExpansions, true, &status);
        bool blPlain = U_SUCCESS(status);
        blContractionsPaired_ = blPlain && NoteAsciiPairs(pContractions);
        for (int32_t i = 0, n = uset_getItemCount(pContractions); blPlain && i < n; ++i) {
            UChar32 start = 0, end = 0;
            UChar rgItem[64];
            UErrorCode st = U_ZERO_ERROR;
            int32_t cItem = uset_getItem(pContractions, i, &start, &end, rgItem, 64, &st);
            if (U_FAILURE(st) && st != U_BUFFER_OVERFLOW_ERROR) {
                blPlain = false;
            } else if (cItem == 0) {
                blPlain = end < 0x20 || start >= 0x7F;
            } else {
                bool blAllAscii = st != U_BUFFER_OVERFLOW_ERROR;
                for (int32_t k = 0; blAllAscii && k < cItem; ++k) {
                    blAllAscii = rgItem[k] < 0x80 && Usable(rgItem[k]);
                }
                blPlain = !blAllAscii;
            }
        }
        for (int c = 0x20; blPlain && c < 0x7F; ++c) {
            blPlain = !Usable(c) || !uset_contains(pExpansions, c);
        }
        uset_close(pContractions);
        uset_close(pExpansions);
        if (!blPlain) {
            return false;
        }
        std::vector<UChar> chars;
        for (int c = 0x20; c < 0x7F; ++c) {
            if (Usable(c)) {
                chars.push_back(static_cast<UChar>(c));
            }
        }
        std::stable_sort(chars.begin(), chars.end(),
                         [pCollator](UChar a, UChar b) { return Coll(pCollator, {a}, {b}) == UCOL_LESS; });
        // Each character apart from its neighbour, and from nothing, at the
        // first level.
        UCollator *pPrimary = ucol_clone(pCollator, &status);
        if (!pPrimary || U_FAILURE(status)) {
            if (pPrimary) {
                ucol_close(pPrimary);
            }
            return false;
        }
        ucol_setStrength(pPrimary, UCOL_PRIMARY);
        bool blDistinct = true;
        for (size_t i = 0; blDistinct && i < chars.size(); ++i) {
            blDistinct = ucol_strcoll(pPrimary, chars.data() + i, 1, chars.data(), 0) == UCOL_GREATER &&
                         (i == 0 || Coll(pPrimary, {chars[i - 1]}, {chars[i]}) == UCOL_LESS);
        }
        ucol_close(pPrimary);
        if (!blDistinct) {
            return false;
        }
        for (size_t i = 0; i < chars.size(); ++i) {
            rgRank_[chars[i]] = static_cast<uint8_t>(i + 1);
        }
        return true;
    }

    // Notes the contractions that hold an ASCII character; false when one
    // is not a pair of an ASCII character and a character that is not.
    bool NoteAsciiPairs(const USet *pSet)
    {
        memset(rgStarter_, 0, sizeof(rgStarter_));
        before_.clear();
        for (int32_t i = 0, n = uset_getItemCount(pSet); i < n; ++i) {
            UChar32 start = 0, end = 0;
            UChar rgItem[64];
            UErrorCode st = U_ZERO_ERROR;
            int32_t cItem = uset_getItem(pSet, i, &start, &end, rgItem, 64, &st);
            if (U_FAILURE(st)) {
                return false;
            }
            if (cItem == 0) {
                if (start < 0x80) {
                    return false;
                }
                continue;
            }
            UChar32 rgCp[2];
            int cCp = 0;
            bool blAscii = false;
            for (int32_t k = 0; k < cItem;) {
                UChar32 cp;
                U16_NEXT(rgItem, k, cItem, cp);
                blAscii = blAscii || cp < 0x80;
                if (cCp < 2) {
                    rgCp[cCp] = cp;
                }
                ++cCp;
            }
            if (!blAscii) {
                continue;
            }
            if (cCp != 2 || (rgCp[0] < 0x80) == (rgCp[1] < 0x80)) {
                return false;
            }
            if (rgCp[0] < 0x80) {
                rgStarter_[rgCp[0]] = true;
                rgStarter_[FoldAscii(static_cast<unsigned>(rgCp[0]))] = true;
            } else {
                before_.push_back(rgCp[0]);
            }
        }
        return true;
    }

    // Greek upper-casing keeps or drops accents by the letters around them
    // and Lithuanian by the marks after an "i"; Turkish and Azeri already
    // fail UpperIsPlain.
    static bool UpperIsContextFree(const char *szLocale)
    {
        char szLanguage[16];
        UErrorCode status = U_ZERO_ERROR;
        uloc_getLanguage(szLocale, szLanguage, sizeof(szLanguage), &status);
        if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
            return false;
        }
        return strcmp(szLanguage, "el") != 0 && strcmp(szLanguage, "lt") != 0 && strcmp(szLanguage, "tr") != 0 &&
               strcmp(szLanguage, "az") != 0;
    }

    static bool UpperIsPlain(const char *szLocale)
    {
        UChar rgLower[26], rgUpper[27];
        for (int i = 0; i < 26; ++i) {
            rgLower[i] = static_cast<UChar>('a' + i);
        }
        UErrorCode status = U_ZERO_ERROR;
        int32_t c = u_strToUpper(rgUpper, 27, rgLower, 26, szLocale, &status);
        if (U_FAILURE(status) || c != 26) {
            return false;
        }
        for (int i = 0; i < 26; ++i) {
            if (rgUpper[i] != 'A' + i) {
                return false;
            }
        }
        return true;
    }

    UCollator *pCollator_ = nullptr;
    bool blOrderUsable_ = false;
    std::string locale_;
    bool blLocaleChecked_ = false;
    bool blUpperPlain_ = false;
    bool blContractionsPaired_ = false;
    bool blUpperContextFree_ = false;
    bool rgStarter_[128] = {};
    std::vector<UChar32> before_;
    uint8_t rgRank_[128] = {};
};

AsciiOrder gAsciiOrder;

// The first-level weight of single characters, for the texts whose first
// difference is not between two usable ASCII characters (an accented
// letter against a plain one, two scripts). Where the text before the
// difference collates alike in both (upper-casing looks at no neighbour,
// AsciiOrder::AsciiDecidesAnywhere) and no contraction reaches across it,
// two characters that each upper-case to one character with exactly one
// weight at the first level, and whose weights differ, decide the order
// whatever follows: the first level outranks every other. The weights are
// read from the collator's own elements and kept per character.
class FirstLevel
{
  public:
    FirstLevel() = default;
    FirstLevel(const FirstLevel &) = delete;
    FirstLevel &operator=(const FirstLevel &) = delete;
    ~FirstLevel()
    {
        if (pJoining_) {
            uset_close(pJoining_);
        }
    }

    // Whether the collator's settings let a single weight decide; reads
    // its contractions once per collator and locale.
    bool Usable(UCollator *pCollator, const char *szLocale)
    {
        if (pCollator != pCollator_ || locale_ != szLocale) {
            pCollator_ = pCollator;
            locale_ = szLocale;
            chars_.clear();
            memset(rgAsciiRead_, 0, sizeof(rgAsciiRead_));
            blUsable_ = Build(pCollator);
        }
        return blUsable_;
    }

    // How many characters before a difference a contraction that reaches
    // into it can begin.
    int Reach() const { return cReach_; }

    struct Char {
        uint32_t primary; // 0 when it has not exactly one, or joins
        bool blJoins;     // its upper-case form is in a contraction, not last
    };

    const Char &Of(UChar32 cp)
    {
        if (cp < 0x80) {
            if (!rgAsciiRead_[cp]) {
                rgAscii_[cp] = Read(cp);
                rgAsciiRead_[cp] = true;
            }
            return rgAscii_[cp];
        }
        auto it = chars_.find(cp);
        if (it == chars_.end()) {
            it = chars_.emplace(cp, Read(cp)).first;
        }
        return it->second;
    }

  private:
    bool Build(UCollator *pCollator)
    {
        // The weights are compared as the elements give them: no script
        // reordering, no punctuation made ignorable, no digits read as
        // numbers. Reading the reorder codes' count alone reports an
        // overflow when there are any.
        UErrorCode status = U_ZERO_ERROR;
        bool blPlain = ucol_getAttribute(pCollator, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE &&
                       ucol_getAttribute(pCollator, UCOL_NUMERIC_COLLATION, &status) == UCOL_OFF &&
                       ucol_getReorderCodes(pCollator, nullptr, 0, &status) == 0;
        if (!blPlain || U_FAILURE(status)) {
            return false;
        }
        if (pJoining_) {
            uset_close(pJoining_);
        }
        pJoining_ = uset_openEmpty();
        USet *pContractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(pCollator, pContractions, nullptr, true, &status);
        int cLongest = 0;
        for (int32_t i = 0, n = uset_getItemCount(pContractions); U_SUCCESS(status) && i < n; ++i) {
            UChar32 start = 0, end = 0;
            UChar rgItem[64];
            int32_t cItem = uset_getItem(pContractions, i, &start, &end, rgItem, 64, &status);
            if (cItem == 0) {
                continue;
            }
            int cCp = 0;
            for (int32_t k = 0; k < cItem; ++cCp) {
                UChar32 cp;
                U16_NEXT(rgItem, k, cItem, cp);
                if (k < cItem) {
                    uset_add(pJoining_, cp);
                }
            }
            cLongest = std::max(cLongest, cCp);
        }
        uset_close(pContractions);
        cReach_ = std::max(cLongest - 1, 0);
        return U_SUCCESS(status);
    }

    Char Read(UChar32 cp) const
    {
        Char c = {0, true};
        UChar rgChar[2], rgUpper[8];
        int32_t cChar = 0;
        U16_APPEND_UNSAFE(rgChar, cChar, cp);
        UErrorCode status = U_ZERO_ERROR;
        int32_t cUpper = u_strToUpper(rgUpper, 8, rgChar, cChar, locale_.c_str(), &status);
        if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || cUpper <= 0) {
            return c;
        }
        c.blJoins = false;
        UChar32 upper = 0;
        for (int32_t k = 0; k < cUpper;) {
            U16_NEXT(rgUpper, k, cUpper, upper);
            c.blJoins = c.blJoins || uset_contains(pJoining_, upper);
        }
        // One character that joins nothing and stands on its own (a
        // combining mark may move or join the mark before it).
        if (c.blJoins || U16_LENGTH(upper) != cUpper || u_getCombiningClass(upper) != 0) {
            return c;
        }
        UCollationElements *pElements = ucol_openElements(pCollator_, rgUpper, cUpper, &status);
        if (!pElements || U_FAILURE(status)) {
            if (pElements) {
                ucol_closeElements(pElements);
            }
            return c;
        }
        // An element of 32 bits holds the upper half of a weight; the lower
        // half follows in a continuation.
        uint32_t primary = 0;
        int cPrimaries = 0;
        bool blLastPrimary = false;
        for (int32_t ce; (ce = ucol_next(pElements, &status)) != UCOL_NULLORDER && U_SUCCESS(status);) {
            auto element = static_cast<uint32_t>(ce);
            if ((element & 0xC0) == 0xC0) {
                if (blLastPrimary) {
                    primary |= element >> 16;
                }
                continue;
            }
            blLastPrimary = (element >> 16) != 0;
            if (blLastPrimary) {
                primary = element & 0xFFFF0000;
                ++cPrimaries;
            }
        }
        ucol_closeElements(pElements);
        if (U_SUCCESS(status) && cPrimaries == 1) {
            c.primary = primary;
        }
        return c;
    }

    UCollator *pCollator_ = nullptr;
    std::string locale_;
    bool blUsable_ = false;
    USet *pJoining_ = nullptr;
    int cReach_ = 0;
    std::unordered_map<UChar32, Char> chars_;
    Char rgAscii_[128] = {};
    bool rgAsciiRead_[128] = {};
};

FirstLevel gFirstLevel;

// The ranks of a text's upper-cased characters where every one of them is
// usable in the ASCII order, else false.
bool AsciiRanks(const uint8_t *rgRank, const char *sz, std::string *pRanks)
{
    pRanks->clear();
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(sz); *p; ++p) {
        unsigned c = *p;
        if (c >= 0x80) {
            return false;
        }
        if (c >= 'a' && c <= 'z') {
            c -= 'a' - 'A';
        }
        if (!rgRank[c]) {
            return false;
        }
        *pRanks += static_cast<char>(rgRank[c]);
    }
    return true;
}

// Whether the bytes from p to the NUL are well-formed UTF-8, as
// u_strFromUTF8 takes it (no surrogates, overlong forms or code points
// past U+10FFFF).
bool RestIsUtf8(const unsigned char *p)
{
    while (*p) {
        unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int cTrail;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            cTrail = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cTrail = 2;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cTrail = 3;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (p[1] < lo || p[1] > hi) {
            return false;
        }
        for (int k = 2; k <= cTrail; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF) {
                return false;
            }
        }
        p += cTrail + 1;
    }
    return true;
}

// The case-insensitive order of a prepared probe against a text.
struct CaseProbe {
    const char *sz = nullptr;
    FormResult result = FORM_FAILED;
    CaseForm form;
    CaseForm item; // scratch for the texts compared with
    UCollator *pCollator = nullptr;
    const uint8_t *rgRank = nullptr; // the ASCII order, where usable
    bool blAsciiProbe = false;       // the probe is all usable ASCII
    bool blAnywhere = false;         // a usable ASCII difference decides wherever it stands
    bool blFirstLevel = false;       // so does a difference of single first-level weights
    std::string ranks;               // its characters' ranks

    bool Prepare(const char *szProbe)
    {
        sz = szProbe;
        pCollator = QLIBCUnicodeOpenCollator();
        if (!pCollator) {
            return false;
        }
        result = MakeCaseForm(szProbe, form);
        if (result == FORM_FAILED) {
            return false;
        }
        const char *szLocale = nullptr;
        rgRank = QLIBCUnicodeGetLocale(0, &szLocale) < 0 ? nullptr : gAsciiOrder.Ranks(pCollator, szLocale);
        blAsciiProbe = rgRank && AsciiRanks(rgRank, szProbe, &ranks);
        blAnywhere = rgRank && result == FORM_UTF8 && gAsciiOrder.AsciiDecidesAnywhere();
        blFirstLevel = blAnywhere && gFirstLevel.Usable(pCollator, szLocale ? szLocale : "");
        return true;
    }

    static constexpr int kUndecided = 2;

    // Decides at the first character where the texts differ beyond ASCII
    // case, when both hold a usable ASCII character there (or one ends):
    // what comes before is the same text in both, and the rest of the item
    // only has to be UTF-8 to be in the probe's class. Most names differ
    // early, so this spares the item's conversion and collation.
    int CompareAtDifference(const char *szItem) const
    {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(sz);
        const unsigned char *q = reinterpret_cast<const unsigned char *>(szItem);
        while (*p == *q || FoldAscii(*p) == FoldAscii(*q)) {
            if (*p == 0) {
                return 0;
            }
            ++p;
            ++q;
        }
        unsigned a = FoldAscii(*p), b = FoldAscii(*q);
        bool blUsableA = a == 0 || (a < 0x80 && rgRank[a] && !(gAsciiOrder.Starts(a) && p[1] >= 0x80));
        bool blUsableB = b == 0 || (b < 0x80 && rgRank[b] && !(gAsciiOrder.Starts(b) && q[1] >= 0x80));
        if (!blUsableA || !blUsableB) {
            return blFirstLevel ? CompareAtCharacter(p, q) : kUndecided;
        }
        if (!RestIsUtf8(q)) {
            return kUndecided;
        }
        if (p != reinterpret_cast<const unsigned char *>(sz) && p[-1] >= 0x80) {
            // The shared text ends in a character that is not ASCII: the
            // probe is UTF-8, so it begins at most three bytes back.
            const unsigned char *pLead = p - 1;
            while ((*pLead & 0xC0) == 0x80) {
                --pLead;
            }
            int32_t k = 0;
            UChar32 cp;
            U8_NEXT(pLead, k, static_cast<int32_t>(p - pLead), cp);
            if (cp < 0 || gAsciiOrder.Ends(cp)) {
                return kUndecided;
            }
        }
        // A text before its longer continuation.
        return a == 0 ? -1 : b == 0 ? 1 : rgRank[a] < rgRank[b] ? -1 : 1;
    }

    // The first character of a text: 0 at its end, -1 when it is not one.
    static UChar32 CharAt(const unsigned char *p)
    {
        UChar32 cp = 0;
        int32_t i = 0;
        U8_NEXT(p, i, static_cast<int32_t>(strnlen(reinterpret_cast<const char *>(p), 4)), cp);
        return cp;
    }

    // Decides at the first difference (p in the probe, q in the item) by
    // the first-level weights of the characters there, when each of them
    // has a single one (or its text ends) and no contraction joins them
    // with what comes before.
    int CompareAtCharacter(const unsigned char *p, const unsigned char *q) const
    {
        const auto *pStart = reinterpret_cast<const unsigned char *>(sz);
        // The shared bytes are alike in both texts; back to the character.
        while (p > pStart && (U8_IS_TRAIL(*p) || U8_IS_TRAIL(*q))) {
            --p;
            --q;
        }
        if (!RestIsUtf8(q)) {
            return kUndecided;
        }
        const unsigned char *pBefore = p;
        for (int i = 0; i < gFirstLevel.Reach() && pBefore > pStart; ++i) {
            do {
                --pBefore;
            } while (pBefore > pStart && U8_IS_TRAIL(*pBefore));
            UChar32 cp = CharAt(pBefore);
            if (cp < 0 || gFirstLevel.Of(cp).blJoins) {
                return kUndecided;
            }
        }
        uint32_t rgWeight[2] = {0, 0}; // a text's end weighs least
        const unsigned char *rgp[2] = {p, q};
        for (int k = 0; k < 2; ++k) {
            UChar32 cp = CharAt(rgp[k]);
            if (cp < 0) {
                return kUndecided;
            }
            if (cp > 0) {
                rgWeight[k] = gFirstLevel.Of(cp).primary;
                if (rgWeight[k] == 0) {
                    return kUndecided;
                }
            }
        }
        if (rgWeight[0] == rgWeight[1]) {
            return kUndecided;
        }
        return rgWeight[0] < rgWeight[1] ? -1 : 1;
    }

    int Compare(const char *szItem)
    {
        if (blAnywhere) {
            int r = CompareAtDifference(szItem);
            if (r != kUndecided) {
                return r;
            }
        } else if (blAsciiProbe) {
            // An item of usable ASCII characters is compared by their ranks.
            size_t i = 0;
            const unsigned char *p = reinterpret_cast<const unsigned char *>(szItem);
            for (;; ++i, ++p) {
                unsigned c = *p;
                if (c == 0) {
                    return i == ranks.size() ? 0 : 1;
                }
                if (c >= 'a' && c <= 'z') {
                    c -= 'a' - 'A';
                }
                if (c >= 0x80 || !rgRank[c]) {
                    break;
                }
                if (i == ranks.size()) {
                    // The probe ends first; the rest of the item must be
                    // usable for the fast order to decide.
                    for (const unsigned char *q = p; *q; ++q) {
                        unsigned d = *q >= 'a' && *q <= 'z' ? *q - ('a' - 'A') : *q;
                        if (d >= 0x80 || !rgRank[d]) {
                            return SlowCompare(szItem);
                        }
                    }
                    return -1;
                }
                unsigned char rProbe = static_cast<unsigned char>(ranks[i]);
                if (rProbe != rgRank[c]) {
                    // Decided here, if the item is usable to its end.
                    for (const unsigned char *q = p + 1; *q; ++q) {
                        unsigned d = *q >= 'a' && *q <= 'z' ? *q - ('a' - 'A') : *q;
                        if (d >= 0x80 || !rgRank[d]) {
                            return SlowCompare(szItem);
                        }
                    }
                    return rProbe < rgRank[c] ? -1 : 1;
                }
            }
        }
        return SlowCompare(szItem);
    }

    int SlowCompare(const char *szItem)
    {
        FormResult itemResult = MakeCaseForm(szItem, item);
        if (itemResult == FORM_FAILED) {
            return -2;
        }
        if (result != itemResult) {
            return result == FORM_UTF8 ? -1 : 1;
        }
        if (result == FORM_NOT_UTF8) {
            return Sign(strcmp(sz, szItem));
        }
        switch (ucol_strcoll(pCollator, form.pUpper, form.cUpper, item.pUpper, item.cUpper)) {
        case UCOL_LESS:
            return -1;
        case UCOL_EQUAL:
            return 0;
        default:
            return 1;
        }
    }
};

// Case-insensitive sort: every text's collation key is made once, so the
// sort compares bytes instead of collating each pair again.
void SortNoCase(PQLIBSZLIST psl)
{
    struct Keyed {
        uint32_t off;    // the item's text
        uint32_t cls;    // 0 UTF-8 with a key, 1 compared byte-wise
        uint32_t offKey; // its key in the key arena
    };
    UCollator *pCollator = QLIBCUnicodeOpenCollator();
    std::vector<Keyed> items(psl->nItem);
    std::string keys;
    std::vector<uint8_t> key(256);
    CaseForm form;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        items[i].off = psl->rgoffItem[i];
        items[i].cls = 1;
        items[i].offKey = 0;
        if (!pCollator || MakeCaseForm(SzListItem(psl, i), form) != FORM_UTF8) {
            continue;
        }
        int32_t cbKey =
            ucol_getSortKey(pCollator, form.pUpper, form.cUpper, key.data(), static_cast<int32_t>(key.size()));
        if (cbKey > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<size_t>(cbKey));
            cbKey = ucol_getSortKey(pCollator, form.pUpper, form.cUpper, key.data(), static_cast<int32_t>(key.size()));
        }
        if (cbKey <= 0 || keys.size() + static_cast<size_t>(cbKey) > UINT32_MAX) {
            continue;
        }
        items[i].cls = 0;
        items[i].offKey = static_cast<uint32_t>(keys.size());
        // A key ends with its NUL and holds no other.
        keys.append(reinterpret_cast<const char *>(key.data()), static_cast<size_t>(cbKey));
    }
    const char *pBase = SzListBytes(psl);
    const char *pKeys = keys.data();
    std::stable_sort(items.begin(), items.end(), [pBase, pKeys](const Keyed &a, const Keyed &b) {
        if (a.cls != b.cls) {
            return a.cls < b.cls;
        }
        if (a.cls == 0) {
            return strcmp(pKeys + a.offKey, pKeys + b.offKey) < 0;
        }
        return strcmp(pBase + a.off, pBase + b.off) < 0;
    });
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        psl->rgoffItem[i] = items[i].off;
    }
}

} // namespace

bool SzListReserve(PQLIBSZLIST *ppsl, uint64_t cbNeed, PQLIBSZLIST *ppslOld)
{
    *ppslOld = nullptr;
    PQLIBSZLIST psl = *ppsl;
    if (psl->cbFree >= cbNeed) {
        return true;
    }
    uint64_t cost = CompactCost(psl);
    uint64_t cbNew = psl->cbAlloc;
    do {
        cbNew *= 2;
        if (cbNew > kSzListMaxSize) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return false;
        }
    } while (cbNew - QLIBSZLIST_HEADER_SIZE - cost < cbNeed);
    PQLIBSZLIST pslNew = SzListGrowCopy(psl, cbNew);
    if (!pslNew) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    *ppsl = pslNew;
    *ppslOld = psl;
    return true;
}

PQLIBSZLIST SzListGrowCopy(const QLIBSZLIST *psl, uint64_t cbNew)
{
    auto *pslNew = static_cast<PQLIBSZLIST>(malloc(cbNew));
    if (!pslNew) {
        return nullptr;
    }
    pslNew->cbAlloc = static_cast<uint32_t>(cbNew);
    pslNew->nItem = psl->nItem;
    pslNew->sortMode = psl->sortMode;
    pslNew->cbFree = static_cast<uint32_t>(cbNew - QLIBSZLIST_HEADER_SIZE);
    pslNew->offLow = static_cast<uint32_t>(cbNew);
    pslNew->offEmpty = static_cast<uint32_t>(cbNew - 1);
    SzListBytes(pslNew)[pslNew->offEmpty] = '\0';
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        if (SzListIsHole(psl, i)) {
            pslNew->rgoffItem[i] = pslNew->offEmpty;
            pslNew->cbFree -= 4;
        } else {
            const char *sz = SzListItem(psl, i);
            pslNew->rgoffItem[i] = SzListStoreText(pslNew, sz, strlen(sz));
            pslNew->cbFree -= 4;
        }
    }
    return pslNew;
}

uint32_t SzListStoreText(PQLIBSZLIST psl, const char *sz, size_t cbText)
{
    uint32_t cbUsed = static_cast<uint32_t>(cbText + 1);
    // The shared empty byte is the block's last; the first text would end
    // on it, and an empty first text would then read as a hole.
    if (cbText == 0 && psl->offLow == psl->cbAlloc) {
        cbUsed += 1;
    }
    uint32_t off = psl->offLow - cbUsed;
    char *pText = SzListBytes(psl) + off;
    memmove(pText, sz, cbText);
    pText[cbText] = '\0';
    psl->offLow = off;
    psl->cbFree -= cbUsed;
    return off;
}

void SzListDropHoles(PQLIBSZLIST psl)
{
    uint32_t nKept = 0;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        if (!SzListIsHole(psl, i)) {
            psl->rgoffItem[nKept++] = psl->rgoffItem[i];
        }
    }
    psl->cbFree += 4 * (psl->nItem - nKept);
    psl->nItem = nKept;
}

void SzListSortItems(PQLIBSZLIST psl, uint32_t mode)
{
    if (mode == QLIBSZLIST_SORT_NOCASE) {
        SortNoCase(psl);
        return;
    }
    const char *pBase = SzListBytes(psl);
    std::stable_sort(psl->rgoffItem, psl->rgoffItem + psl->nItem,
                     [pBase](uint32_t a, uint32_t b) { return strcmp(pBase + a, pBase + b) < 0; });
}

int SzListCompare(uint32_t mode, const char *szA, const char *szB)
{
    if (mode != QLIBSZLIST_SORT_NOCASE) {
        return Sign(strcmp(szA, szB));
    }
    CaseProbe probe;
    if (!probe.Prepare(szA)) {
        return -2;
    }
    return probe.Compare(szB);
}

int SzListBinarySearch(const QLIBSZLIST *psl, uint32_t mode, const char *sz, bool *pbFound)
{
    *pbFound = false;
    CaseProbe probe;
    if (mode == QLIBSZLIST_SORT_NOCASE && !probe.Prepare(sz)) {
        return 0;
    }
    int64_t low = 0, high = static_cast<int64_t>(psl->nItem) - 1;
    while (low <= high) {
        int64_t middle = (low + high) / 2;
        const char *szMiddle = SzListItem(psl, static_cast<uint32_t>(middle));
        int cmp = mode == QLIBSZLIST_SORT_NOCASE ? probe.Compare(szMiddle) : strcmp(sz, szMiddle);
        if (mode == QLIBSZLIST_SORT_NOCASE && cmp == -2) {
            break;
        }
        if (cmp < 0) {
            high = middle - 1;
        } else if (cmp > 0) {
            low = middle + 1;
        } else {
            *pbFound = true;
            return static_cast<int>(middle);
        }
    }
    return static_cast<int>(low);
}

int SzListLinearFind(const QLIBSZLIST *psl, uint32_t mode, const char *sz)
{
    CaseProbe probe;
    if (mode == QLIBSZLIST_SORT_NOCASE && !probe.Prepare(sz)) {
        return -1;
    }
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        if (SzListIsHole(psl, i)) {
            continue;
        }
        const char *szItem = SzListItem(psl, i);
        if (mode == QLIBSZLIST_SORT_NOCASE ? probe.Compare(szItem) == 0 : strcmp(sz, szItem) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
